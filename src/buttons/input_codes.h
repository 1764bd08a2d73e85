#pragma once

#include <Qt>

namespace vistrelo::buttons {

// The numbers the button's events carry. Its handlers were written against the
// classic desktop codes, so Qt's keys, buttons and modifiers are translated here, in
// one place.
//
// Key codes (KeyDown/KeyUp `KeyCode`) are the classic virtual-key numbers of a US layout:
//   Backspace 8, Tab and Backtab 9, Return and keypad Enter 13, Shift 16, Control 17,
//   Alt and AltGr 18, Pause 19, Caps Lock 20, Escape 27, Space 32, Page Up 33,
//   Page Down 34, End 35, Home 36, Left 37, Up 38, Right 39, Down 40, Print 44,
//   Insert 45, Delete 46, digits "0".."9" 48..57, letters "A".."Z" 65..90 (either case),
//   Meta 91, Menu 93, keypad digits 96..105 and "*" 106, "+" 107, "-" 109, "." 110,
//   "/" 111, F1..F24 112..135, Num Lock 144, Scroll Lock 145.
//   The punctuation keys carry the code of the key they sit on, shifted or not:
//   ";:" 186, "=+" 187, ",<" 188, "-_" 189, ".>" 190, "/?" 191, "`~" 192, "[{" 219,
//   "\|" 220, "]}" 221, "'\"" 222; the shifted digits "!@#$%^&*()" carry their digit's code.
//   Any other key has no code (0): it raises KeyPress for its character, but no
//   KeyDown or KeyUp.
// Shift state: 1 Shift, 2 Ctrl, 4 Alt, added together.
// Mouse buttons: 1 left, 2 right, 4 middle; other buttons have no code (0).
namespace keys {
inline constexpr short kReturn = 13;
inline constexpr short kShift = 16;
inline constexpr short kEscape = 27;
inline constexpr short kSpace = 32;
inline constexpr short kLeft = 37;
inline constexpr short kUp = 38;
inline constexpr short kRight = 39;
inline constexpr short kDown = 40;
}  // namespace keys

short keyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers);
bool isArrowKey(short keyCode);
short shiftStateOf(Qt::KeyboardModifiers modifiers);
short mouseButtonOf(Qt::MouseButton button);
// The buttons held during a move, added together.
short mouseButtonsOf(Qt::MouseButtons buttons);

}  // namespace vistrelo::buttons
