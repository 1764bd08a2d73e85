/*
 * Checks ChannelWatch, which follows the player core's events for the channel last requested and
 * reports whether that channel is unavailable or playing. Each table case replays a list of Steps
 * (refusals, requests, starts, restarts and ends) through the matching calls, then checks the last
 * ended() result, unavailable() and playing(). Entry numbers tie starts and ends to a request.
 * Playlist entries hand on through Expanded ends, bounded by pb::kMaxPlaylistNesting. Two further
 * tests check that stalled() reports a stall once and that later ends of the stalled entry do not
 * count again.
 */
#include "playback/channel_watch.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace pb = vistrelo::playback;

namespace {

// One event of the player core, or one request of ours.
struct Step {
    // kind has no default, so each helper below names it. The other fields fall back to entry 0,
    // Stopped and not recording when a helper leaves them out.
    enum Kind { Refused, Requested, Started, Restarted, Ended } kind;
    qint64 entry = 0;
    pb::StreamEnd how = pb::StreamEnd::Stopped;
    bool recording = false;
};

// Shorthands that keep the case table readable. Only ended() sets how and recording.
Step refused() { return {Step::Refused}; }
Step requested(qint64 e) { return {Step::Requested, e}; }
Step started(qint64 e) { return {Step::Started, e}; }
Step restarted() { return {Step::Restarted}; }
Step ended(qint64 e, pb::StreamEnd how, bool recording = false) { return {Step::Ended, e, how, recording}; }

// Short names for the ends the core can report. Stopped and Expanded are the two the test below
// treats as not losing the channel.
constexpr auto Failed = pb::StreamEnd::Failed;
constexpr auto Finished = pb::StreamEnd::Finished;
constexpr auto Stopped = pb::StreamEnd::Stopped;
constexpr auto Expanded = pb::StreamEnd::Expanded;

// A channel whose playlist names a playlist, `levels` deep; the stream at the bottom plays.
std::vector<Step> nestedPlaylists(int levels)
{
    // For levels 2 this gives requested(1), started(1), ended(1, Expanded), started(2), ended(2,
    // Expanded), started(3), restarted(): seven steps, with the third entry playing.
    std::vector<Step> steps{requested(1)};
    for (qint64 entry = 1; entry <= levels; ++entry) {
        steps.push_back(started(entry));
        steps.push_back(ended(entry, Expanded));
    }
    steps.push_back(started(levels + 1));
    steps.push_back(restarted());
    return steps;
}

// One that leads on without end (it names itself): what the core reports up to the end
// that is one too many.
std::vector<Step> endlessPlaylist()
{
    // nestedPlaylists(N+1) then loses its last two steps, started(N+2) and restarted(). The list
    // therefore ends on the (N+1)th Expanded end, one expansion more than the limit allows.
    std::vector<Step> steps = nestedPlaylists(pb::kMaxPlaylistNesting + 1);
    steps.resize(steps.size() - 2);
    return steps;
}

// unavailable and playing are the states expected after the last step has been replayed.
struct WatchCase {
    const char* name;
    std::vector<Step> steps;
    bool unavailable;
    bool playing;
};

// Cases mix requests with late events from channels already left. Those must not touch the state
// of the channel asked for now.
const WatchCase kWatchCases[] = {
    {"nothing_asked", {}, false, false},
    {"opening", {requested(1), started(1)}, false, false},
    {"plays", {requested(1), started(1), restarted()}, false, true},
    {"cannot_open", {requested(1), started(1), ended(1, Failed)}, true, false},
    {"refused", {refused()}, true, false},
    {"dies_while_playing", {requested(1), started(1), restarted(), ended(1, Failed)}, true, false},
    {"live_stream_ends", {requested(1), started(1), restarted(), ended(1, Finished)}, true, false},
    {"recording_plays_to_its_end", {requested(1), started(1), restarted(), ended(1, Finished, true)}, false, false},
    {"ends_before_playing_anything", {requested(1), started(1), ended(1, Finished, true)}, true, false},
    {"notice_stays_while_next_opens", {refused(), requested(1), started(1)}, true, false},
    {"notice_goes_when_next_plays", {requested(1), started(1), ended(1, Failed), requested(2), started(2), restarted()},
     false, true},
    {"replaced_stream_stops_quietly", {requested(1), started(1), restarted(), requested(2), ended(1, Stopped),
                                       started(2), restarted()},
     false, true},
    {"late_failure_of_left_channel_ignored", {requested(1), started(1), requested(2), ended(1, Failed), started(2)},
     false, false},
    {"late_restart_of_left_channel_ignored", {requested(1), started(1), requested(2), restarted()}, false, false},
    {"channel_skipped_before_it_started", {requested(1), requested(2), started(2), restarted()}, false, true},
    {"playlist_hands_on_to_its_entries", {requested(1), started(1), ended(1, Expanded), started(2), restarted()}, false,
     true},
    {"playlists_nested_as_deep_as_allowed", nestedPlaylists(pb::kMaxPlaylistNesting), false, true},
    {"playlist_that_leads_on_without_end", endlessPlaylist(), true, false},
    {"next_channel_starts_its_own_count",
     [] {
         // Two full allowed chains in a row. The second one's entries are shifted by 100 so they
         // differ from the first's, and its requested(101) must start the nesting count afresh for
         // the case to end playing.
         std::vector<Step> steps = nestedPlaylists(pb::kMaxPlaylistNesting);
         const std::vector<Step> next = nestedPlaylists(pb::kMaxPlaylistNesting);
         for (Step s : next) {
             s.entry += 100;
             steps.push_back(s);
         }
         return steps;
     }(),
     false, true},
    {"events_after_refusal_ignored", {requested(1), started(1), refused(), restarted(), ended(1, Stopped)}, true,
     false},
};

class ChannelWatchCase : public ::testing::TestWithParam<WatchCase> {};

TEST_P(ChannelWatchCase, FollowsTheChannelAskedFor)
{
    pb::ChannelWatch watch;
    bool lastEndLost = false;
    for (const Step& s : GetParam().steps) {
        // Reset on every step, so only an ended() that is the very last step can leave this true.
        lastEndLost = false;
        switch (s.kind) {
        case Step::Refused: watch.refused(); break;
        case Step::Requested: watch.requested(s.entry); break;
        case Step::Started: watch.started(s.entry); break;
        case Step::Restarted: watch.playbackRestarted(); break;
        case Step::Ended: lastEndLost = watch.ended(s.entry, s.how, s.recording); break;
        }
    }
    // An end that leaves the channel unavailable, unless it was only stopped, lost it.
    const std::vector<Step>& steps = GetParam().steps;
    // endedLast holds when the last step is a Failed or Finished end.
    const bool endedLast = !steps.empty() && steps.back().kind == Step::Ended && steps.back().how != Stopped
                           && steps.back().how != Expanded;
    // nestedTooDeep covers the endless playlist: a final Expanded end in a case that expects the
    // channel unavailable.
    const bool nestedTooDeep = !steps.empty() && steps.back().kind == Step::Ended && steps.back().how == Expanded
                               && GetParam().unavailable;
    // For example, live_stream_ends (Finished, unavailable) expects true.
    // recording_plays_to_its_end (Finished, still available) expects false, and a case whose last
    // step is started() expects false.
    EXPECT_EQ(lastEndLost, (endedLast && GetParam().unavailable) || nestedTooDeep);
    EXPECT_EQ(watch.unavailable(), GetParam().unavailable);
    EXPECT_EQ(watch.playing(), GetParam().playing);
}

// A channel that stands still while playing is dropped by the player, which stops it: the
// core's word of that entry's end is not a second loss that would use up a try.
TEST(ChannelWatchStall, LosesThePlayingChannelAndIgnoresWhatItsEntrySaysLater)
{
    pb::ChannelWatch watch;
    watch.requested(1);
    watch.started(1);
    // Opening is the core's network time-out's to judge.
    EXPECT_FALSE(watch.stalled());
    EXPECT_FALSE(watch.unavailable());

    watch.playbackRestarted();
    // A stall is only judged once playback has begun, that is after playbackRestarted().
    EXPECT_TRUE(watch.stalled());
    EXPECT_TRUE(watch.unavailable());
    EXPECT_FALSE(watch.playing());
    // The stall is reported once. A second query right after finds nothing new.
    EXPECT_FALSE(watch.stalled());

    // Each kind of end for the stalled entry returns false, so none of them counts as another
    // loss.
    for (const pb::StreamEnd how : {Stopped, Failed, Finished})
        EXPECT_FALSE(watch.ended(1, how, false));
    watch.playbackRestarted();
    EXPECT_FALSE(watch.playing());
    EXPECT_TRUE(watch.unavailable());

    // The try opens it again.
    watch.requested(2);
    watch.started(2);
    watch.playbackRestarted();
    EXPECT_TRUE(watch.playing());
    EXPECT_FALSE(watch.unavailable());
}

// Entry 2 is a playlist's child. Its stall silences only entry 2's later end, while entry 3 from a
// fresh request still has its failure counted as a loss.
TEST(ChannelWatchStall, OfAPlaylistEntryIgnoresThatEntryOnly)
{
    pb::ChannelWatch watch;
    watch.requested(1);
    watch.started(1);
    watch.ended(1, Expanded, false);
    watch.started(2);
    watch.playbackRestarted();
    EXPECT_TRUE(watch.stalled());
    EXPECT_FALSE(watch.ended(2, Failed, false));
    watch.requested(3);
    watch.started(3);
    EXPECT_TRUE(watch.ended(3, Failed, false));
    EXPECT_TRUE(watch.unavailable());
}

// Each instance is named after its case, so a failure shows which case broke.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelWatchCase, ::testing::ValuesIn(kWatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
