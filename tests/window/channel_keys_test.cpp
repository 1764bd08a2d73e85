/*
 * Tests the mapping from a key press to the channel action it stands for. keyAction takes the Qt
 * key, its modifiers, the text it types and a KeyPlace for where it is typed. The table shows
 * which actions each place allows. digitOf turns the digit keys into their values and every other
 * key into -1.
 */
#include "window/channel_keys.h"

#include <gtest/gtest.h>

namespace vistrelo::window {
namespace {

// One row: key, modifiers and typed text as a key event carries them, the place the key is typed
// in, and the action it must give.
struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char16_t* text;
    KeyPlace place;
    KeyAction expected;
};

// The places differ only in their three flags: the picture sets none, the column sets the second,
// the search field the first two, and the pending-number places the third, alone or with the
// column's.
constexpr KeyPlace kPicture{};
constexpr KeyPlace kColumn{false, true, false};
constexpr KeyPlace kSearchField{true, true, false};
constexpr KeyPlace kPending{false, false, true};
constexpr KeyPlace kPendingInColumn{false, true, true};

// Keypad never changes a result, and Shift spoils arrows but not digits or letters. Ctrl and Alt
// leave the key to others except Ctrl+F, which opens the search from anywhere. Enter plays the
// pending number, else the first listed entry in the search field, else the focused one. Esc ends
// a search, then cancels pending digits, and is otherwise the window's. Digits, letters and
// Backspace typed in the search field go to the field.
const KeyCase kCases[] = {
    {"Up", Qt::Key_Up, Qt::NoModifier, u"", kPicture, KeyAction::PlayPrevious},
    {"Down", Qt::Key_Down, Qt::NoModifier, u"", kColumn, KeyAction::PlayNext},
    {"keypad Down", Qt::Key_Down, Qt::KeypadModifier, u"", kPicture, KeyAction::PlayNext},
    {"Down in the search field", Qt::Key_Down, Qt::NoModifier, u"", kSearchField, KeyAction::PlayNext},
    {"Shift+Down is not ours", Qt::Key_Down, Qt::ShiftModifier, u"", kPicture, KeyAction::None},
    {"Ctrl+Up is not ours", Qt::Key_Up, Qt::ControlModifier, u"", kPicture, KeyAction::None},
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier, u"", kPicture, KeyAction::PageUp},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier, u"", kSearchField, KeyAction::PageDown},
    {"a digit", Qt::Key_7, Qt::NoModifier, u"7", kPicture, KeyAction::Digit},
    {"a keypad digit", Qt::Key_0, Qt::KeypadModifier, u"0", kColumn, KeyAction::Digit},
    {"a digit typed with Shift", Qt::Key_1, Qt::ShiftModifier, u"1", kPicture, KeyAction::Digit},
    {"a digit in the search field types", Qt::Key_3, Qt::NoModifier, u"3", kSearchField, KeyAction::None},
    {"Ctrl+digit is not ours", Qt::Key_2, Qt::ControlModifier, u"", kPicture, KeyAction::None},
    {"Enter after digits", Qt::Key_Return, Qt::NoModifier, u"\r", kPending, KeyAction::PlayNumber},
    {"keypad Enter after digits", Qt::Key_Enter, Qt::KeypadModifier, u"\r", kPendingInColumn,
     KeyAction::PlayNumber},
    {"Enter", Qt::Key_Return, Qt::NoModifier, u"\r", kColumn, KeyAction::PlayFocused},
    {"Enter on the picture", Qt::Key_Return, Qt::NoModifier, u"\r", kPicture, KeyAction::PlayFocused},
    {"Enter in the search field", Qt::Key_Return, Qt::NoModifier, u"\r", kSearchField,
     KeyAction::PlayFirstListed},
    {"Alt+Enter is not ours", Qt::Key_Return, Qt::AltModifier, u"", kPicture, KeyAction::None},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, u"\b", kPicture, KeyAction::PlayBefore},
    {"Backspace in the column", Qt::Key_Backspace, Qt::NoModifier, u"\b", kColumn, KeyAction::PlayBefore},
    {"Backspace in the search field edits", Qt::Key_Backspace, Qt::NoModifier, u"\b", kSearchField,
     KeyAction::None},
    {"Esc in the search field", Qt::Key_Escape, Qt::NoModifier, u"\x1b", kSearchField, KeyAction::EndSearch},
    {"Esc after digits", Qt::Key_Escape, Qt::NoModifier, u"\x1b", kPending, KeyAction::CancelNumber},
    {"Esc otherwise is the window's", Qt::Key_Escape, Qt::NoModifier, u"\x1b", kColumn, KeyAction::None},
    {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, u"\x06", kPicture, KeyAction::OpenSearch},
    {"Ctrl+F in the search field", Qt::Key_F, Qt::ControlModifier, u"\x06", kSearchField,
     KeyAction::OpenSearch},
    {"Ctrl+Shift+F is not ours", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, u"", kPicture,
     KeyAction::None},
    {"a letter in the column", Qt::Key_B, Qt::NoModifier, u"b", kColumn, KeyAction::SearchWithLetter},
    {"a capital letter in the column", Qt::Key_B, Qt::ShiftModifier, u"B", kColumn,
     KeyAction::SearchWithLetter},
    {"an accented letter in the column", Qt::Key_Eacute, Qt::NoModifier, u"é", kColumn,
     KeyAction::SearchWithLetter},
    {"a letter on the picture", Qt::Key_B, Qt::NoModifier, u"b", kPicture, KeyAction::None},
    {"a letter in the search field types", Qt::Key_B, Qt::NoModifier, u"b", kSearchField, KeyAction::None},
    {"Ctrl+I is the guide's", Qt::Key_I, Qt::ControlModifier, u"\t", kColumn, KeyAction::None},
    {"Alt+letter is an access key", Qt::Key_B, Qt::AltModifier, u"b", kColumn, KeyAction::None},
    {"punctuation", Qt::Key_Period, Qt::NoModifier, u".", kColumn, KeyAction::None},
    {"Space presses the focused button", Qt::Key_Space, Qt::NoModifier, u" ", kColumn, KeyAction::None},
    {"Tab moves the focus", Qt::Key_Tab, Qt::NoModifier, u"\t", kColumn, KeyAction::None},
};

// Letters start a search only from the column, capitals and accented letters included;
// punctuation, Space and Tab are never taken.
TEST(ChannelKeys, EachKeyHasItsActionWhereverItIsTyped)
{
    for (const KeyCase& c : kCases)
        EXPECT_EQ(keyAction(c.key, c.modifiers, QStringView(c.text), c.place), c.expected) << c.what;
}

// Key_Slash sits just below Key_0 among Qt's key codes, so it checks the lower edge of the digit
// range, as Key_A checks a key above Key_9.
TEST(ChannelKeys, DigitsOfTheDigitKeysOnly)
{
    EXPECT_EQ(digitOf(Qt::Key_0), 0);
    EXPECT_EQ(digitOf(Qt::Key_9), 9);
    EXPECT_EQ(digitOf(Qt::Key_A), -1);
    EXPECT_EQ(digitOf(Qt::Key_Slash), -1);
}

}  // namespace
}  // namespace vistrelo::window
