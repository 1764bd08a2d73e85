#pragma once

namespace vistrelo::test {

// Asks an X window to close as a window manager does on a click of its close box
// (WM_DELETE_WINDOW). Kept apart from the tests: Xlib's macros clash with GoogleTest's.
bool requestClose(unsigned long window);

}  // namespace vistrelo::test
