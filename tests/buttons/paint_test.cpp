/*
 * Checks what the buttons draw by reading single pixels from the surface a probe exposes and
 * comparing them with colours worked out through the buttons helpers. A test sets properties on
 * the fixture's button or on one from makeButton, forces a state through the probe's flags and
 * hovering, held or moved settings, then calls Refresh so the surface is redrawn before it is
 * read. Checked faces are reached through CheckBox mode and a true value rather than through probe
 * flags.
 */
#include "button_fixture.h"


namespace vistrelo::test {
namespace {

using buttons::Shade;
using Paint = ButtonFixture;

TEST_F(Paint, ShineDarkensEachRowTo25BelowTheFill)
{
    lumoButtons_H* b = makeButton(QSize(100, 20));
    b->setBackColor(0xC0C0C0);
    b->setButtonStyle(ButtonStyle::RoundedBevel);
    // The expected fill comes from the same colour helper the drawing uses, and the assert pins
    // its value so that a change there shows up here and not as a mismatch in every row.
    const Colour fill = buttons::faceColours(ButtonStyle::RoundedBevel, 0xC0C0C0, 0xC0C0C0).normal;
    ASSERT_EQ(fill, 0xF1F1F0);
    const QImage& surface = probe(b).surface();
    // Rows 0-2 and 17-19 lie under the bevel. -25/20 * 3 = -3.75 goes to -4,
    // -25/20 * 10 = -12.5 to the even -12.
    EXPECT_EQ(pixelAt(surface, 50, 3), Shade(fill, -4, true));
    EXPECT_EQ(pixelAt(surface, 50, 10), Shade(fill, -12, true));
    // Row 16 is the last row above the lower bevel: -25/20 * 16 is exactly -20, so no rounding is
    // involved.
    EXPECT_EQ(pixelAt(surface, 50, 16), Shade(fill, -20, true));
    // x takes 3, 34, 65 and 96, so the check covers the whole width between the edge columns.
    for (int x = 3; x < 97; x += 31)
        EXPECT_EQ(pixelAt(surface, x, 16), Shade(fill, -20, true)) << "rows run across";
}

TEST_F(Paint, DisabledStyle2CommandButtonHasNoShine)
{
    lumoButtons_H* b = makeButton(QSize(100, 20));
    b->setBackColor(0xC0C0C0);
    b->setButtonStyle(ButtonStyle::RoundedBevel);
    b->setEnabled(false);
    // Rows 3 and 16 expect the same colour, while the enabled button darkens them by 4 and 20, so
    // any per-row change would fail here.
    const Colour face = Shade(0xF1F1F0, -24, true);
    EXPECT_EQ(pixelAt(probe(b).surface(), 50, 3), face);
    EXPECT_EQ(pixelAt(probe(b).surface(), 50, 16), face);
}

// The face a style shows in a state, read in the middle of a captionless button of back
// colour kBack and hover colour kHover (written 0xBBGGRR). Style 2 brightens its face by 48
// and its shine darkens row 15 of 30 by 12; style 7 brightens by 31.
struct FaceCase {
    // Becomes the test's name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    ButtonStyle style;
    // One of "normal", "hover", "pressed" or "checked"; "normal" matches no branch in the test and
    // draws the button as it is.
    const char* state;
    Colour expected;
};

// B = 0xC0, G = 0x80, R = 0x40; kHover has R and B swapped, so a face that takes the hover colour
// differs from one that keeps the back colour.
const Colour kBack = 0xC08040;
const Colour kHover = 0x4080C0;

const FaceCase kFaceCases[] = {
    {"Style0Normal", ButtonStyle::Classic, "normal", 0xC08040},
    {"Style0Hover", ButtonStyle::Classic, "hover", 0x4080C0},
    {"Style0Pressed", ButtonStyle::Classic, "pressed", 0xC08040},
    {"Style0Checked", ButtonStyle::Classic, "checked", 0xE0E0DF},
    {"Style4Checked", ButtonStyle::SingleFrame, "checked", 0xE0E0DF},
    {"Style2Normal", ButtonStyle::RoundedBevel, "normal", 0xE3A664},
    {"Style2Hover", ButtonStyle::RoundedBevel, "hover", 0x4BA6E4},
    {"Style2Pressed", ButtonStyle::RoundedBevel, "pressed", 0xBF8744},
    {"Style2Checked", ButtonStyle::RoundedBevel, "checked", 0xCAD5D3},
    {"Style3Normal", ButtonStyle::ThinFrame, "normal", 0xC08040},
    {"Style3Pressed", ButtonStyle::ThinFrame, "pressed", 0x8D8D8C},
    {"Style3Checked", ButtonStyle::ThinFrame, "checked", 0xADADAB},
    {"Style7Normal", ButtonStyle::Darkening, "normal", 0xE0A05F},
    {"Style7Hover", ButtonStyle::Darkening, "hover", 0x5FA0DF},
    {"Style7Pressed", ButtonStyle::Darkening, "pressed", 0x717170},
    {"Style7Checked", ButtonStyle::Darkening, "checked", 0x8B9190},
};

class FaceColourTest : public ButtonFixture, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceColourTest, FillsTheFaceWithTheStylesColour)
{
    const FaceCase& c = GetParam();
    button->setButtonStyle(c.style);
    button->setBackColor(kBack);
    button->setHoverBackColor(kHover);
    // The flags are set on this probe after the properties, and only the Refresh further down
    // redraws with them.
    LumoProbe p = probe();
    const std::string state = c.state;
    if (state == "hover") {
        p.setStateFlags(LumoProbe::kOver);
        p.setHovering(true);
    } else if (state == "pressed") {
        p.setStateFlags(LumoProbe::kOver | LumoProbe::kPressed);
        p.setHovering(true);
        p.setHeld(true);
    } else if (state == "checked") {
        button->setMode(ButtonMode::CheckBox);
        button->setValue(true);
    }
    button->Refresh();
    // On failure the pixel actually read is printed in hex, which matches the table.
    EXPECT_EQ(pixelAt(p.surface(), 50, 15), c.expected) << std::hex << pixelAt(p.surface(), 50, 15);
}

INSTANTIATE_TEST_SUITE_P(Styles, FaceColourTest, ::testing::ValuesIn(kFaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paint, SystemButtonFaceResolvesThroughThePalette)
{
    // The default back colour is the system button-face value, so the expected pixel is whatever
    // the widget's palette gives for its Button role.
    const Colour paletteFace = buttons::fromQColor(button->palette().color(QPalette::Button));
    EXPECT_EQ(pixelAt(probe().surface(), 50, 15), paletteFace);
    button->setMode(ButtonMode::CheckBox);
    button->setValue(true);
    // The checked face does not follow the palette; it matches the Classic and SingleFrame checked
    // entries in kFaceCases.
    EXPECT_EQ(pixelAt(probe().surface(), 50, 15), 0xE0E0DF) << "the checked face";
}

TEST_F(Paint, GradientRunsFromTheFaceAndGivesWayToADistinctHoverColour)
{
    button->setButtonStyle(ButtonStyle::FlatUntilHover);  // frameless at rest, so the edge columns show the gradient
    button->setBackColor(0x0000FF);
    button->setGradientColor(0xFF0000);
    button->setGradientMode(1);
    // With gradient mode 1 the left column is the back colour itself, while the right column has
    // moved towards the gradient colour.
    EXPECT_EQ(pixelAt(probe().surface(), 0, 15), 0x0000FF);
    EXPECT_NE(pixelAt(probe().surface(), 99, 15), 0x0000FF);

    button->setHoverBackColor(0x00FF00);
    LumoProbe p = probe();
    p.setStateFlags(LumoProbe::kOver);
    p.setHovering(true);
    button->Refresh();
    // Columns 3 and 96 both show the plain hover colour, so hovering replaces the whole gradient,
    // not only one end of it.
    EXPECT_EQ(pixelAt(p.surface(), 3, 15), 0x00FF00);
    EXPECT_EQ(pixelAt(p.surface(), 96, 15), 0x00FF00);
}

TEST_F(Paint, ARedrawThatMovesTheWindowKeepsThePreviousPicture)
{
    button->setButtonStyle(ButtonStyle::RoundedBevel);
    // With a custom click the pressed redraw sets kMoved, and the test expects the surface to stay
    // exactly as it was before the press.
    button->setCustomClick(ClickMove::Up);
    const QImage before = probe().surface();
    LumoProbe p = probe();
    p.setStateFlags(LumoProbe::kOver | LumoProbe::kPressed);
    button->Refresh();
    EXPECT_TRUE(p.stateFlags() & LumoProbe::kMoved);
    EXPECT_EQ(p.surface(), before) << "the pressed face is not drawn while moved";
}

TEST_F(Paint, BlackOutlinedEllipseIsFramedOnlyWhileHovered)
{
    lumoButtons_H* b = makeButton(QSize(80, 40));
    b->setBackColor(0x00FF00);
    b->setButtonShape(ButtonShape::OutlinedEllipse);
    LumoProbe p = probe(b);
    // On an 80 by 40 button, (40, 0) is the top of the ellipse and (40, 20) its centre, which
    // keeps the fill in both states.
    EXPECT_EQ(pixelAt(p.surface(), 40, 0), 0x00FF00);
    p.setStateFlags(LumoProbe::kOver);
    p.setHovering(true);
    b->Refresh();
    EXPECT_EQ(pixelAt(p.surface(), 40, 0), buttons::kBlack);
    EXPECT_EQ(pixelAt(p.surface(), 40, 20), 0x00FF00);
}

TEST_F(Paint, ShadedEllipseKeepsItsEdgeRing)
{
    lumoButtons_H* b = makeButton(QSize(80, 40));
    b->setBackColor(0x00FF00);
    b->setButtonShape(ButtonShape::ShadedEllipse);
    const QImage& surface = probe(b).surface();
    EXPECT_EQ(pixelAt(surface, 40, 0), buttons::kWhite) << "the edge runs white to grey from the top";
    EXPECT_EQ(pixelAt(surface, 40, 20), 0x00FF00);
    // Row 39 is the last of 40 rows, so the bottom of the edge takes the last step of the 40-step
    // white-to-grey run.
    EXPECT_EQ(pixelAt(surface, 40, 39), buttons::GradientColors(buttons::kWhite, buttons::kGrey, 40)[39]);
}

TEST_F(Paint, Style2EllipseOutlineGoesOnTheWindowNotTheBuffer)
{
    lumoButtons_H* b = makeButton(QSize(80, 40));
    b->setButtonStyle(ButtonStyle::RoundedBevel);
    b->setButtonShape(ButtonShape::ShadedEllipse2);
    LumoProbe p = probe(b);
    p.setStateFlags(LumoProbe::kOver);
    p.setHovering(true);
    b->Refresh();
    EXPECT_EQ(pixelAt(p.surface(), 40, 1), 0x0096E7);
    // The same point read from the back buffer must differ, so the outline is drawn only on the
    // surface.
    EXPECT_NE(buttons::fromQRgb(p.backBuffer().image().pixel(40, 1)), 0x0096E7);
}

TEST_F(Paint, PaintEventShowsTheSurface)
{
    button->setBackColor(0x0000FF);
    // grab goes through the paint event; converting to RGB32 lets pixelAt read it the same way as
    // the probe's surface.
    const QImage grabbed = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pixelAt(grabbed, 50, 15), 0x0000FF);
}

}  // namespace
}  // namespace vistrelo::test
