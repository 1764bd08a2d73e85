/*
 * Unit tests for three pure helpers: wheelTarget, mouseKeys and windowFlagsFor. From the cases
 * below, wheelTarget moves seven rows per notch whatever the size of the rotation. A rotation of
 * zero or below counts as down, and any positive rotation as up. Going down the target is the
 * smaller of value+7 and cnt-7, and going up it is the larger of value-7 and 0. mouseKeys folds Qt
 * buttons and modifiers into one integer of flags, and windowFlagsFor maps a FrameStyle to Qt
 * window flags.
 */
#include "window/frame_style.h"
#include "window/wheel.h"

#include <gtest/gtest.h>
#include <vector>

namespace vistrelo::window {
namespace {

// Trace: 0→7→14→21, then min(28, 30-7)=23 on the fourth notch, and 23 again on the fifth because
// the last page is already reached.
TEST(WheelTarget, PagesThirtyChannelsDownSevenAtATimeAndStopsAtTheLastPage)
{
    // One notch towards the user after another, from the top of 30 channels.
    std::vector<int> rows;
    int v = 0;
    for (int notch = 0; notch < 5; ++notch) {
        v = wheelTarget(v, 30, -120);
        rows.push_back(v);
    }
    EXPECT_EQ(rows, (std::vector<int>{7, 14, 21, 23, 23}));
}

// The short and empty list cases show that cnt-7 is not clamped at zero: 3-7 gives -4 and 0-7
// gives -7. ExactlyOnePage gives 7-7=0.
TEST(WheelTarget, Table)
{
    const struct {
        const char* name;
        int value, cnt, rotation, expected;
    } cases[] = {
        {"UpFromRow3GoesToTheTop", 3, 30, 120, 0},
        {"UpFromRow14", 14, 30, 120, 7},
        {"UpAtTheTopStays", 0, 30, 120, 0},
        {"DistanceZeroScrollsDown", 0, 30, 0, 7},
        {"OneRowPerNotchIsNotAsked", 0, 30, -1, 7},
        {"ABigTurnIsStillOnePage", 0, 30, -960, 7},
        {"ABigTurnUpIsStillOnePage", 21, 30, 960, 14},
        // Too short a list: a target below zero, which the scroll bar refuses.
        {"ShortListDown", 0, 3, -120, -4},
        {"EmptyListDown", 0, 0, -120, -7},
        {"ExactlyOnePage", 0, 7, -120, 0},
    };
    // The name is streamed into the failure message, so a failing row can be identified within the
    // loop.
    for (const auto& tc : cases)
        EXPECT_EQ(wheelTarget(tc.value, tc.cnt, tc.rotation), tc.expected) << tc.name;
}

// From these expectations, left is 0x1 and right 0x2, and middle with Shift and Control together
// make 0x1c. Back, forward and Alt together must add up to 0x60.
TEST(MouseKeys, MapsButtonsAndModifiersToTheWheelFlags)
{
    EXPECT_EQ(mouseKeys({}, {}), 0);
    EXPECT_EQ(mouseKeys(Qt::LeftButton | Qt::RightButton, {}), 0x3);
    EXPECT_EQ(mouseKeys(Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier), 0x1c);
    EXPECT_EQ(mouseKeys(Qt::BackButton | Qt::ForwardButton, Qt::AltModifier), 0x60);
}

// A default FrameStyle gives exactly Qt::Window. The first switch on its own keeps a title without
// a maximize button. The second switch on its own gives a border without a title through
// CustomizeWindowHint. With both off the window is frameless.
TEST(FrameStyle, MapsTheTwoFrameSwitchesAndTopmostToWindowFlags)
{
    const Qt::WindowFlags plain = windowFlagsFor({});
    EXPECT_EQ(plain, Qt::Window);

    const Qt::WindowFlags none = windowFlagsFor({false, false, false});
    EXPECT_TRUE(none.testFlag(Qt::FramelessWindowHint));

    const Qt::WindowFlags captionOnly = windowFlagsFor({true, false, false});
    EXPECT_TRUE(captionOnly.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(captionOnly.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(captionOnly.testFlag(Qt::FramelessWindowHint));

    const Qt::WindowFlags borderOnly = windowFlagsFor({false, true, false});
    EXPECT_TRUE(borderOnly.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(borderOnly.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(borderOnly.testFlag(Qt::FramelessWindowHint));

    // topMost must only OR WindowStaysOnTopHint onto whatever the frame switches give. This is
    // checked on both the plain style and the frameless style.
    for (const FrameStyle style : {FrameStyle{}, FrameStyle{false, false, false}}) {
        FrameStyle top = style;
        top.topMost = true;
        EXPECT_EQ(windowFlagsFor(top), windowFlagsFor(style) | Qt::WindowStaysOnTopHint);
    }
}

}  // namespace
}  // namespace vistrelo::window
