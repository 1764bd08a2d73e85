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

    // The strip button: cuts the catalogue column off, or brings it back.
    void Command1_Click();
    // Mode buttons: 0 "Full Screen", 1 "Always on Top", 2 "Strip Extras".
    void lumoButtons_H7_Click(int Index);
    // Leaves full screen; called on every Esc key event.
    void escaped();
    // The player's command event: re-fits the player in full screen.
    void ShockwaveFlash1_FSCommand();
    // Shows the mode buttons and starts the hide timer.
    void autoHide();
    void Timer8_Timer();

private:
    void alwaysOnTop();
    void stripExtras();
    void fullScreen();
    void setWindowRect(const std::array<qint32, 4>& topLeftHeightWidth);
    void setModeButtonsVisible(bool visible);

    WindowFields& f_;
    FormLayout& c_;
    FormWindow& window_;
    WindowLayout& layout_;
    // A maximized window leaves that state for full screen and gets it back on Esc.
    bool maximizedBeforeFullScreen_ = false;
};

}  // namespace vistrelo::window
