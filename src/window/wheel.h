#pragma once

#include <Qt>

namespace vistrelo::window {

inline constexpr int kWheelPage = 7;

// The first listed row after one wheel message: a page of seven rows down when the wheel
// turns towards the user (Rotation below 1), up otherwise. The result may lie outside
// the scroll range of a short list; the scroll bar then keeps its value.
int wheelTarget(int value, int cnt, int Rotation);

// Mouse-button and modifier flags of a wheel message (left 0x1, right 0x2, Shift 0x4,
// Ctrl 0x8, middle 0x10, first and second extra button 0x20 and 0x40).
int mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace vistrelo::window
