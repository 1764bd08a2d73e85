#include "playback/stall_watch.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace pb = vistrelo::playback;
using namespace std::chrono_literals;

namespace {

using Clock = pb::StallWatch::Clock;
using Position = pb::StallWatch::Position;

// What the player tells the watch, at a time in milliseconds after the start.
struct StallStep {
    enum Kind { Playing, Stopped, Moved } kind;
    int atMs = 0;
    Position which = Position::Playback;
    std::optional<double> seconds;
};

StallStep playingAt(int ms) { return {StallStep::Playing, ms, Position::Playback, std::nullopt}; }
StallStep stoppedAt(int ms) { return {StallStep::Stopped, ms, Position::Playback, std::nullopt}; }
StallStep playbackAt(int ms, std::optional<double> s) { return {StallStep::Moved, ms, Position::Playback, s}; }
StallStep soundAt(int ms, std::optional<double> s) { return {StallStep::Moved, ms, Position::Sound, s}; }

constexpr int kLimit = int(pb::StallWatch::kLimit.count());

struct StallCase {
    const char* name;
    std::vector<StallStep> steps;
    int askedAtMs;
    std::optional<int> remainingMs;  // nullopt: nothing watched
};

const StallCase kStallCases[] = {
    {"nothing_played", {playbackAt(0, 1.0)}, 10000, std::nullopt},
    {"playing_stands_for_the_limit", {playingAt(1000)}, 1000 + kLimit, 0},
    {"playing_just_under_the_limit", {playingAt(1000)}, 1000 + kLimit - 1, 1},
    {"each_move_starts_the_limit_again",
     {playingAt(0), playbackAt(40, 0.04), playbackAt(4000, 4.0), playbackAt(8000, 8.0)}, 9000, kLimit - 1000},
    // The core says the same position again: no new frame came.
    {"the_same_position_is_no_move", {playingAt(0), playbackAt(100, 2.0), playbackAt(3000, 2.0)}, 5100, 0},
    {"a_position_lost_is_no_move", {playingAt(0), playbackAt(100, 2.0), playbackAt(3000, std::nullopt)}, 5100, 0},
    {"a_position_gained_is_a_move",
     {playingAt(0), playbackAt(100, 2.0), playbackAt(3000, std::nullopt), playbackAt(4000, 2.0)}, 5100, kLimit - 1100},
    // The picture stands while the sound plays on: a channel on its sound alone for a while.
    {"sound_moving_keeps_it_alive",
     {playingAt(0), playbackAt(100, 2.0), soundAt(3000, 5.0), soundAt(6000, 8.0), soundAt(9000, 11.0)}, 10000,
     kLimit - 1000},
    // A clock that jumps back an hour is a move as much as one that goes forward.
    {"a_jump_back_is_a_move", {playingAt(0), playbackAt(100, 3600.0), playbackAt(4000, 1.0)}, 6000, kLimit - 2000},
    {"stopped_is_not_watched", {playingAt(0), stoppedAt(1000)}, 1000 + kLimit, std::nullopt},
    // Playing again after a drop starts afresh, whatever stood before.
    {"playing_again_starts_afresh", {playingAt(0), stoppedAt(kLimit), playingAt(kLimit + 3000)}, kLimit + 4000,
     kLimit - 1000},
    // What the stream left behind said before a stop does not count for the next one.
    {"positions_forgotten_on_stop",
     {playingAt(0), playbackAt(100, 2.0), stoppedAt(200), playingAt(1000), playbackAt(3000, 2.0)}, 1000 + kLimit,
     kLimit - 3000},
};

class StallWatchCase : public ::testing::TestWithParam<StallCase> {};

TEST_P(StallWatchCase, TellsWhenAChannelStoodStillForTheLimit)
{
    const StallCase& c = GetParam();
    const Clock::time_point start = Clock::now();
    pb::StallWatch watch;
    for (const StallStep& step : c.steps) {
        const Clock::time_point at = start + std::chrono::milliseconds(step.atMs);
        switch (step.kind) {
        case StallStep::Playing:
            watch.playing(at);
            break;
        case StallStep::Stopped:
            watch.stopped();
            break;
        case StallStep::Moved:
            watch.position(step.which, step.seconds, at);
            break;
        }
    }
    const Clock::time_point asked = start + std::chrono::milliseconds(c.askedAtMs);
    const std::optional<std::chrono::milliseconds> left = watch.remaining(asked);
    ASSERT_EQ(left.has_value(), c.remainingMs.has_value());
    if (left) {
        EXPECT_EQ(left->count(), *c.remainingMs);
    }
    EXPECT_EQ(watch.stalled(asked), c.remainingMs && *c.remainingMs <= 0);
    EXPECT_EQ(watch.watching(), c.remainingMs.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, StallWatchCase, ::testing::ValuesIn(kStallCases),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
