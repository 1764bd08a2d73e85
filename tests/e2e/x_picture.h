#pragma once

#include <QByteArray>

namespace vistrelo::test {

// The pixels an X window shows at the point (x, y) of `window`: the contents of the
// innermost window there (where a picture drawn with OpenGL lives), as raw rows; empty when
// there is no such window or it is not viewable. Kept apart from the tests: Xlib's macros
// clash with GoogleTest's.
QByteArray grabInnermostAt(unsigned long window, int x, int y);

}  // namespace vistrelo::test
