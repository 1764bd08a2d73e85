/*
 * Tests ScreenModes on the same fake window model. The areas covered are the strip button's
 * compact toggle, the always-on-top transition table, strip extras, full screen with its Esc exit,
 * refitting the player in full screen, and auto-hide of the mode buttons. Each mode method sets
 * WindowFields flags and the fake window's style and size. The resizes this causes run through
 * WindowLayout via the fixture's callbacks, so the tests check flags, window size and control
 * rectangles together. Leaving full screen is also measured by the fake's processEvents and
 * settleGeometry call counts. The fake's onProcessEvents hook lets a test call the modes again in
 * the middle of leaving.
 */
#include "layout_fixture.h"

namespace vistrelo::window::test {
namespace {

using Modes = WindowModelFixture;

// The start width of 12160 less the 4545 the compact view drops gives 7615.
constexpr float kCompactWidth = 12160 - 4545;

// expectMovedBy leaves out the strip button, so Command1 is compared here as well.
void expectSameRects(FormLayout a, FormLayout b)
{
    expectMovedBy(a, b, 0, 0);
    EXPECT_EQ(a.Command1, b.Command1);
}

// Collapsing narrows the window by 4545 and moves nothing, and skipMove ends cleared because the
// collapse's resize used it up. Expanding restores the width and the start layout, with the strip
// button centred again.
TEST_F(Modes, StripButtonCollapsesWithoutMovingAndExpandsBack)
{
    const FormLayout start = c;
    modes.toggleCompact();
    EXPECT_TRUE(f.compactView);
    EXPECT_FALSE(f.skipMove);
    EXPECT_EQ(w.Width(), kCompactWidth);
    EXPECT_EQ(w.Height(), kStartHeight);
    expectSameRects(start, c);

    modes.toggleCompact();
    EXPECT_FALSE(f.compactView);
    EXPECT_FALSE(f.skipMove);
    EXPECT_EQ(w.Width(), kStartWidth);
    expectMovedBy(start, c, 0, 0);
    EXPECT_EQ(c.Command1.Top, stripButtonCentredTop());
}

// Expanding the 26000 window would need 30545, which does not fit the 28800 screen. The width
// stays at 26000 and the player gives up the 4545, moving the right-hand controls left by that
// much. The catalogue's right edge is 26000 - 160 - 225 = 25615.
TEST_F(Modes, ExpandingWithoutRoomNarrowsThePlayerInstead)
{
    modes.toggleCompact();
    w.dragTo(26000, kStartHeight);  // 26000 + 4545 is wider than the 28800 screen
    const FormLayout compact = c;

    modes.toggleCompact();

    EXPECT_FALSE(f.compactView);
    EXPECT_EQ(w.Width(), 26000);
    expectMovedBy(compact, c, -4545, 0);
    EXPECT_EQ(c.ShockwaveFlash1.Width, compact.ShockwaveFlash1.Width - 4545);
    // The catalogue column ends at the same distance from the right edge as designed.
    EXPECT_EQ(c.VScroll1.Left + c.VScroll1.Width, 26000 - 160 - (12000 - 11775));
}

// The maximized client is 28800 - 160 = 28640 wide. In compact the player fills all 28640 with
// Label1[0] at 28640 + 105. Expanded, the player is 24095 wide.
TEST_F(Modes, AMaximizedWindowStaysMaximizedAndLaidOutForItsSize)
{
    const float clientWidth = 28800 - 160;
    const float designGap = 7560 - 7455;  // between the player and the number labels

    w.setMaximized(true);
    modes.toggleCompact();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_TRUE(f.compactView);
    // Compact: the player fills the client width, the catalogue column lies past its edge.
    EXPECT_EQ(c.ShockwaveFlash1.Width, clientWidth);
    EXPECT_EQ(c.Label1[0].Left, clientWidth + designGap);

    modes.toggleCompact();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_FALSE(f.compactView);
    EXPECT_EQ(c.ShockwaveFlash1.Width, clientWidth - 4545);
    EXPECT_EQ(c.Label1[0].Left, clientWidth - 4545 + designGap);

    // Restored, the window is back at its start-up layout.
    w.setMaximized(false);
    expectMovedBy(FormLayout::design(), c, 0, 0);
}

struct OnTopCase {
    const char* name;
    bool onTop, compactView, compactForOnTop;                 // before
    bool onTopAfter, compactViewAfter, compactForOnTopAfter;  // after
};

class AlwaysOnTop : public WindowModelFixture, public ::testing::WithParamInterface<OnTopCase> {};

// The compact view is entered through toggleCompact so the window size matches it. onTop and
// topMost are set directly. After the toggle, the window width shows which view is in effect.
TEST_P(AlwaysOnTop, FollowsTheTransitionTable)
{
    const OnTopCase& tc = GetParam();
    if (tc.compactView)
        modes.toggleCompact();
    f.onTop = tc.onTop;
    w.style.topMost = tc.onTop;
    f.compactForOnTop = tc.compactForOnTop;

    modes.toggleAlwaysOnTop();

    EXPECT_EQ(f.onTop, tc.onTopAfter);
    EXPECT_EQ(w.style.topMost, tc.onTopAfter);
    EXPECT_EQ(f.compactView, tc.compactViewAfter);
    EXPECT_EQ(f.compactForOnTop, tc.compactForOnTopAfter);
    EXPECT_EQ(w.Width(), tc.compactViewAfter ? kCompactWidth : kStartWidth);
}

// Turning on-top on while expanded collapses the window and records that in compactForOnTop.
// Turning it off clears that flag in every case, and expands only when the collapse was its own
// and the view is still compact.
const OnTopCase kOnTopCases[] = {
    {"OnWhileExpandedCollapses", false, false, false, true, true, true},
    {"OnWhileCompactKeepsTheView", false, true, false, true, true, false},
    {"OffUndoesItsCollapse", true, true, true, false, false, false},
    {"OffWithoutCollapseKeepsTheView", true, true, false, false, true, false},
    {"OffAfterTheUserExpandedCollapsesAgain", true, false, true, false, true, false},
};
INSTANTIATE_TEST_SUITE_P(Table, AlwaysOnTop, ::testing::ValuesIn(kOnTopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Starting from compact, compactForOnTop is never set, so the round trip leaves the window at the
// compact width.
TEST_F(Modes, AlwaysOnTopRoundTripsFromCompactLeaveTheViewAlone)
{
    modes.toggleCompact();
    modes.toggleAlwaysOnTop();
    modes.toggleAlwaysOnTop();
    EXPECT_TRUE(f.compactView);
    EXPECT_FALSE(f.onTop);
    EXPECT_EQ(w.Width(), kCompactWidth);
}

// Strip extras make the window frameless and on top, and force the compact view. The outer size
// shrinks by the 160 x 385 frame, so the client keeps 7455 x 6705 and no control moves. Undoing
// restores the frame and the outer size, but keeps on-top and compact.
TEST_F(Modes, StripExtrasRoundTrip)
{
    const FormLayout start = c;
    modes.toggleStripExtras();

    EXPECT_TRUE(f.frameless);
    EXPECT_FALSE(w.style.hasFrame());
    EXPECT_TRUE(f.onTop);
    EXPECT_TRUE(w.style.topMost);
    EXPECT_TRUE(f.compactView);
    EXPECT_FALSE(f.skipMove);
    // 160 narrower and 385 lower than the compact window: the client area keeps its size.
    EXPECT_EQ(w.Width(), kCompactWidth - 160);
    EXPECT_EQ(w.Height(), kStartHeight - 385);
    EXPECT_EQ(w.client().Width, 12000 - 4545);
    EXPECT_EQ(w.client().Height, 6705);
    expectMovedBy(start, c, 0, 0);
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{false, false, false}));

    modes.toggleStripExtras();

    EXPECT_FALSE(f.frameless);
    EXPECT_TRUE(w.style.hasFrame());
    EXPECT_TRUE(f.onTop);
    EXPECT_TRUE(w.style.topMost);
    EXPECT_TRUE(f.compactView);
    EXPECT_EQ(w.Width(), kCompactWidth);
    EXPECT_EQ(w.Height(), kStartHeight);
    expectMovedBy(start, c, 0, 0);
}

// Expanded while frameless, undoing strip extras collapses the window again as the frame returns.
// The width is expanded - 4545 + 160 and the height is expanded + 385.
TEST_F(Modes, UndoingStripExtrasCollapsesAnExpandedFramelessWindow)
{
    modes.toggleStripExtras();
    modes.toggleCompact();
    ASSERT_FALSE(f.compactView);
    const TwipsRect expanded = w.outer;

    modes.toggleStripExtras();

    EXPECT_FALSE(f.frameless);
    EXPECT_TRUE(w.style.hasFrame());
    EXPECT_TRUE(f.onTop);
    EXPECT_TRUE(f.compactView);
    EXPECT_EQ(w.Width(), expanded.Width - 4545 + 160);
    EXPECT_EQ(w.Height(), expanded.Height + 385);
}

// With a zero frame, strip extras cause no resize that could use up skipMove. If the flag stayed
// set, the next real drag would be swallowed, so the 600 drag must move the controls by 600.
TEST_F(Modes, StripExtrasWithoutAFrameToRemoveLeavesNoSkipBehind)
{
    // No window manager: there is no frame, and the size steps change nothing.
    w.frame = {0, 0};
    w.outer = {0, 0, 12000, 6705};
    f.w1 = 12000;
    f.h1 = 6705;
    f.original_Width = 12000;
    f.original_Height = 6705;
    modes.toggleStripExtras();
    EXPECT_FALSE(f.skipMove);
    const FormLayout before = c;

    w.dragTo(w.Width() + 600, w.Height());
    expectMovedBy(before, c, 600, 0);
}

// The window is placed at 1500, 900 and sized 13160 x 7590, so there is a geometry other than the
// start to restore.
class FullScreen : public WindowModelFixture {
protected:
    FullScreen()
    {
        w.outer.Left = 1500;
        w.outer.Top = 900;
        w.dragTo(kStartWidth + 1000, kStartHeight + 500);
    }
};

// Entering full screen covers screenRect with a frameless, topmost window. f.onTop, the user's
// choice, stays false. The strip and mode buttons are hidden, and the player is fitted to the
// 28800 width and centred on 8100. savedRect stores the window and the player, 7455 + 1000 by 6690
// + 500, in whole twips. Leaving restores all of it, with mode buttons {true, true, false}.
TEST_F(FullScreen, CoversTheScreenAndEscRestoresEverything)
{
    const FormLayout before = c;
    const TwipsRect window = w.outer;

    modes.enterFullScreen();

    EXPECT_TRUE(f.inFullScreen);
    EXPECT_EQ(w.outer, w.screenRect);
    EXPECT_FALSE(w.style.hasFrame());
    EXPECT_TRUE(w.style.topMost);
    EXPECT_FALSE(f.onTop);
    EXPECT_FALSE(c.Command1Visible);
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(c.ShockwaveFlash1.Left, 0);
    EXPECT_EQ(c.ShockwaveFlash1.Width, 28800);
    EXPECT_NEAR(c.ShockwaveFlash1.Top + c.ShockwaveFlash1.Height / 2, 16200 / 2, 0.01);
    EXPECT_EQ(f.savedRect.window, (WholeTwipsRect{.Left = 1500, .Top = 900, .Width = 13160, .Height = 7590}));
    EXPECT_EQ(f.savedRect.player, (WholeTwipsRect{.Left = 0, .Top = 0, .Width = 8455, .Height = 7190}));

    modes.leaveFullScreen();

    EXPECT_FALSE(f.inFullScreen);
    EXPECT_EQ(w.outer, window);
    EXPECT_TRUE(w.style.hasFrame());
    EXPECT_FALSE(w.style.topMost);
    // Once for the frame to come off on the way in, once for it to come back on the way out;
    // each way ends by pressing its geometry on the window system.
    EXPECT_EQ(w.processEventsCalls, 2);
    EXPECT_EQ(w.settleGeometryCalls, 2);
    EXPECT_TRUE(c.Command1Visible);
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{true, true, false}));
    expectSameRects(before, c);
}

TEST_F(FullScreen, SavesGeometryRoundedTiesToEven)
{
    w.dragTo(13160.5f, 7590);
    c.ShockwaveFlash1 = {0.5f, -2.5f, 8455.5f, 7189.5f};
    modes.enterFullScreen();
    EXPECT_EQ(f.savedRect.window, (WholeTwipsRect{.Left = 1500, .Top = 900, .Width = 13160, .Height = 7590}));
    EXPECT_EQ(f.savedRect.player, (WholeTwipsRect{.Left = 0, .Top = -2, .Width = 8456, .Height = 7190}));
}

// Once full screen is already left, a second Esc changes no geometry, causes no resize and adds no
// processEvents or settleGeometry call.
TEST_F(FullScreen, TheSecondEscOfAPressOnlyClearsTheFlag)
{
    modes.enterFullScreen();
    modes.leaveFullScreen();
    const FormLayout restored = c;
    const TwipsRect window = w.outer;
    const int resizes = w.resizeEvents;

    modes.leaveFullScreen();

    EXPECT_FALSE(f.inFullScreen);
    EXPECT_EQ(w.outer, window);
    EXPECT_EQ(w.resizeEvents, resizes);
    expectSameRects(restored, c);
    EXPECT_EQ(w.processEventsCalls, 2);
    EXPECT_EQ(w.settleGeometryCalls, 2);
}

// Esc without full screen leaves the size, the default style, savedRect and button visibility as
// they were.
TEST_F(FullScreen, EscOutsideFullScreenChangesNothing)
{
    const FormLayout before = c;
    const TwipsRect window = w.outer;
    const WindowFields fields = f;
    const int resizes = w.resizeEvents;

    modes.leaveFullScreen();

    EXPECT_EQ(w.outer, window);
    EXPECT_EQ(w.resizeEvents, resizes);
    EXPECT_EQ(w.style, FrameStyle{});
    expectSameRects(before, c);
    EXPECT_EQ(f.savedRect, fields.savedRect);
    EXPECT_EQ(c.lumoButtons_H7Visible, before.lumoButtons_H7Visible);
}

// On-top chosen before full screen survives the round trip, together with the compact view it
// caused.
TEST_F(FullScreen, KeepsTheTopmostChoiceOnTheWayOut)
{
    modes.toggleAlwaysOnTop();
    modes.enterFullScreen();
    EXPECT_TRUE(f.onTop);
    modes.leaveFullScreen();
    EXPECT_TRUE(w.style.topMost);
    EXPECT_TRUE(f.compactView);
}

// Outside full screen the refit does nothing. Inside, an 8000 x 6000 player becomes 28800 x 21600
// at top 8100 - 10800 = -2700.
TEST_F(FullScreen, PlayerCommandRefitsOnlyInFullScreen)
{
    const FormLayout windowed = c;
    modes.refitFullScreenPlayer();
    expectSameRects(windowed, c);

    modes.enterFullScreen();
    // The stream's picture changed the player's shape.
    c.ShockwaveFlash1 = {0, 0, 8000, 6000};
    modes.refitFullScreenPlayer();
    EXPECT_EQ(c.ShockwaveFlash1.Width, 28800);
    EXPECT_EQ(c.ShockwaveFlash1.Height, 21600);
    EXPECT_EQ(c.ShockwaveFlash1.Top, 8100 - 10800);
}

// During the exit's processEvents call, the hook refits the player and, once, leaves full screen
// again. The windowed layout must still win, and the nested Esc adds no settleGeometry call.
TEST_F(FullScreen, APictureChangeOrAnEscWhileLeavingLeavesTheWindowedLayout)
{
    const FormLayout before = c;
    const TwipsRect window = w.outer;
    modes.enterFullScreen();
    // A channel switched just before Esc: its new picture size, and the Esc of a second
    // press, arrive while the way out lets events through.
    w.onProcessEvents = [this, pressed = false]() mutable {
        modes.refitFullScreenPlayer();
        // std::exchange returns false only the first time, so the nested Esc is issued once and
        // does not recurse.
        if (!std::exchange(pressed, true))
            modes.leaveFullScreen();
    };

    modes.leaveFullScreen();

    EXPECT_FALSE(f.inFullScreen);
    EXPECT_EQ(w.outer, window);
    expectSameRects(before, c);
    EXPECT_EQ(w.settleGeometryCalls, 2);
}

// Entering full screen un-maximizes the window while savedRect keeps the normal width of 13160.
// Leaving maximizes it again, and restoring after that gives back the normal geometry.
TEST_F(FullScreen, AMaximizedWindowIsMaximizedAgainAfterEsc)
{
    const TwipsRect normal = w.outer;
    w.setMaximized(true);
    modes.enterFullScreen();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(f.savedRect.window.Width, 13160);

    modes.leaveFullScreen();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.outer, w.screenRect);
    w.setMaximized(false);
    EXPECT_EQ(w.outer.Left, normal.Left);
    EXPECT_EQ(w.outer.Width, 13160);
}

// Showing the mode buttons shows all three and the strip button and starts the hide timer. Hiding
// them hides all three and stops the timer.
TEST_F(Modes, AutoHideShowsTheModeButtonsUntilTheTimerTicks)
{
    modes.hideModeButtons();
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(w.hideTimer);

    modes.showModeButtons();
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(w.hideTimer);
    EXPECT_TRUE(c.Command1Visible);

    modes.hideModeButtons();
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(w.hideTimer);
}

// While frameless, only the third mode button is shown.
TEST_F(Modes, AutoHideShowsOnlyStripExtrasWhileFrameless)
{
    modes.toggleStripExtras();
    modes.showModeButtons();
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(w.hideTimer);
}

// In full screen, showing the mode buttons does nothing and does not start the timer.
TEST_F(Modes, AutoHideDoesNothingInFullScreen)
{
    modes.enterFullScreen();
    const int starts = w.hideTimerStarts;
    modes.showModeButtons();
    EXPECT_EQ(c.lumoButtons_H7Visible, (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(c.Command1Visible);
    EXPECT_EQ(w.hideTimerStarts, starts);
}

}  // namespace
}  // namespace vistrelo::window::test
