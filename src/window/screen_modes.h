#pragma once

#include "window/form_layout.h"
#include "window/form_window.h"
#include "window/window_fields.h"
#include "window/window_layout.h"

namespace vistrelo::window {

// Compact view, "Always on Top", "Strip Extras", "Full Screen" and the auto-hiding
// mode buttons of the main window.
class ScreenModes {
public:
    static constexpr float kCompactStep = 4545;

    ScreenModes(WindowFields& fields, FormLayout& controls, FormWindow& window, WindowLayout& layout);

    // Cuts the catalogue column off at the right edge, or brings it back.
    void toggleCompact();
    // "Full Screen": the window covers the screen, borderless and topmost.
    void enterFullScreen();
    // "Always on Top"; switching it on also collapses an expanded window, and switching it
    // off undoes that collapse.
    void toggleAlwaysOnTop();
    // "Strip Extras": takes the caption frame and sizing border off, or puts them back.
    void toggleStripExtras();
    // Leaves full screen, putting the saved geometry back. Every Esc event calls it; outside
    // full screen it changes nothing.
    void leaveFullScreen();
    // For the player's command event: re-fits the player to the screen while in full
    // screen, and does nothing otherwise.
    void refitFullScreenPlayer();
    // Shows the mode buttons and starts the hide timer.
    void showModeButtons();
    // Hides the mode buttons and stops the hide timer; its tick calls this.
    void hideModeButtons();

private:
    void setWindowRect(const WholeTwipsRect& rect);
    void setModeButtonsVisible(bool visible);

    WindowFields& f_;
    FormLayout& c_;
    FormWindow& window_;
    WindowLayout& layout_;
    // A maximized window leaves that state for full screen and gets it back on Esc.
    bool maximizedBeforeFullScreen_ = false;
    // Leaving full screen lets events through while the window manager catches up: a new
    // picture size arriving then must not fit the player to the screen again.
    bool leavingFullScreen_ = false;
};

}  // namespace vistrelo::window
