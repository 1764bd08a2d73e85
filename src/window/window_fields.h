#pragma once

#include <QtGlobal>
#include <array>

namespace vistrelo::window {

// The main window's layout and mode fields. Sizes are in twips and 32 bits wide: a 16-bit
// field overflows on today's screens (2560 pixels are 38400 twips).
struct WindowFields {
    // Outer size seen at the previous resize.
    qint32 w1 = 0;
    qint32 h1 = 0;
    // Outer size at start-up: the minimum size of the expanded view.
    qint32 original_Width = 0;
    qint32 original_Height = 0;

    bool resizeReady = false;
    // One-shot: the next moveThem only clears it.
    bool skipMove = false;
    bool compactView = false;
    bool onTop = false;
    bool compactForOnTop = false;
    bool frameless = false;
    bool inFullScreen = false;

    // Saved on entering full screen: row 0 the window, row 1 the player;
    // columns Top, Left, Height, Width.
    std::array<std::array<qint32, 4>, 2> savedRect{};
};

// Nearest integer, a tie going to the even one.
qint32 roundHalfEven(double value);

}  // namespace vistrelo::window
