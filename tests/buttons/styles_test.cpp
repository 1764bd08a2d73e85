#include "button_fixture.h"

#include <functional>

namespace vistrelo::test {
namespace {

using buttons::kBlack;
using buttons::kGrey;
using buttons::kWhite;

// The states the renderers tell apart, set the way input would leave the button.
enum class State {
    Normal,
    Hover,
    Pressed,
    Default,
    DefaultWithoutFocusRect,
    Disabled,
    CheckedBox,
    UncheckedBox,
};

void applyState(lumoButtons_H* b, State state)
{
    LumoProbe p(*b);
    switch (state) {
    case State::Normal: break;
    case State::Hover:
        p.setStateFlags(LumoProbe::kOver);
        p.setHovering(true);
        break;
    case State::Pressed:
        p.setStateFlags(LumoProbe::kOver | LumoProbe::kPressed);
        p.setHovering(true);
        p.setHeld(true);
        break;
    case State::Default: p.setStateFlags(LumoProbe::kDefaultLook); break;
    case State::DefaultWithoutFocusRect:
        b->setShowFocusRect(false);
        p.setStateFlags(LumoProbe::kDefaultLook);
        break;
    case State::Disabled: b->setEnabled(false); break;
    case State::CheckedBox:
        b->setMode(ButtonMode::CheckBox);
        b->setValue(true);
        break;
    case State::UncheckedBox: b->setMode(ButtonMode::CheckBox); break;
    }
    b->Refresh();
}

// The twelve sides in the order of the edge-colour table: inner, middle, outer ring, each
// left, top, right, bottom. kFace stands for "not drawn: the face shows".
constexpr Colour kFace = -2;
using Sides = std::array<Colour, 12>;

Sides rings(std::array<Colour, 4> inner, std::array<Colour, 4> middle, std::array<Colour, 4> outer)
{
    Sides s{};
    for (int i = 0; i < 4; ++i) {
        s[std::size_t(i)] = inner[std::size_t(i)];
        s[std::size_t(i + 4)] = middle[std::size_t(i)];
        s[std::size_t(i + 8)] = outer[std::size_t(i)];
    }
    return s;
}

std::array<Colour, 4> all4(Colour c)
{
    return {c, c, c, c};
}

// The back colour the cases use.
constexpr Colour kCaseBack = 0xC0C0C0;

struct StyleCase {
    const char* name;
    ButtonStyle style;
    State state;
    std::function<Sides()> sides;
    Colour face;  // the face at the centre (50, 15), which undrawn sides show as well
    int gradientMode = 0;  // with a gradient from the back colour to black
};

// Style 2's colours are worked out by hand from the shading rule, so that a fault in it
// shows here: P = Shade(0xC0C0C0, 48, blue-scaled) = 0xF1F1F0 is the command button's
// face and the base of its shades S(d) = Shade(P, d, blue-scaled):
//   S(-10) 0xE6E8E6  S(+10) 0xFEFCFA  S(-24) 0xD4DAD8  S(-32) 0xCAD2D0  S(-5) 0xECEDEB
//   S(+16) 0xFFFFFF  S(-36) 0xC5CECC  S(-48) 0xB6C2C0  S(-22) 0xD7DCDA  S(+5) 0xF8F7F5
//   S(-84) 0x899E9C  S(-12) 0xE3E6E4
// The shine darkens row 15 of 30 by round(-12.5) = -12. A checked box's face is
// Q = Shade(0xFFFFFF, -32, blue-scaled) = 0xD6E0DF, with its own shades.
const StyleCase kStyleCases[] = {
    // Style 2, the program's look: fixed state colours, outer ring dark blue.
    {"Style2Normal", ButtonStyle::RoundedBevel, State::Normal,
     [] {
         return rings({0xE6E8E6, 0xFEFCFA, 0xD4DAD8, 0xCAD2D0}, {0xECEDEB, 0xFFFFFF, 0xC5CECC, 0xB6C2C0},
                      all4(0x733C00));
     },
     0xE3E6E4},
    {"Style2HoverIsOrange", ButtonStyle::RoundedBevel, State::Hover,
     [] {
         return rings({0x6BCBFF, 0x8CDBFF, 0x6BCBFF, 0x31B2FF}, {0x31B2FF, 0xA6E9FF, 0x31B2FF, 0x0096E7},
                      all4(0x733C00));
     },
     0xE3E6E4},
    // Pressed face S(-32) = 0xCAD2D0, shone to 0xBFC7C4 at row 15.
    {"Style2PressedShadesFromTheFace", ButtonStyle::RoundedBevel, State::Pressed,
     [] {
         return rings({0xD7DCDA, 0xD4DAD8, 0xF1F1F0, 0xFEFCFA}, {0xCAD2D0, 0xCAD2D0, 0xF8F7F5, 0xFFFFFF},
                      all4(0x733C00));
     },
     0xBFC7C4},
    {"Style2DefaultIsBlue", ButtonStyle::RoundedBevel, State::Default,
     [] {
         return rings({0xF0D1B5, 0xF7D7BD, 0xF0D1B5, 0xE7AE8C}, {0xE7AE8C, 0xFFDFBF, 0xE7AE8C, 0xEF826B},
                      all4(0x733C00));
     },
     0xE3E6E4},
    {"Style2DefaultWithoutFocusRectLooksNormal", ButtonStyle::RoundedBevel, State::DefaultWithoutFocusRect,
     [] {
         return rings({0xE6E8E6, 0xFEFCFA, 0xD4DAD8, 0xCAD2D0}, {0xECEDEB, 0xFFFFFF, 0xC5CECC, 0xB6C2C0},
                      all4(0x733C00));
     },
     0xE3E6E4},
    // Disabled: no shine, face S(-24), outer ring S(-84).
    {"Style2DisabledHasOnlyTheOuterRing", ButtonStyle::RoundedBevel, State::Disabled,
     [] { return rings(all4(kFace), all4(kFace), all4(0x899E9C)); }, 0xD4DAD8},
    // Shades of Q: -22 0xBFCBC9, -24 0xBDC9C7, +10 0xE2EBE9, -32 0xB4C1BF, +5 0xDCE6E4,
    // +16 0xE8F1EF, -12 0xCAD5D3.
    {"Style2CheckedBoxShadesFromTheCheckedFace", ButtonStyle::RoundedBevel, State::CheckedBox,
     [] {
         return rings({0xBFCBC9, 0xBDC9C7, 0xD6E0DF, 0xE2EBE9}, {0xB4C1BF, 0xB4C1BF, 0xDCE6E4, 0xE8F1EF},
                      all4(0x733C00));
     },
     0xCAD5D3},

    // Style 0, the classic raised button.
    {"Style0Normal", ButtonStyle::Classic, State::Normal,
     [] { return rings(all4(kFace), {0xE9E9E9, 0xE9E9E9, kGrey, kGrey}, {kWhite, kWhite, kBlack, kBlack}); },
     kCaseBack},
    {"Style0Default", ButtonStyle::Classic, State::Default,
     [] { return rings({0xE9E9E9, 0xE9E9E9, kGrey, kGrey}, {kWhite, kWhite, kBlack, kBlack}, all4(kBlack)); },
     kCaseBack},
    {"Style0Pressed", ButtonStyle::Classic, State::Pressed,
     [] { return rings(all4(kFace), {kFace, kFace, kGrey, kGrey}, {kWhite, kWhite, kBlack, kBlack}); }, kCaseBack},
    {"Style0CheckedIsSunken", ButtonStyle::Classic, State::CheckedBox,
     [] { return rings(all4(kFace), {kFace, kFace, 0xE9E9E9, 0xE9E9E9}, {kBlack, kBlack, kWhite, kWhite}); },
     0xE0E0DF},

    // Style 1, two-line bevel in a black frame.
    {"Style1Normal", ButtonStyle::TwoLineBevel, State::Normal,
     [] { return rings({kWhite, kWhite, kGrey, kGrey}, {kWhite, kWhite, kGrey, kGrey}, all4(kBlack)); }, kCaseBack},
    {"Style1Pressed", ButtonStyle::TwoLineBevel, State::Pressed,
     [] { return rings({kGrey, kGrey, kWhite, kWhite}, {kGrey, kGrey, kWhite, kWhite}, all4(kBlack)); }, kCaseBack},

    // Style 3, flat with a thin frame; dark = Shade(grey, -26).
    {"Style3Normal", ButtonStyle::ThinFrame, State::Normal,
     [] { return rings(all4(kFace), {kWhite, kWhite, 0x676766, 0x676766}, {0x676766, 0x676766, kWhite, kWhite}); },
     kCaseBack},
    {"Style3Pressed", ButtonStyle::ThinFrame, State::Pressed,
     [] {
         return rings(all4(kFace), {0x8D8D8C, 0x8D8D8C, 0x676766, 0x676766}, {0x676766, 0x676766, kWhite, kWhite});
     },
     0x8D8D8C},
    {"Style3UncheckedBoxIsWhiteTopLeft", ButtonStyle::ThinFrame, State::UncheckedBox,
     [] { return rings(all4(kFace), {kWhite, kWhite, 0x676766, 0x676766}, {0x676766, 0x676766, kWhite, kWhite}); },
     kCaseBack},
    {"Style3CheckedBoxIsFaceColouredTopLeft", ButtonStyle::ThinFrame, State::CheckedBox,
     [] {
         return rings(all4(kFace), {0xADADAB, 0xADADAB, 0x676766, 0x676766}, {0x676766, 0x676766, kWhite, kWhite});
     },
     0xADADAB},
    {"Style3DisabledFramesInDarkOnly", ButtonStyle::ThinFrame, State::Disabled,
     [] { return rings(all4(kFace), all4(kFace), all4(0x676766)); }, kCaseBack},

    // Style 4, one raised or sunken frame.
    {"Style4Normal", ButtonStyle::SingleFrame, State::Normal, [] { return rings(all4(kFace), all4(kFace), {kWhite, kWhite, kGrey, kGrey}); },
     kCaseBack},
    {"Style4Pressed", ButtonStyle::SingleFrame, State::Pressed,
     [] { return rings(all4(kFace), all4(kFace), {kGrey, kGrey, kWhite, kWhite}); }, kCaseBack},

    // Style 5, flat until the pointer comes.
    {"Style5AwayHasNoFrame", ButtonStyle::FlatUntilHover, State::Normal, [] { return rings(all4(kFace), all4(kFace), all4(kFace)); }, kCaseBack},
    {"Style5HoverIsRaised", ButtonStyle::FlatUntilHover, State::Hover,
     [] { return rings(all4(kFace), all4(kFace), {kWhite, kWhite, kGrey, kGrey}); }, kCaseBack},
    {"Style5PressedIsSunken", ButtonStyle::FlatUntilHover, State::Pressed,
     [] { return rings(all4(kFace), all4(kFace), {kGrey, kGrey, kWhite, kWhite}); }, kCaseBack},
    // Flat over a gradient (0xC0C0C0 to black in 100 stripes): no side is drawn, but the
    // bottom row is, in the pen the last stripe left selected.
    {"Style5AtRestLeftToRightGradientBottomRowInTheLastStripe", ButtonStyle::FlatUntilHover, State::Normal,
     [] {
         return rings({0xBCBCBC, 0x5F5F5F, 0x030303, 0x5F5F5F}, {0xBEBEBE, 0x5F5F5F, 0x010101, 0x5F5F5F},
                      {0xC0C0C0, 0x5F5F5F, 0x000000, 0x000000});
     },
     0x5F5F5F, 1},
    {"Style5AtRestRightToLeftGradientBottomRowInTheLastStripe", ButtonStyle::FlatUntilHover, State::Normal,
     [] {
         return rings({0x030303, 0x616160, 0xBCBCBC, 0x616160}, {0x010101, 0x616160, 0xBEBEBE, 0x616160},
                      {0x000000, 0x616160, 0xC0C0C0, 0xC0C0C0});
     },
     0x616160, 2},

    // Style 6, two soft rings; light = Shade(0xDFDFDF, 8).
    {"Style6Normal", ButtonStyle::SoftBevel, State::Normal,
     [] { return rings(all4(kFace), {0xE8E8E7, 0xE8E8E7, kGrey, kGrey}, {0xE8E8E7, 0xE8E8E7, kGrey, kGrey}); },
     kCaseBack},
    {"Style6Pressed", ButtonStyle::SoftBevel, State::Pressed,
     [] { return rings(all4(kFace), {kGrey, kGrey, 0xE8E8E7, 0xE8E8E7}, {kGrey, kGrey, 0xE8E8E7, 0xE8E8E7}); },
     kCaseBack},

    // Style 7, raised, dark when pressed or checked.
    // Face F = Shade(0xC0C0C0, 31) = 0xE0E0DF; light Shade(F, 31, blue-scaled) = 0xFFFFFE,
    // dark Shade(F, -64, blue-scaled) = 0x96A19F.
    {"Style7Normal", ButtonStyle::Darkening, State::Normal,
     [] { return rings({kWhite, kWhite, 0xE0E0DF, 0xE0E0DF}, {0xFFFFFE, 0xFFFFFE, 0x96A19F, 0x96A19F}, all4(kBlack)); },
     0xE0E0DF},
    // From grey: highlight Shade(grey, -32) = 0x616160, light Shade(grey, -64) = 0x414140,
    // dark Shade(grey, -16) = 0x717170.
    {"Style7PressedTakesItsEdgesFromGrey", ButtonStyle::Darkening, State::Pressed,
     [] { return rings({0x616160, 0x616160, kGrey, kGrey}, {0x414140, 0x414140, 0x717170, 0x717170}, all4(kBlack)); },
     0x717170},
    {"Style7CheckedBox", ButtonStyle::Darkening, State::CheckedBox,
     [] { return rings({0x616160, 0x616160, kGrey, kGrey}, {0x414140, 0x414140, 0x717170, 0x717170}, all4(kBlack)); },
     0x8B9190},
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StyleEdgeTest : public ButtonFixture, public ::testing::WithParamInterface<StyleCase> {};

// Reads the middle of every side of every ring of a 100 x 30 rectangle.
TEST_P(StyleEdgeTest, RingsTakeTheStatesColours)
{
    const StyleCase& c = GetParam();
    lumoButtons_H* b = makeButton(QSize(100, 30));
    b->setBackColor(kCaseBack);
    b->setButtonStyle(c.style);
    if (c.gradientMode != 0) {
        b->setGradientColor(kBlack);
        b->setGradientMode(c.gradientMode);
    }
    applyState(b, c.state);
    const QImage& s = probe(b).surface();
    const Sides expected = c.sides();
    const char* sideNames[4] = {"left", "top", "right", "bottom"};
    const char* ringNames[3] = {"inner", "middle", "outer"};
    for (int ringIndex = 0; ringIndex < 3; ++ringIndex) {
        const int k = 2 - ringIndex;  // pixels in from the edge
        const QPoint at[4] = {{k, 15}, {50, k}, {99 - k, 15}, {50, 29 - k}};
        for (int side = 0; side < 4; ++side) {
            Colour want = expected[std::size_t(ringIndex * 4 + side)];
            const QPoint p = at[side];
            if (want == kFace)
                want = c.face;  // only where the face is even: no shine, no gradient
            EXPECT_EQ(pixelAt(s, p.x(), p.y()), want)
                << ringNames[ringIndex] << " " << sideNames[side] << " at " << p.x() << "," << p.y() << std::hex
                << " got 0x" << pixelAt(s, p.x(), p.y()) << " want 0x" << want;
        }
    }
    EXPECT_EQ(pixelAt(s, 50, 15), c.face) << std::hex << "centre got 0x" << pixelAt(s, 50, 15);
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleEdgeTest, ::testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Styles = ButtonFixture;

TEST_F(Styles, Style2CornerPixelsRoundTheCorners)
{
    button->setBackColor(kCaseBack);
    button->setButtonStyle(ButtonStyle::RoundedBevel);
    const QImage& s = probe().surface();
    for (const QPoint p : {QPoint(1, 1), QPoint(1, 28), QPoint(98, 1), QPoint(98, 28)})
        EXPECT_EQ(pixelAt(s, p.x(), p.y()), 0x733C00) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 29), QPoint(99, 0), QPoint(99, 29)})
        EXPECT_FALSE(button->mask().contains(p)) << "cut from the window " << p.x() << "," << p.y();
}

TEST_F(Styles, SlantedShapesKeepTheBevelAlongTheSlant)
{
    lumoButtons_H* b = makeButton(QSize(100, 30));
    b->setBackColor(kCaseBack);
    b->setButtonStyle(ButtonStyle::TwoLineBevel);
    b->setButtonShape(ButtonShape::SlantedLeft);
    const int L = probe(b).faceLeft();
    ASSERT_EQ(L, 31);
    const QImage& s = probe(b).surface();
    // The outer left side runs from (L - 1, SH) up to the top-left corner.
    EXPECT_EQ(pixelAt(s, 15, 15), kBlack);
    EXPECT_EQ(pixelAt(s, 0, 0), kBlack);
    for (int x = L - 2; x < 100; x += 7)
        EXPECT_EQ(pixelAt(s, x, 29), kBlack) << "bottom at " << x;
}

TEST_F(Styles, Style5WhileDesignedShowsADottedFrameInTheContainersShade)
{
    struct Case {
        const char* name;
        QColor container;
        Colour frame;
    };
    for (const Case c : {Case{"GreyContainer", QColor(192, 192, 192), 0x818180},
                         Case{"BlackContainerGivesWhite", QColor(0, 0, 0), kWhite}}) {
        SCOPED_TRACE(c.name);
        QWidget holder;
        QPalette palette = holder.palette();
        palette.setColor(QPalette::Window, c.container);
        holder.setPalette(palette);
        lumoButtons_H* b = makeButton(QSize(100, 30), &holder);
        b->setUserMode(false);
        b->setBackColor(kCaseBack);
        b->setButtonStyle(ButtonStyle::FlatUntilHover);
        ASSERT_EQ(probe(b).containerBackColor(), buttons::fromQColor(c.container));
        const QImage& s = probe(b).surface();
        int framed = 0;
        int gaps = 0;
        for (int x = 0; x < 100; ++x) {
            const Colour top = pixelAt(s, x, 0);
            (top == c.frame ? framed : gaps) += 1;
            EXPECT_TRUE(top == c.frame || top == kCaseBack) << x;
        }
        EXPECT_GT(framed, 20);
        EXPECT_GT(gaps, 20) << "dotted";
        b->setUserMode(true);
        b->Refresh();
        EXPECT_EQ(pixelAt(probe(b).surface(), 0, 0), kCaseBack) << "no frame at run time";
    }
}

// --- Focus indicators ---

TEST_F(Styles, DottedFocusInsideTheFaceForAnUncheckedDefaultButton)
{
    button->setBackColor(kCaseBack);
    button->setButtonStyle(ButtonStyle::Classic);
    applyState(button, State::Default);
    const QImage& s = probe().surface();
    // The rectangle (4, 4)-(96, 26), every other pixel inverted.
    EXPECT_EQ(pixelAt(s, 4, 4), kCaseBack ^ 0xFFFFFF);
    EXPECT_EQ(pixelAt(s, 5, 4), kCaseBack);
    EXPECT_EQ(pixelAt(s, 95, 25), kCaseBack ^ 0xFFFFFF);
    EXPECT_EQ(pixelAt(s, 96, 26), kCaseBack) << "right and bottom are exclusive";
    EXPECT_EQ(pixelAt(s, 50, 15), kCaseBack);
}

TEST_F(Styles, SolidFocusFrameForACheckedDefaultButton)
{
    button->setBackColor(kCaseBack);
    button->setButtonStyle(ButtonStyle::Classic);
    button->setMode(ButtonMode::CheckBox);
    button->setValue(true);
    applyState(button, State::Default);
    const QImage& s = probe().surface();
    // Through (4, 26), (4, 4), (96, 4), (96, 26): one pixel larger than the dotted one.
    for (const QPoint p : {QPoint(4, 4), QPoint(50, 4), QPoint(96, 4), QPoint(96, 15), QPoint(96, 26),
                           QPoint(50, 26), QPoint(4, 26), QPoint(4, 15)})
        EXPECT_EQ(pixelAt(s, p.x(), p.y()), kBlack) << p.x() << "," << p.y();
    EXPECT_EQ(pixelAt(s, 5, 5), 0xE0E0DF);
}

TEST_F(Styles, Style2DrawsNoFocusIndicator)
{
    // As the default button only its rings turn blue; the face and caption stay as they are.
    button->setBackColor(kCaseBack);
    button->setButtonStyle(ButtonStyle::RoundedBevel);
    button->setCaption(QStringLiteral("Go"));
    const QImage normal = probe().surface().copy();
    applyState(button, State::Default);
    const QImage& withDefault = probe().surface();
    EXPECT_EQ(withDefault.copy(3, 3, 94, 24), normal.copy(3, 3, 94, 24));
    EXPECT_NE(withDefault.copy(0, 0, 100, 3), normal.copy(0, 0, 100, 3));
}

TEST_F(Styles, Style3FramesTheCaptionInBlueGrey)
{
    button->setBackColor(kCaseBack);
    button->setButtonStyle(ButtonStyle::ThinFrame);
    button->setCaption(QStringLiteral("Go"));
    applyState(button, State::Default);
    const buttons::PixelRect cap = probe().captionRect();
    // A short centred caption: e = 2, no shift.
    const QRect frame(QPoint(cap.left - 2, cap.top - 2), QPoint(cap.right + 1, cap.bottom + 1));
    const QImage& s = probe().surface();
    for (const QPoint p : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        EXPECT_EQ(pixelAt(s, p.x(), p.y()), 0xCC9999) << p.x() << "," << p.y();
    EXPECT_EQ(pixelAt(s, frame.left() - 1, frame.top()), kCaseBack);
}

TEST_F(Styles, AroundContentFallsBackToThePictureWithoutACaption)
{
    lumoButtons_H* b = makeButton(QSize(100, 40));
    b->setBackColor(kCaseBack);
    b->setButtonStyle(ButtonStyle::ThinFrame);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    b->setPicture(Picture(image, Picture::Kind::Bitmap));
    b->setPictureAlign(buttons::PicturePlace::AboveCaption);
    applyState(b, State::Default);
    const buttons::PixelRect pic = probe(b).pictureRect();
    // With no caption the caption rectangle is empty at (0, 0), so e = 1.
    EXPECT_EQ(pixelAt(probe(b).surface(), pic.left - 1, pic.top - 1), 0xCC9999);
    EXPECT_EQ(pixelAt(probe(b).surface(), pic.right, pic.bottom), 0xCC9999);
}

}  // namespace
}  // namespace vistrelo::test
