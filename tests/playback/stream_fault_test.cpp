// Streams that misbehave without closing, one row each, against real libmpv drawing in a real
// window on an X server, fed by a server of ours on 127.0.0.1 that misbehaves on request.
//
// Whatever the fault, the player area may only: go on showing a picture that moves; say
// "Reconnecting…" and then show the picture again; or say "Channel unavailable.". It must
// never keep a frame standing without a word for longer than the stall limit, and the
// window must never stop answering. A monitor samples the player every 50 ms to check it.
//
// Each row is a process of its own (see CMakeLists.txt), so that the rows run side by side.
#include "playback/player.h"
#include "playback/stall_watch.h"
#include "support/fault_stream_server.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <cmath>

namespace vistrelo::test {
namespace {

namespace pb = vistrelo::playback;
using namespace std::chrono_literals;

const QString kReconnecting = QStringLiteral("Reconnecting\u2026");
const QString kUnavailable = QStringLiteral("Channel unavailable.");
constexpr qint64 kLimitMs = pb::StallWatch::kLimit.count();
// What a loaded machine may add to the limit before the notice shows: the monitor's own
// sampling and a late timer.
constexpr qint64 kLimitSlackMs = 1500;
// A generous deadline for a stream to start or come back, on a loaded machine.
constexpr int kPlayTimeout = 30000;

// What the player area showed, sampled every 50 ms on the window's own thread.
class Monitor {
public:
    explicit Monitor(Player& player) : player_(player)
    {
        clock_.start();
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { sample(); });
        timer_.start();
    }

    QString notice() const
    {
        auto* label = player_.findChild<QLabel*>();
        return label && !label->isHidden() ? label->text() : QString();
    }

    // The longest time a frame stood without a word while the sound stood too, from the
    // first frame shown on (the stream opening is the core's network time-out's to judge).
    qint64 longestSilentFreezeMs() const { return longestSilentFreeze_; }
    // The longest time between two new frames, from the first frame on; and the same
    // between two moves of the playback position.
    qint64 longestFrameGapMs() const { return longestFrameGap_; }
    qint64 longestPositionGapMs() const { return longestPositionGap_; }
    // The longest time the window's thread did not get to the monitor (which asks for it
    // twenty times a second).
    qint64 longestUiGapMs() const { return longestUiGap_; }
    // Milliseconds since the monitor started when `text` was first shown, or -1.
    qint64 firstShown(const QString& text) const
    {
        const auto found = shown_.find(text);
        return found == shown_.end() ? -1 : found->second;
    }
    bool everShown(const QString& text) const { return firstShown(text) >= 0; }
    // How long the playback position had stood when `text` was first shown, or -1.
    qint64 stoodBefore(const QString& text) const
    {
        const auto found = stood_.find(text);
        return found == stood_.end() ? -1 : found->second;
    }
    bool anyNotice() const { return !shown_.empty(); }
    qint64 nowMs() const { return clock_.elapsed(); }
    // Frames drawn and sound played (seconds of it) since the monitor started.
    quint64 frames() const { return player_.framesRendered(); }
    double soundSeconds() const { return soundMoved_; }
    // Jumps of the playback position by more than ten minutes either way.
    int clockJumps() const { return clockJumps_; }

    // Restarts the records of gaps and notices, keeping the rest: what follows a fault's
    // preparation is what the row looks at.
    void forgetSoFar()
    {
        longestSilentFreeze_ = longestFrameGap_ = longestPositionGap_ = 0;
        shown_.clear();
        stood_.clear();
    }

    void print(const char* row) const
    {
        std::cout << row << ": longest frame gap " << longestFrameGap_ << " ms, position gap " << longestPositionGap_
                  << " ms, silent freeze " << longestSilentFreeze_ << " ms, window thread gap " << longestUiGap_
                  << " ms";
        for (const auto& [text, at] : shown_)
            std::cout << ", \"" << text.toStdString() << "\" at " << at << " ms";
        std::cout << std::endl;
    }

private:
    void sample()
    {
        const qint64 now = clock_.elapsed();
        if (lastSample_ >= 0)
            longestUiGap_ = std::max(longestUiGap_, now - lastSample_);
        lastSample_ = now;

        const quint64 frames = player_.framesRendered();
        // Empty while the core has no sound position.
        const QString soundText = player_.coreProperty("audio-pts");
        const double sound = soundText.isEmpty() ? -1 : soundText.toDouble();
        const QString positionText = player_.coreProperty("playback-time");
        const std::optional<double> position =
            positionText.isEmpty() ? std::nullopt : std::optional<double>(positionText.toDouble());
        const QString text = notice();
        if (!text.isEmpty() && !shown_.count(text)) {
            shown_[text] = now;
            stood_[text] = now - lastPosition_;
        }
        if (frames != frames_) {
            if (frames_ > 0)
                longestFrameGap_ = std::max(longestFrameGap_, now - lastFrame_);
            frames_ = frames;
            lastFrame_ = now;
        }
        if (position && position != position_) {
            if (lastPosition_ >= 0)
                longestPositionGap_ = std::max(longestPositionGap_, now - lastPosition_);
            // Ten minutes either way is the stream's clock jumping, not playback.
            if (position_ && std::abs(*position - *position_) > 600)
                ++clockJumps_;
            lastPosition_ = now;
        }
        position_ = position;
        if (sound != sound_) {
            // Jumps are the stream's clock, not sound played.
            if (sound_ >= 0 && sound > sound_ && sound < sound_ + 2)
                soundMoved_ += sound - sound_;
            if (sound >= 0)
                lastSound_ = now;
            sound_ = sound;
        }
        if (!text.isEmpty())
            lastWord_ = now;
        if (frames_ > 0)
            longestSilentFreeze_ = std::max(longestSilentFreeze_, now - std::max({lastFrame_, lastSound_, lastWord_}));
        if (qEnvironmentVariableIsSet("STREAM_FAULT_TRACE"))
            std::cout << now << " frames " << frames << " pos " << positionText.toStdString() << " sound " << sound << " notice '"
                      << text.toStdString() << "' cache " << player_.coreProperty("paused-for-cache").toStdString()
                      << " idle " << player_.coreProperty("core-idle").toStdString() << std::endl;
    }

    Player& player_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastSample_ = -1;
    quint64 frames_ = 0;
    qint64 lastFrame_ = 0;
    std::optional<double> position_;
    int clockJumps_ = 0;
    qint64 lastPosition_ = -1;
    double sound_ = -1;
    qint64 lastSound_ = 0;
    double soundMoved_ = 0;
    qint64 lastWord_ = 0;
    qint64 longestSilentFreeze_ = 0;
    qint64 longestFrameGap_ = 0;
    qint64 longestPositionGap_ = 0;
    qint64 longestUiGap_ = 0;
    std::map<QString, qint64> shown_;
    std::map<QString, qint64> stood_;
};

// Lets the window run for `ms`, as a viewer would watch.
void watch(int ms)
{
    QTest::qWait(ms);
}

// What a row's script works with.
struct FaultRun {
    Player& player;
    FaultStreamServer& server;
    Monitor& monitor;

    void play(const QString& address) { player.SetVariable(QStringLiteral("l"), address); }
    // The picture moves: the player plays, says nothing, and new frames come.
    bool pictureMoves(int timeout = kPlayTimeout)
    {
        quint64 before = 0;
        QElapsedTimer since;
        return waitUntil(
            [&] {
                if (!player.isPlaying() || !monitor.notice().isEmpty()) {
                    before = 0;
                    return false;
                }
                if (before == 0) {
                    before = monitor.frames();
                    since.start();
                    return false;
                }
                // Two seconds' worth at 25 frames a second would be 50; a loaded machine
                // may drop some.
                return since.elapsed() >= 1000 && monitor.frames() >= before + 10;
            },
            timeout);
    }
};

// The channel a row plays, made by ffmpeg in the test.
enum class Channel {
    Plain,       // 60 s in 1 s segments
    SixSecond,   // 120 s in 6 s segments, as many live HLS channels have them, the playlist
                 // naming only the newest: the player waits at the live edge for each
    ClockJumps,  // 12 s, then its clock 1 hour back for 8 s, then 1 hour forward again
};

struct Row {
    const char* name;
    Channel channel;
    std::function<void(FaultRun&)> script;
};

struct ChannelMade {
    QList<TsSegment> timeline;
    double preroll = 5;
    int playlistLength = 5;
};

ChannelMade makeChannel(Channel channel, const QString& folder)
{
    switch (channel) {
    case Channel::Plain:
        return {makeTsSegments(folder, 60, 1)};
    case Channel::SixSecond:
        return {makeTsSegments(folder, 120, 6), 20, 1};
    case Channel::ClockJumps: {
        // A server restart behind a proxy: the clock starts again an hour earlier, and later
        // the other way round.
        const QList<TsSegment> before = makeTsSegments(folder, 12, 1, 3600);
        const QList<TsSegment> back = makeTsSegments(folder, 8, 1, 12);
        const QList<TsSegment> forward = makeTsSegments(folder, 20, 1, 3620);
        if (before.isEmpty() || back.isEmpty() || forward.isEmpty())
            return {};
        return {before + back + forward, 2};
    }
    }
    return {};
}

// The allowed outcomes, whatever the row.
void expectNoSilentFreezeOrHang(const Monitor& monitor)
{
    EXPECT_LE(monitor.longestSilentFreezeMs(), kLimitMs + kLimitSlackMs)
        << "a frame stood without a word for longer than the stall limit";
    // Twenty times the monitor's interval: a window that stops answering stops for longer.
    EXPECT_LT(monitor.longestUiGapMs(), 1000) << "the window's thread did not answer";
}

// The fault is somewhere in the middle of what plays, and playback goes on over it
// without a word.
void expectPlaybackGoesOn(FaultRun& run)
{
    EXPECT_TRUE(run.pictureMoves());
    EXPECT_FALSE(run.monitor.anyNotice()) << run.monitor.notice().toStdString();
}

const Row kRows[] = {
    // Control: a healthy live channel with 6 s segments, played at the live edge, never
    // stalls, nor says a word. STREAM_FAULT_WATCH_SECONDS watches it longer, to measure.
    {"healthy_six_second_hls", Channel::SixSecond,
     [](FaultRun& run) {
         run.play(run.server.hlsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         const int seconds = qEnvironmentVariableIntValue("STREAM_FAULT_WATCH_SECONDS");
         watch(1000 * (seconds > 0 ? seconds : 30));
         EXPECT_TRUE(run.player.isPlaying());
         EXPECT_FALSE(run.monitor.anyNotice()) << run.monitor.notice().toStdString();
     }},
    // The server stops sending in the middle of a segment, the connection open, for longer
    // than the stall limit and the first try (it answers nothing, then it has to time out).
    {"stops_sending_mid_segment", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.tsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.stall(std::chrono::milliseconds(kLimitMs) + 8s);
         ASSERT_TRUE(waitUntil([&] { return run.monitor.everShown(kReconnecting); }, int(kLimitMs) + 15000));
         // Said once the picture had stood for the limit.
         EXPECT_LE(run.monitor.stoodBefore(kReconnecting), kLimitMs + kLimitSlackMs);
         EXPECT_GE(run.monitor.stoodBefore(kReconnecting), kLimitMs - 200);
         EXPECT_TRUE(run.pictureMoves(40000));
         EXPECT_FALSE(run.monitor.everShown(kUnavailable));
         EXPECT_GE(run.server.tsConnections(), 2);
     }},
    {"reset_mid_segment", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.tsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.resetMidSegment();
         ASSERT_TRUE(waitUntil([&] { return run.server.faultsDone() > 0; }, 5000));
         ASSERT_TRUE(waitUntil([&] { return run.server.tsConnections() >= 2; }, kPlayTimeout));
         EXPECT_TRUE(run.pictureMoves());
         EXPECT_FALSE(run.monitor.everShown(kUnavailable));
     }},
    {"segment_404", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.hlsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.failNextSegment(404);
         ASSERT_TRUE(waitUntil([&] { return run.server.faultsDone() > 0; }, 10000));
         watch(6000);
         expectPlaybackGoesOn(run);
     }},
    {"segment_500", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.hlsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.failNextSegment(500);
         ASSERT_TRUE(waitUntil([&] { return run.server.faultsDone() > 0; }, 10000));
         watch(6000);
         expectPlaybackGoesOn(run);
     }},
    {"truncated_segment", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.hlsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.truncateNextSegment();
         ASSERT_TRUE(waitUntil([&] { return run.server.faultsDone() > 0; }, 10000));
         watch(6000);
         expectPlaybackGoesOn(run);
     }},
    {"random_bytes_segment", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.hlsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.garbleNextSegment();
         ASSERT_TRUE(waitUntil([&] { return run.server.faultsDone() > 0; }, 10000));
         watch(6000);
         expectPlaybackGoesOn(run);
     }},
    {"corrupt_packets", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.tsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.corruptPackets(0.01);
         watch(12000);
         // Some 140 packets a second.
         EXPECT_GE(run.server.packetsCorrupted(), 10);
         EXPECT_TRUE(run.pictureMoves());
         EXPECT_FALSE(run.monitor.everShown(kUnavailable));
     }},
    // The picture continues within 2 s of each jump. Watched from the first frame: the
    // jumps air 10 and 18 s after the server starts.
    {"clock_jumps", Channel::ClockJumps,
     [](FaultRun& run) {
         run.play(run.server.tsAddress());
         ASSERT_TRUE(run.pictureMoves());
         ASSERT_TRUE(waitUntil([&] { return run.monitor.clockJumps() >= 2; }, 40000));
         EXPECT_TRUE(run.pictureMoves());
         EXPECT_LE(run.monitor.longestFrameGapMs(), 2000);
         EXPECT_FALSE(run.monitor.anyNotice()) << run.monitor.notice().toStdString();
     }},
    {"playlist_stops_advancing", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.hlsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.freezePlaylist(true);
         ASSERT_TRUE(waitUntil([&] { return run.monitor.everShown(kReconnecting); }, int(kLimitMs) + 20000));
         EXPECT_LE(run.monitor.stoodBefore(kReconnecting), kLimitMs + kLimitSlackMs);
         EXPECT_GE(run.monitor.stoodBefore(kReconnecting), kLimitMs - 200);
         // Opened again, the channel plays what the playlist still names, and stands again.
         watch(12000);
         run.server.freezePlaylist(false);
         EXPECT_TRUE(run.pictureMoves(40000));
         EXPECT_FALSE(run.monitor.everShown(kUnavailable));
     }},
    // The sound plays on alone, and the picture comes back with its packets.
    {"sound_only_for_20_s", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.tsAddress());
         ASSERT_TRUE(run.pictureMoves());
         run.monitor.forgetSoFar();
         run.server.dropPackets(kPicturePid);
         const double sound = run.monitor.soundSeconds();
         watch(20000);
         EXPECT_GE(run.monitor.soundSeconds() - sound, 15.0);
         run.server.dropPackets(0);
         EXPECT_TRUE(run.pictureMoves());
         EXPECT_FALSE(run.monitor.anyNotice()) << run.monitor.notice().toStdString();
     }},
    {"redirects_to_itself", Channel::Plain,
     [](FaultRun& run) {
         run.play(run.server.selfRedirectAddress());
         ASSERT_TRUE(waitUntil([&] { return run.monitor.notice() == kUnavailable; }, 15000));
         EXPECT_FALSE(run.player.isPlaying());
         EXPECT_GE(run.server.redirects(), 2);
         EXPECT_EQ(run.monitor.frames(), 0u);
     }},
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class StreamFault : public ::testing::TestWithParam<Row> {};

TEST_P(StreamFault, PictureResumesOrTheNoticeSaysWhy)
{
    const Row& row = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ChannelMade channel = makeChannel(row.channel, folder.path());
    ASSERT_FALSE(channel.timeline.isEmpty());
    FaultStreamServer server(channel.timeline, channel.preroll, channel.playlistLength);
    ASSERT_TRUE(server.running());

    QFile profile(folder.filePath("player.conf"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(qgetenv("PLAYER_TEST_PROFILE").replace("\\n", "\n") + "ao=null\n");
    profile.close();
    Player player;
    player.resize(320, 240);
    player.LoadMovie(0, profile.fileName());
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
    ASSERT_TRUE(player.canRender());

    Monitor monitor(player);
    FaultRun run{player, server, monitor};
    row.script(run);
    monitor.print(row.name);
    expectNoSilentFreezeOrHang(monitor);
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamFault, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrelo::test
