/*
 * Tests WindowLayout against a FakeWindow, in twips. The fixture's callbacks run onResize and
 * windowStateChanged whenever the fake window is dragged or maximized. The first resize only
 * records the size, and each later one moves controls by the design table checked by
 * expectMovedBy. A size below the start snaps back, and skipMove swallows exactly one resize. A
 * frame change moves nothing. The tests also check how the player is fitted to the screen width
 * and how roundHalfEven rounds.
 */
#include "layout_fixture.h"

namespace vistrelo::window::test {
namespace {

using Layout = WindowModelFixture;

// The start size is the design client of 12000 x 6705 plus the 160 x 385 frame, giving 12160 x
// 7090. The first resize after it stores the shown size of 15160 x 8590 in w1/h1 and sets
// resizeReady. It moves no control, not even the strip button.
TEST(LayoutStart, FirstResizeOnlyRecordsTheSize)
{
    WindowFields f;
    FormLayout c = FormLayout::design();
    FakeWindow w;
    WindowLayout layout(f, c, w);
    layout.recordStartSize();
    EXPECT_EQ(f.original_Width, 12160);
    EXPECT_EQ(f.original_Height, 7090);

    // The window manager shows the window larger than it was loaded.
    w.outer.Width += 3000;
    w.outer.Height += 1500;
    layout.onResize();

    expectMovedBy(FormLayout::design(), c, 0, 0);
    EXPECT_EQ(c.Command1, FormLayout::design().Command1);
    EXPECT_TRUE(f.resizeReady);
    EXPECT_EQ(f.w1, 15160);
    EXPECT_EQ(f.h1, 8590);
    EXPECT_EQ(f.original_Width, 12160);
}

// dragWidth/dragHeight is what the drag asks for, and dx/dy is what the window keeps after the
// minimum is applied.
struct ResizeCase {
    const char* name;
    float dragWidth, dragHeight;  // change the user asks for
    float dx, dy;                 // change the window ends with
};

class LayoutResize : public WindowModelFixture, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(LayoutResize, MovesEachControlAsTheDesignTableSays)
{
    const ResizeCase& rc = GetParam();
    const FormLayout start = c;
    // dragTo reaches layout.onResize through the fixture's callback.
    w.dragTo(kStartWidth + rc.dragWidth, kStartHeight + rc.dragHeight);

    EXPECT_EQ(w.Width(), kStartWidth + rc.dx);
    EXPECT_EQ(w.Height(), kStartHeight + rc.dy);
    expectMovedBy(start, c, rc.dx, rc.dy);
    // The strip button is centred vertically again on each resize.
    EXPECT_EQ(c.Command1.Top, stripButtonCentredTop());
    EXPECT_EQ(f.w1, kStartWidth + rc.dx);
    EXPECT_EQ(f.h1, kStartHeight + rc.dy);
}

// Each axis snaps back on its own. NarrowerButTaller keeps its 600 of height while its width
// returns to the start.
const ResizeCase kResizeCases[] = {
    {"Wider", 1500, 0, 1500, 0},
    {"Taller", 0, 900, 0, 900},
    {"WiderAndTaller", 2400, 1350, 2400, 1350},
    {"OnePixel", 15, 15, 15, 15},
    // Below the start-up size the window snaps back to it and every control with it.
    {"NarrowerThanStart", -900, 0, 0, 0},
    {"LowerThanStart", 0, -450, 0, 0},
    {"SmallerThanStart", -900, -450, 0, 0},
    {"NarrowerButTaller", -900, 600, 0, 600},
    {"WiderButLower", 750, -300, 750, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, LayoutResize, ::testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Layout, GrowThenShrinkBelowStartEndsExactlyAtTheStart)
{
    const FormLayout start = c;
    w.dragTo(kStartWidth + 3000, kStartHeight + 2000);
    w.dragTo(kStartWidth + 1000, kStartHeight + 500);
    w.dragTo(kStartWidth - 1200, kStartHeight - 800);

    EXPECT_EQ(w.Width(), kStartWidth);
    EXPECT_EQ(w.Height(), kStartHeight);
    expectMovedBy(start, c, 0, 0);
}

// In the compact view the minimum is 2000 x 2000 instead of the start size. The collapsed width is
// 12160 - 4545 = 7615, so dx = -5615 and dy = 2000 - 7090 = -5090. That leaves the player 1840 x
// 1600.
TEST_F(Layout, CompactViewGoesDownTo2000Square)
{
    // Collapse as the strip button does: 4545 narrower, nothing moved.
    f.compactView = true;
    // skipMove keeps the collapse's own resize from moving any control.
    f.skipMove = true;
    w.setWidth(kStartWidth - 4545);
    const FormLayout compact = c;

    w.dragTo(1000, 1200);

    EXPECT_EQ(w.Width(), 2000);
    EXPECT_EQ(w.Height(), 2000);
    const float dx = 2000 - (kStartWidth - 4545);
    const float dy = 2000 - kStartHeight;
    expectMovedBy(compact, c, dx, dy);
    EXPECT_EQ(c.ShockwaveFlash1.Width, 7455 + dx);
    EXPECT_EQ(c.ShockwaveFlash1.Height, 6690 + dy);
    EXPECT_GT(c.ShockwaveFlash1.Width, 0);
}

// With no resize of its own, shiftControls(0, 0) still recentres the strip button and applies the
// minimum. A 9000 x 5000 window goes back to 12160 x 7090.
TEST_F(Layout, MoveThemZeroOnlyKeepsTheMinimumAndCentresTheStripButton)
{
    const FormLayout start = c;
    layout.shiftControls(0, 0);
    expectMovedBy(start, c, 0, 0);
    EXPECT_EQ(c.Command1.Top, stripButtonCentredTop());
    EXPECT_EQ(w.resizeEvents, 0);

    // A window left below the minimum without a resize of its own is put back.
    w.outer.Width = 9000;
    w.outer.Height = 5000;
    layout.shiftControls(0, 0);
    EXPECT_EQ(w.Width(), kStartWidth);
    EXPECT_EQ(w.Height(), kStartHeight);
    expectMovedBy(start, c, 0, 0);
}

// The first resize clears skipMove and moves nothing, but it does update w1/h1. The next drag
// therefore moves controls by its 300 from that new size, not by 1300 from the start.
TEST_F(Layout, SkipMoveSwallowsOneResizeOnly)
{
    const FormLayout start = c;
    f.skipMove = true;
    w.dragTo(kStartWidth + 1000, kStartHeight + 500);

    EXPECT_FALSE(f.skipMove);
    expectMovedBy(start, c, 0, 0);
    EXPECT_EQ(c.Command1, start.Command1);
    EXPECT_EQ(f.w1, kStartWidth + 1000);
    EXPECT_EQ(f.h1, kStartHeight + 500);

    w.dragTo(kStartWidth + 1300, kStartHeight + 500);
    expectMovedBy(start, c, 300, 0);
}

TEST_F(Layout, MaximizingTurnsStripExtrasOffAndRestoringOn)
{
    w.setMaximized(true);
    EXPECT_FALSE(c.stripExtrasEnabled);
    w.setMaximized(false);
    EXPECT_TRUE(c.stripExtrasEnabled);
}

// w1/h1 hold sizes past the 16-bit range. Here dx = 40005 - 12160 = 27845.
TEST_F(Layout, SizesBeyond16BitsAreKept)
{
    // 2667 pixels at 15 twips a pixel: past 32767 twips.
    const FormLayout start = c;
    w.dragTo(40005, 34005);
    EXPECT_EQ(f.w1, 40005);
    EXPECT_EQ(f.h1, 34005);
    expectMovedBy(start, c, 40005 - kStartWidth, 34005 - kStartHeight);
}

// frameChanged raises the recorded start width by the frame's growth, to 12220. A later drag of
// 300 x 150 then moves controls by exactly that.
TEST_F(Layout, AFrameTheWindowManagerAddsMovesNothing)
{
    const FormLayout start = c;
    // The frame grew by 60 x 90 around an unchanged client area.
    layout.frameChanged(60, 90);
    w.outer.Width += 60;
    w.outer.Height += 90;
    EXPECT_EQ(f.original_Width, kStartWidth + 60);

    w.dragTo(w.Width() + 300, w.Height() + 150);
    expectMovedBy(start, c, 300, 150);
}

struct FitCase {
    const char* name;
    TwipsRect player;
    TwipsRect expected;
};

// The player goes to Left 0 and a width of 28800, with its height scaled to keep its aspect. It is
// centred on 8100, half the screen height. Wide: 12000 x 6000 becomes 28800 x 14400 at top 900.
// Tall: 4000 x 6000 becomes a height of 43200 at top -13500.
TEST_F(Layout, SetSizeFitsThePlayerToTheScreenWidth)
{
    const FitCase cases[] = {
        {"WideKeepsAspect", {0, 0, 12000, 6000}, {0, 900, 28800, 14400}},
        {"TallOverflowsBothEnds", {300, 200, 4000, 6000}, {0, -13500, 28800, 43200}},
        {"Design", {0, 0, 7455, 6690}, {0, 8100 - 6690.0f * 28800 / 7455 / 2, 28800, 6690.0f * 28800 / 7455}},
    };
    for (const FitCase& fc : cases) {
        c.ShockwaveFlash1 = fc.player;
        layout.fitPlayerToScreen();
        EXPECT_EQ(c.ShockwaveFlash1.Left, fc.expected.Left) << fc.name;
        // Top and Height are compared within 0.05 because the design case's scale is not exact in
        // float.
        EXPECT_NEAR(c.ShockwaveFlash1.Top, fc.expected.Top, 0.05) << fc.name;
        EXPECT_EQ(c.ShockwaveFlash1.Width, fc.expected.Width) << fc.name;
        EXPECT_NEAR(c.ShockwaveFlash1.Height, fc.expected.Height, 0.05) << fc.name;
    }
}

// Exact halves go to the even neighbour, other values to the nearest integer. Values past the
// qint32 range saturate to INT32_MAX or INT32_MIN.
TEST(RoundHalfEven, TiesGoToTheEvenInteger)
{
    const struct {
        double in;
        qint32 out;
    } cases[] = {{2.5, 2},        {3.5, 4},        {-2.5, -2},      {-3.5, -4},     {7.4999, 7},
                 {38400.5, 38400}, {40000.0, 40000}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
    for (const auto& rc : cases)
        EXPECT_EQ(roundHalfEven(rc.in), rc.out) << rc.in;
}

}  // namespace
}  // namespace vistrelo::window::test
