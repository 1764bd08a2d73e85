/*
 * Tests how Qt input becomes the buttons' numeric codes: keyCodeOf for a key with its modifiers,
 * isArrowKey for the arrow range, shiftStateOf for the modifier mask, and mouseButtonOf and
 * mouseButtonsOf for mouse buttons. Each row of the key table runs as its own case of one
 * parameterised test.
 */
#include "buttons/input_codes.h"

#include <gtest/gtest.h>

namespace vistrelo::buttons {
namespace {

// One row: a Qt key with the modifiers it comes with, and the code keyCodeOf must give.
struct KeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    short code;
};

// Letters keep their code under Shift, and a shifted digit reports the digit beneath it, so Exclam
// with Shift gives 49. Keypad digits and plus have codes of their own, while the keypad's Enter
// and arrows give the main Return and arrow codes. A key the mapping does not know, or a Latin
// letter beyond ASCII, gives 0.
const KeyCase kKeyCases[] = {
    {"LetterA", Qt::Key_A, Qt::NoModifier, 65},
    {"ShiftedLetterKeepsItsCode", Qt::Key_Z, Qt::ShiftModifier, 90},
    {"Digit0", Qt::Key_0, Qt::NoModifier, 48},
    {"Digit9", Qt::Key_9, Qt::NoModifier, 57},
    {"ShiftedDigitOneIsExclam", Qt::Key_Exclam, Qt::ShiftModifier, 49},
    {"ShiftedDigitZeroIsParenRight", Qt::Key_ParenRight, Qt::ShiftModifier, 48},
    {"KeypadDigit", Qt::Key_7, Qt::KeypadModifier, 103},
    {"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, 107},
    {"KeypadEnterIsReturn", Qt::Key_Enter, Qt::KeypadModifier, 13},
    {"KeypadArrowIsArrow", Qt::Key_Left, Qt::KeypadModifier, 37},
    {"Return", Qt::Key_Return, Qt::NoModifier, 13},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, 27},
    {"Space", Qt::Key_Space, Qt::NoModifier, 32},
    {"Shift", Qt::Key_Shift, Qt::ShiftModifier, 16},
    {"Control", Qt::Key_Control, Qt::ControlModifier, 17},
    {"Alt", Qt::Key_Alt, Qt::AltModifier, 18},
    {"Left", Qt::Key_Left, Qt::NoModifier, 37},
    {"Up", Qt::Key_Up, Qt::NoModifier, 38},
    {"Right", Qt::Key_Right, Qt::NoModifier, 39},
    {"Down", Qt::Key_Down, Qt::NoModifier, 40},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, 46},
    {"F1", Qt::Key_F1, Qt::NoModifier, 112},
    {"F12", Qt::Key_F12, Qt::NoModifier, 123},
    {"SemicolonAndColonShareAKey", Qt::Key_Colon, Qt::ShiftModifier, 186},
    {"MinusOnTheMainKeyboard", Qt::Key_Minus, Qt::NoModifier, 189},
    {"QuoteDouble", Qt::Key_QuoteDbl, Qt::ShiftModifier, 222},
    {"UnknownKeyHasNoCode", Qt::Key_VolumeUp, Qt::NoModifier, 0},
    {"LatinLetterBeyondAsciiHasNoCode", Qt::Key_Eacute, Qt::NoModifier, 0},
};

class KeyCodeTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodeTest, MapsQtKeysToTheButtonsCodes)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyCodeOf(c.qtKey, c.modifiers), c.code);
}

// Each case is named after its row, so row names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCodeTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputCodes, ArrowKeysAreExactlyThirtySevenToForty)
{
    EXPECT_FALSE(isArrowKey(36));
    // Every code from 37 to 40 counts as an arrow key, and the neighbours 36 and 41 do not.
    for (short code = 37; code <= 40; ++code)
        EXPECT_TRUE(isArrowKey(code)) << code;
    EXPECT_FALSE(isArrowKey(41));
}

TEST(InputCodes, ShiftStateAddsShiftCtrlAndAlt)
{
    EXPECT_EQ(shiftStateOf(Qt::NoModifier), 0);
    EXPECT_EQ(shiftStateOf(Qt::ShiftModifier), 1);
    // Control with Alt gives 6, and Shift added makes 7; Meta and Keypad add nothing.
    EXPECT_EQ(shiftStateOf(Qt::ControlModifier | Qt::AltModifier), 6);
    EXPECT_EQ(shiftStateOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier |
                           Qt::KeypadModifier),
              7)
        << "Meta and the keypad are no part of it";
}

TEST(InputCodes, MouseButtons)
{
    EXPECT_EQ(mouseButtonOf(Qt::LeftButton), 1);
    EXPECT_EQ(mouseButtonOf(Qt::RightButton), 2);
    EXPECT_EQ(mouseButtonOf(Qt::MiddleButton), 4);
    EXPECT_EQ(mouseButtonOf(Qt::BackButton), 0);
    // Left and right combine to 3. Forward adds nothing, just as Back alone maps to 0.
    EXPECT_EQ(mouseButtonsOf(Qt::LeftButton | Qt::RightButton | Qt::ForwardButton), 3);
    EXPECT_EQ(mouseButtonsOf(Qt::NoButton), 0);
}

}  // namespace
}  // namespace vistrelo::buttons
