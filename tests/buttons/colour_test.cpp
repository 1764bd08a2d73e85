#include "buttons/colour.h"

#include <QColor>
#include <QPalette>
#include <gtest/gtest.h>

namespace vistrelo::buttons {
namespace {

struct ShadeCase {
    const char* name;
    Colour colour;
    std::int16_t delta;
    bool blueScaled;
    Colour expected;
};

const ShadeCase kShadeCases[] = {
    {"WhiteDarkened", 0xFFFFFF, -32, false, 0xE0E0DF},
    {"GreyDarkened", 0x808080, -16, false, 0x717170},
    {"GreyLightenedBlueScaled", 0x808080, 16, true, 0x8B9190},
    {"SilverLightenedBlueScaled", 0xC0C0C0, 48, true, 0xF1F1F0},
    {"MixedChannels", 0x102030, 40, true, 0x134858},
    {"ZeroDeltaBelowHalfIsIdentity", 0x7F7F7F, 0, false, 0x7F7F7F},
    {"ZeroDeltaLiftsGreenAndBlueFromHalf", 0x808080, 0, false, 0x818180},
    {"ZeroDeltaBlueScaled", 0xC0C0C0, 0, true, 0xC1C1C0},
    {"LightRingOfStyle6", 0xDFDFDF, 8, false, 0xE8E8E7},
    {"DarkFrameOfStyle3", 0x808080, -26, false, 0x676766},
    {"ClampsAtWhite", 0xFFFFFF, 48, true, 0xFFFFFF},
    {"ClampsAtBlack", 0x000000, -104, true, 0x000000},
    // -5 * 129 / 192 = -3.36: truncated toward zero to -3, not floored to -4.
    {"BlueScaleTruncatesTowardZero", 0x800000, -5, true, 0x7E0000},
};

class ShadeTest : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ShadeTest, GivesTheExactColour)
{
    const ShadeCase& c = GetParam();
    EXPECT_EQ(Shade(c.colour, c.delta, c.blueScaled), c.expected)
        << std::hex << "got 0x" << Shade(c.colour, c.delta, c.blueScaled) << ", want 0x" << c.expected;
}

INSTANTIATE_TEST_SUITE_P(Examples, ShadeTest, ::testing::ValuesIn(kShadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TranslateColor, SystemColoursComeFromThePaletteAndRgbPassesThrough)
{
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::ButtonText, QColor(200, 100, 50));
    EXPECT_EQ(TranslateColor(kSystemButtonFace, palette), rgbColour(10, 20, 30));
    EXPECT_EQ(TranslateColor(kSystemButtonText, palette), rgbColour(200, 100, 50));
    EXPECT_EQ(TranslateColor(0x123456, palette), 0x123456);
    EXPECT_EQ(TranslateColor(Colour(0x800000FFu), palette), kBlack) << "no such system colour";
}

TEST(ColourValues, RedIsTheLowByteOnBothSidesOfTheConversion)
{
    EXPECT_EQ(toQRgb(0x0000FF), qRgb(255, 0, 0));
    EXPECT_EQ(toQRgb(0xFF0000), qRgb(0, 0, 255));
    EXPECT_EQ(fromQRgb(qRgb(1, 2, 3)), 0x030201);
    EXPECT_EQ(fromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

TEST(GradientColors, FirstEntryIsTheFromColourExactly)
{
    // The running green and blue start from 128/255*256, yet entry 0 is not rescaled.
    const std::vector<Colour> table = GradientColors(0x808080, 0x000000, 5);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0], 0x808080);
}

TEST(GradientColors, OneEntryHoldsOnlyTheFromColour)
{
    EXPECT_EQ(GradientColors(0x123456, 0xFFFFFF, 1), std::vector<Colour>{0x123456});
    EXPECT_TRUE(GradientColors(0x123456, 0xFFFFFF, 0).empty());
}

TEST(GradientColors, ChannelsStepEvenlyAndAreTruncated)
{
    // Red 0 to 255 over 256 entries steps by exactly one.
    const std::vector<Colour> ramp = GradientColors(0x000000, 0x0000FF, 256);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(ramp[std::size_t(k)], k) << "entry " << k;
    // Steps of 1.5 land on 1.5 (kept as 1) and 3.
    EXPECT_EQ(GradientColors(0x000000, 0x000003, 3), (std::vector<Colour>{0, 1, 3}));
}

TEST(GradientColors, ScaledEndChannelsAreClampedTo255)
{
    // Green 255 reads as 256 through the 255 divisor; the running value is clamped.
    EXPECT_EQ(GradientColors(0x000000, 0x00FF00, 2), (std::vector<Colour>{0x000000, 0x00FF00}));
    // The reverse starts above 255 and comes down from there.
    const std::vector<Colour> down = GradientColors(0xFFFFFF, 0x808080, 3);
    EXPECT_EQ(down[0], 0xFFFFFF);
    EXPECT_EQ(down[2], 0x818180);
}

}  // namespace
}  // namespace vistrelo::buttons
