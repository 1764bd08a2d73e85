#include "playback/reconnection.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace pb = vistrelo::playback;
using std::chrono::milliseconds;

namespace {

// The waits the schedule hands out for a run of lost streams, nullopt meaning "give up".
std::vector<std::optional<milliseconds>> losses(pb::Reconnection& r, bool firstWasPlaying, int count)
{
    std::vector<std::optional<milliseconds>> waits;
    for (int i = 0; i < count; ++i)
        waits.push_back(r.lost(i == 0 ? firstWasPlaying : false));
    return waits;
}

const std::vector<std::optional<milliseconds>> kFullSchedule{milliseconds(1000), milliseconds(2000),
                                                             milliseconds(4000), milliseconds(8000), std::nullopt};

TEST(Reconnection, DropWhilePlayingWaitsOneTwoFourEightThenGivesUp)
{
    pb::Reconnection r;
    EXPECT_EQ(losses(r, true, 5), kFullSchedule);
    EXPECT_FALSE(r.active());
}

TEST(Reconnection, TracksTheTriesUnderWay)
{
    pb::Reconnection r;
    EXPECT_FALSE(r.active());
    r.lost(true);
    EXPECT_TRUE(r.active());
    EXPECT_EQ(r.tries(), 1);
    r.lost(false);
    EXPECT_EQ(r.tries(), 2);
}

TEST(Reconnection, ChannelThatNeverPlayedIsNotRetried)
{
    pb::Reconnection r;
    EXPECT_EQ(r.lost(false), std::nullopt);
    EXPECT_FALSE(r.active());
}

TEST(Reconnection, PlayingAgainStartsTheNextDropFromTheFirstWait)
{
    pb::Reconnection r;
    losses(r, true, 3);
    r.playing();
    EXPECT_FALSE(r.active());
    EXPECT_EQ(losses(r, true, 5), kFullSchedule);
}

TEST(Reconnection, SwitchCancelsTheTries)
{
    pb::Reconnection r;
    losses(r, true, 2);
    r.cancel();
    EXPECT_FALSE(r.active());
    EXPECT_EQ(r.tries(), 0);
    // The next channel failing to open is not a drop.
    EXPECT_EQ(r.lost(false), std::nullopt);
}

TEST(Reconnection, AfterGivingUpADropOfTheSameChannelStartsAfresh)
{
    pb::Reconnection r;
    losses(r, true, 5);
    EXPECT_EQ(losses(r, true, 5), kFullSchedule);
}

}  // namespace
