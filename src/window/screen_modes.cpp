#include "window/screen_modes.h"

namespace vistrelo::window {
namespace {

WholeTwipsRect wholeTwips(const TwipsRect& rect)
{
    return {roundHalfEven(rect.Left), roundHalfEven(rect.Top), roundHalfEven(rect.Width), roundHalfEven(rect.Height)};
}

}  // namespace

ScreenModes::ScreenModes(WindowFields& fields, FormLayout& controls, FormWindow& window, WindowLayout& layout)
    : f_(fields), c_(controls), window_(window), layout_(layout)
{
}

void ScreenModes::toggleCompact()
{
    if (window_.isMaximized()) {
        // The window keeps its maximized size: the catalogue column goes past the right
        // edge, or comes back, and the player takes up or gives back its width. Leaving
        // the maximized state and coming back would go through the window manager, whose
        // answers arrive late and out of step with the sizes set here.
        f_.skipMove = false;
        f_.compactView = !f_.compactView;
        layout_.shiftControls(f_.compactView ? kCompactStep : -kCompactStep, 0);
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
        layout_.shiftControls(0, 0);
    } else {
        window_.setWidth(window_.Width() - kCompactStep);
        // A size the window system did not change raised no resize; the skip must not
        // swallow the user's next one.
        f_.skipMove = false;
    }
}

void ScreenModes::toggleAlwaysOnTop()
{
    const bool wasCompact = f_.compactView;
    f_.onTop = !f_.onTop;
    const bool collapse = f_.onTop && !wasCompact;
    if (collapse || f_.compactForOnTop)
        toggleCompact();
    f_.compactForOnTop = collapse;
    window_.setTopMost(f_.onTop);
}

void ScreenModes::toggleStripExtras()
{
    // True puts the frame back, False takes it off; the outer size stays.
    window_.setDialogFrame(f_.frameless);
    window_.setSizingFrame(f_.frameless);

    if (!f_.onTop)
        toggleAlwaysOnTop();
    if (!f_.compactView)
        toggleCompact();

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

void ScreenModes::enterFullScreen()
{
    if (window_.isMaximized()) {
        maximizedBeforeFullScreen_ = true;
        window_.setMaximized(false);
    }

    c_.Command1Visible = false;
    setModeButtonsVisible(false);
    window_.controlsChanged();

    const TwipsRect& player = c_.ShockwaveFlash1;
    f_.savedRect.window = wholeTwips({window_.Left(), window_.Top(), window_.Width(), window_.Height()});
    f_.savedRect.player = wholeTwips(player);

    const WholeTwipsRect cover = wholeTwips(window_.screen());
    setWindowRect(cover);
    layout_.fitPlayerToScreen();
    window_.setSizableBorder(false);
    window_.setTopMost(true);
    // A framed window is kept inside the screen's work area: the screen's size holds only
    // once the window manager has taken the frame off.
    window_.processEvents();
    setWindowRect(cover);
    window_.settleGeometry();
    f_.inFullScreen = true;
}

void ScreenModes::leaveFullScreen()
{
    // An Esc let through by the steps below finds the way out already taken.
    if (leavingFullScreen_)
        return;
    if (f_.inFullScreen) {
        leavingFullScreen_ = true;
        c_.Command1Visible = true;
        c_.lumoButtons_H7Visible[0] = true;
        c_.lumoButtons_H7Visible[1] = true;
        window_.controlsChanged();

        setWindowRect(f_.savedRect.window);
        const WholeTwipsRect& player = f_.savedRect.player;
        c_.ShockwaveFlash1 = {static_cast<float>(player.Left), static_cast<float>(player.Top),
                              static_cast<float>(player.Width), static_cast<float>(player.Height)};
        window_.controlsChanged();

        window_.setTopMost(f_.onTop);
        window_.setSizableBorder(true);
        window_.processEvents();
        setWindowRect(f_.savedRect.window);
        // The window manager may still be acting on the frame change with the full-screen
        // size, and Qt does not send a geometry it already records as current.
        window_.settleGeometry();

        if (maximizedBeforeFullScreen_) {
            maximizedBeforeFullScreen_ = false;
            window_.setMaximized(true);
        }
        leavingFullScreen_ = false;
    }
    f_.inFullScreen = false;
}

void ScreenModes::refitFullScreenPlayer()
{
    if (f_.inFullScreen && !leavingFullScreen_)
        layout_.fitPlayerToScreen();
}

void ScreenModes::showModeButtons()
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

void ScreenModes::hideModeButtons()
{
    window_.setHideTimer(false);
    setModeButtonsVisible(false);
    window_.controlsChanged();
}

void ScreenModes::setWindowRect(const WholeTwipsRect& rect)
{
    // In this order: each size step raises a resize at once.
    window_.setTop(static_cast<float>(rect.Top));
    window_.setLeft(static_cast<float>(rect.Left));
    window_.setHeight(static_cast<float>(rect.Height));
    window_.setWidth(static_cast<float>(rect.Width));
}

void ScreenModes::setModeButtonsVisible(bool visible)
{
    c_.lumoButtons_H7Visible.fill(visible);
}

}  // namespace vistrelo::window
