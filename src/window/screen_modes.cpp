#include "window/screen_modes.h"

namespace vistrelo::window {

ScreenModes::ScreenModes(WindowFields& fields, FormLayout& controls, FormWindow& window, WindowLayout& layout)
    : f_(fields), c_(controls), window_(window), layout_(layout)
{
}

void ScreenModes::Command1_Click()
{
    if (window_.isMaximized()) {
        // The window keeps its maximized size: the catalogue column goes past the right
        // edge, or comes back, and the player takes up or gives back its width. Leaving
        // the maximized state and coming back would go through the window manager, whose
        // answers arrive late and out of step with the sizes set here.
        f_.skipMove = false;
        f_.compactView = !f_.compactView;
        layout_.moveThem(f_.compactView ? kCompactStep : -kCompactStep, 0);
        return;
    }

    f_.skipMove = true;
    f_.compactView = !f_.compactView;
    if (!f_.compactView) {
        // No room to widen: the player gives up the catalogue's width instead.
        if (window_.Width() + kCompactStep > window_.screen().Width) {
            f_.skipMove = false;
            window_.setWidth(window_.Width() - kCompactStep);
            f_.skipMove = true;
        }
        window_.setWidth(window_.Width() + kCompactStep);
        f_.skipMove = false;
        layout_.moveThem(0, 0);
    } else {
        window_.setWidth(window_.Width() - kCompactStep);
        // A size the window system did not change raised no resize; the skip must not
        // swallow the user's next one.
        f_.skipMove = false;
    }
}

void ScreenModes::lumoButtons_H7_Click(int Index)
{
    switch (Index) {
    case 0:
        fullScreen();
        break;
    case 1:
        alwaysOnTop();
        break;
    case 2:
        stripExtras();
        break;
    default:
        break;
    }
}

void ScreenModes::alwaysOnTop()
{
    const bool wasCompact = f_.compactView;
    f_.onTop = !f_.onTop;
    const bool collapse = f_.onTop && !wasCompact;
    if (collapse || f_.compactForOnTop)
        Command1_Click();
    f_.compactForOnTop = collapse;
    window_.setTopMost(f_.onTop);
}

void ScreenModes::stripExtras()
{
    // True puts the frame back, False takes it off; the outer size stays.
    window_.setDialogFrame(f_.frameless);
    window_.setSizingFrame(f_.frameless);

    if (!f_.onTop)
        alwaysOnTop();
    if (!f_.compactView)
        Command1_Click();

    setModeButtonsVisible(false);
    window_.controlsChanged();

    // The window gives up (or gets back) the frame's size, so the client area keeps its size.
    const float d = f_.frameless ? 1.0f : -1.0f;
    const TwipsSize frame = window_.frameSize();
    f_.skipMove = true;
    window_.setWidth(window_.Width() + frame.Width * d);
    f_.skipMove = true;
    window_.setHeight(window_.Height() + frame.Height * d);
    f_.skipMove = false;

    f_.frameless = !f_.frameless;
}

void ScreenModes::fullScreen()
{
    if (window_.isMaximized()) {
        maximizedBeforeFullScreen_ = true;
        window_.setMaximized(false);
    }

    c_.Command1Visible = false;
    setModeButtonsVisible(false);
    window_.controlsChanged();

    const TwipsRect& player = c_.ShockwaveFlash1;
    f_.savedRect[0] = {roundHalfEven(window_.Top()), roundHalfEven(window_.Left()),
                       roundHalfEven(window_.Height()), roundHalfEven(window_.Width())};
    f_.savedRect[1] = {roundHalfEven(player.Top), roundHalfEven(player.Left), roundHalfEven(player.Height),
                       roundHalfEven(player.Width)};

    const TwipsRect screen = window_.screen();
    const std::array<qint32, 4> cover = {roundHalfEven(screen.Top), roundHalfEven(screen.Left),
                                         roundHalfEven(screen.Height), roundHalfEven(screen.Width)};
    setWindowRect(cover);
    layout_.setSize();
    window_.setSizableBorder(false);
    window_.setTopMost(true);
    // A framed window is kept inside the screen's work area: the screen's size holds only
    // once the window manager has taken the frame off.
    window_.processEvents();
    setWindowRect(cover);
    window_.settleGeometry();
    f_.inFullScreen = true;
}

void ScreenModes::escaped()
{
    if (f_.inFullScreen) {
        c_.Command1Visible = true;
        c_.lumoButtons_H7Visible[0] = true;
        c_.lumoButtons_H7Visible[1] = true;
        window_.controlsChanged();

        setWindowRect(f_.savedRect[0]);
        const auto& player = f_.savedRect[1];
        c_.ShockwaveFlash1 = {float(player[1]), float(player[0]), float(player[3]), float(player[2])};
        window_.controlsChanged();

        window_.setTopMost(f_.onTop);
        window_.setSizableBorder(true);
        window_.processEvents();
        setWindowRect(f_.savedRect[0]);
        // The window manager may still be acting on the frame change with the full-screen
        // size, and Qt does not send a geometry it already records as current.
        window_.settleGeometry();

        if (maximizedBeforeFullScreen_) {
            maximizedBeforeFullScreen_ = false;
            window_.setMaximized(true);
        }
    }
    f_.inFullScreen = false;
}

void ScreenModes::ShockwaveFlash1_FSCommand()
{
    if (f_.inFullScreen)
        layout_.setSize();
}

void ScreenModes::autoHide()
{
    if (f_.inFullScreen)
        return;
    c_.lumoButtons_H7Visible[2] = true;
    if (!f_.frameless) {
        c_.lumoButtons_H7Visible[0] = true;
        c_.lumoButtons_H7Visible[1] = true;
    }
    window_.controlsChanged();
    window_.setHideTimer(true);
}

void ScreenModes::Timer8_Timer()
{
    window_.setHideTimer(false);
    setModeButtonsVisible(false);
    window_.controlsChanged();
}

void ScreenModes::setWindowRect(const std::array<qint32, 4>& r)
{
    window_.setTop(float(r[0]));
    window_.setLeft(float(r[1]));
    window_.setHeight(float(r[2]));
    window_.setWidth(float(r[3]));
}

void ScreenModes::setModeButtonsVisible(bool visible)
{
    c_.lumoButtons_H7Visible.fill(visible);
}

}  // namespace vistrelo::window
