#include "window/window_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vistrelo::window {

qint32 roundHalfEven(double value)
{
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    if (std::isnan(value))
        return 0;
    // nearbyint rounds ties to even in the default rounding mode.
    return static_cast<qint32>(std::clamp(std::nearbyint(value), lo, hi));
}

WindowLayout::WindowLayout(WindowFields& fields, FormLayout& controls, FormWindow& window)
    : f_(fields), c_(controls), window_(window)
{
}

void WindowLayout::recordStartSize()
{
    f_.w1 = roundHalfEven(window_.Width());
    f_.h1 = roundHalfEven(window_.Height());
    f_.original_Width = f_.w1;
    f_.original_Height = f_.h1;
}

void WindowLayout::onResize()
{
    c_.stripExtrasEnabled = !window_.isMaximized();
    const float width = window_.Width();
    const float height = window_.Height();
    const float dx = width - static_cast<float>(f_.w1);
    const float dy = height - static_cast<float>(f_.h1);
    f_.w1 = roundHalfEven(width);
    f_.h1 = roundHalfEven(height);
    if (f_.resizeReady)
        shiftControls(dx, dy);
    f_.resizeReady = true;
    window_.controlsChanged();
}

void WindowLayout::shiftControls(float x, float y)
{
    if (f_.skipMove) {
        f_.skipMove = false;
        return;
    }

    // Each correction resizes the window, and the nested resize moves the controls
    // before this call goes on; together they end where one resize to the clamped size would.
    const float minWidth = f_.compactView ? 2000.0f : static_cast<float>(f_.original_Width);
    const float minHeight = f_.compactView ? 2000.0f : static_cast<float>(f_.original_Height);
    if (window_.Width() < minWidth)
        window_.setWidth(minWidth);
    if (window_.Height() < minHeight)
        window_.setHeight(minHeight);

    c_.forEachRect([x](TwipsRect& r) { r.Left += x; });

    // The player and the mode buttons keep their left edge: the player widens instead.
    c_.ShockwaveFlash1.Left -= x;
    c_.ShockwaveFlash1.Width += x;
    for (TwipsRect& r : c_.lumoButtons_H7)
        r.Left -= x;

    c_.Line1.X1 += x;
    c_.Line1.X2 += x;

    // The mode buttons and the volume panel follow the bottom edge.
    for (TwipsRect& r : c_.lumoButtons_H7)
        r.Top += y;
    for (TwipsRect& r : c_.lumoButtons_H2)
        r.Top += y;
    c_.Label4.Top += y;
    c_.Label3.Top += y;
    c_.Line1.Y1 += y;
    c_.Line1.Y2 += y;

    // Centred on the outer height, caption included.
    c_.Command1.Top = window_.Height() / 2 - c_.Command1.Height / 2;

    c_.ShockwaveFlash1.Height += y;
    window_.controlsChanged();
}

void WindowLayout::fitPlayerToScreen()
{
    const TwipsRect screen = window_.screen();
    TwipsRect& player = c_.ShockwaveFlash1;
    const float height = player.Height * screen.Width / player.Width;
    player.Height = height;
    player.Width = screen.Width;
    player.Top = screen.Height / 2 - player.Height / 2;
    player.Left = 0;
    window_.controlsChanged();
}

void WindowLayout::windowStateChanged()
{
    c_.stripExtrasEnabled = !window_.isMaximized();
    window_.controlsChanged();
}

void WindowLayout::frameChanged(float dw, float dh)
{
    f_.w1 = roundHalfEven(f_.w1 + double(dw));
    f_.h1 = roundHalfEven(f_.h1 + double(dh));
    f_.original_Width = roundHalfEven(f_.original_Width + double(dw));
    f_.original_Height = roundHalfEven(f_.original_Height + double(dh));
}

}  // namespace vistrelo::window
