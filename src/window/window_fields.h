#pragma once

#include <QtGlobal>

namespace vistrelo::window {

// A rectangle in whole twips, kept where a geometry is saved to be put back later.
struct WholeTwipsRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;

    bool operator==(const WholeTwipsRect&) const = default;
};

// The geometry saved on entering full screen, put back on leaving it.
struct SavedGeometry {
    WholeTwipsRect window;  // outer geometry, frame included
    WholeTwipsRect player;

    bool operator==(const SavedGeometry&) const = default;
};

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
    // One-shot: the next control shift only clears it.
    bool skipMove = false;
    bool compactView = false;
    bool onTop = false;
    bool compactForOnTop = false;
    bool frameless = false;
    bool inFullScreen = false;

    SavedGeometry savedRect;
};

// Nearest integer, a tie going to the even one.
qint32 roundHalfEven(double value);

}  // namespace vistrelo::window
