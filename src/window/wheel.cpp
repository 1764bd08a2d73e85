#include "window/wheel.h"

namespace vistrelo::window {

int wheelTarget(int value, int cnt, int Rotation)
{
    int v = value;
    if (Rotation < 1) {
        v += kWheelPage;
        if (v > cnt - kWheelPage)
            v = cnt - kWheelPage;
    } else {
        v -= kWheelPage;
        if (v < 0)
            v = 0;
    }
    return v;
}

int mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= 0x1;
    if (buttons & Qt::RightButton)
        keys |= 0x2;
    if (modifiers & Qt::ShiftModifier)
        keys |= 0x4;
    if (modifiers & Qt::ControlModifier)
        keys |= 0x8;
    if (buttons & Qt::MiddleButton)
        keys |= 0x10;
    if (buttons & Qt::BackButton)
        keys |= 0x20;
    if (buttons & Qt::ForwardButton)
        keys |= 0x40;
    return keys;
}

}  // namespace vistrelo::window
