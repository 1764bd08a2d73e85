#pragma once

#include "support/wait.h"

#include <QByteArray>
#include <QList>
#include <QTest>

namespace vistrelo::test {

// The pixels an X window shows at the point (x, y) of `window`: the contents of the
// innermost window there (where a picture drawn with OpenGL lives), as raw rows; empty when
// there is no such window or it is not viewable. Kept apart from the tests: Xlib's macros
// clash with GoogleTest's.
QByteArray grabInnermostAt(unsigned long window, int x, int y);

// The picture at the middle of the player (its design rectangle starts at the window's
// corner) shows a new picture three times in a row within `timeoutMs`. The test clips'
// pattern scrolls and counts, so every frame differs from the last.
inline bool pictureKeepsMoving(unsigned long window, int timeoutMs = 30000)
{
    QList<QByteArray> shown;
    return waitUntil([&] {
        const QByteArray now = grabInnermostAt(window, 248, 223);
        if (now.isEmpty() || (!shown.isEmpty() && now == shown.last()))
            shown.clear();
        if (!now.isEmpty())
            shown.append(now);
        if (shown.size() >= 3)
            return true;
        QTest::qWait(150);
        return false;
    }, timeoutMs);
}

}  // namespace vistrelo::test
