#pragma once

#include "window/form_layout.h"
#include "window/form_window.h"
#include "window/window_fields.h"

namespace vistrelo::window {

// The main window's layout: each size change is applied to the controls as a delta.
class WindowLayout {
public:
    WindowLayout(WindowFields& fields, FormLayout& controls, FormWindow& window);

    // Records the outer size at start-up.
    void recordStartSize();

    // The window's size changed: the controls follow by the change since the last call.
    void onResize();
    // Applies a width change `x` and a height change `y` (twips) to the controls, within
    // the minimum size; a pending skipMove swallows the call.
    void shiftControls(float x, float y);
    // Fits the player to the screen width, keeping its aspect ratio, centred vertically.
    void fitPlayerToScreen();

    // The window's maximized state changed.
    void windowStateChanged();
    // The window system changed the frame around the window by (dw, dh) twips without
    // touching the client area: every remembered outer size follows, so nothing moves.
    void frameChanged(float dw, float dh);

private:
    WindowFields& f_;
    FormLayout& c_;
    FormWindow& window_;
};

}  // namespace vistrelo::window
