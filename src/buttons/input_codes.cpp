/*
 * Translates Qt key, modifier and mouse-button values into the classic desktop numbers the
 * button's events carry. keyCodeOf tries the keypad codes first when the keypad modifier is set,
 * then the letter, digit and function-key ranges, and last the named-key table; anything unmatched
 * yields 0. The modifier and button helpers add up bits of 1, 2 and 4.
 */
#include "buttons/input_codes.h"

#include <utility>

namespace vistrelo::buttons {

namespace {

// Keys whose code does not follow from a range.
constexpr std::pair<int, short> kNamedKeys[] = {
    {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},         {Qt::Key_Backtab, 9},      {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},      {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},      {Qt::Key_CapsLock, 20},    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},      {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},       {Qt::Key_Left, 37},       {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},       {Qt::Key_Print, 44},      {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},       {Qt::Key_Menu, 93},       {Qt::Key_NumLock, 144},    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},     {Qt::Key_Equal, 187},      {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},     {Qt::Key_Less, 188},      {Qt::Key_Minus, 189},      {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},    {Qt::Key_Greater, 190},   {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220},       {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222}, {Qt::Key_Exclam, '1'},     {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},   {Qt::Key_Percent, '5'},    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},  {Qt::Key_ParenLeft, '9'},   {Qt::Key_ParenRight, '0'},
};

// The keypad's own keys: Qt reports them as the main keys with the keypad modifier.
short keypadCode(int qtKey)
{
    // Qt's digit keys are contiguous, so keypad 7 gives 96 + 7 = 103.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return short(96 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    default: return 0;  // Enter, arrows and the like keep their main codes
    }
}

}  // namespace

// Keypad keys are checked before the ranges because Qt reports keypad 5 as Key_5, which would
// otherwise come out as 53. A keypad key with no code of its own (0) falls through to its main
// code.
short keyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const short code = keypadCode(qtKey))
            return code;
    }
    // Qt's Key_A..Key_Z and Key_0..Key_9 carry the ASCII values of the uppercase letters and
    // digits, which are also the classic codes.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return short(qtKey);  // the same numbers
    // F1..F24 are contiguous in Qt, so F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return short(112 + (qtKey - Qt::Key_F1));
    // Linear search, first match wins. Several Qt keys share one code; for example, Key_Exclam
    // gives '1', which is 49.
    for (const auto& [key, code] : kNamedKeys) {
        if (key == qtKey)
            return code;
    }
    return 0;
}

bool isArrowKey(short keyCode)
{
    // The range from Left 37 to Down 40 also takes in Up and Right.
    return keyCode >= keys::kLeft && keyCode <= keys::kDown;
}

short shiftStateOf(Qt::KeyboardModifiers modifiers)
{
    // Shift with Ctrl gives 3; the Meta modifier adds nothing.
    return short((modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
                 (modifiers & Qt::AltModifier ? 4 : 0));
}

short mouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

short mouseButtonsOf(Qt::MouseButtons buttons)
{
    // Left and middle held together give 5.
    return short((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
                 (buttons & Qt::MiddleButton ? 4 : 0));
}

}  // namespace vistrelo::buttons
