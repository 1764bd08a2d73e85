// The player against real libmpv, drawing through OpenGL on a real X server, fed by the
// stream server on 127.0.0.1.
#include "playback/player.h"
#include "support/stream_server.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/resource.h>

namespace vistrelo::test {
namespace {

constexpr int kStartTimeout = 20000;

// Waits for `condition` while processing events, with the deadline a stream needs to start.
template <typename Condition>
bool eventually(Condition condition, int timeout = kStartTimeout)
{
    return waitUntil(condition, timeout);
}

class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new StreamServer;
        clipsMade = makeClip(server->root() + "/large.ts", "320x240", 30)
                    && makeClip(server->root() + "/small.ts", "160x120", 30)
                    && makeClip(server->root() + "/short.ts", "160x120", 1.5);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server->running());
        ASSERT_TRUE(clipsMade);
        // PLAYER_TEST_PROFILE adds lines, e.g. 'terminal=yes\nmsg-level=all=v' for the core's log.
        player = makePlayer(qgetenv("PLAYER_TEST_PROFILE").replace("\\n", "\n") + "ao=null\n");
    }

    std::unique_ptr<Player> makePlayer(const QByteArray& profile)
    {
        QFile file(folder.filePath("player.conf"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(profile);
        file.close();
        auto made = std::make_unique<Player>();
        made->resize(320, 240);
        made->LoadMovie(0, file.fileName());
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }

    void play(const QString& address) { player->SetVariable(QStringLiteral("l"), address); }

    QImage picture() const { return player->picture(); }

    QString noticeText() const
    {
        auto* label = player->findChild<QLabel*>();
        return label && !label->isHidden() ? label->text() : QString();
    }

    static inline StreamServer* server = nullptr;
    static inline bool clipsMade = false;
    QTemporaryDir folder;
    std::unique_ptr<Player> player;
};

TEST_F(PlayerTest, DrawsAPictureThatAdvances)
{
    ASSERT_TRUE(player->canRender());
    play(server->fileAddress("large.ts"));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());

    ASSERT_TRUE(eventually([&] { return player->framesRendered() > 0 && player->playbackTime() > 0.2; }));
    const QImage first = picture();
    const quint64 firstFrames = player->framesRendered();
    const double firstTime = player->playbackTime();
    ASSERT_TRUE(eventually([&] { return player->playbackTime() > firstTime + 1.0; }));
    const QImage later = picture();

    EXPECT_GT(player->framesRendered(), firstFrames + 10);
    ASSERT_FALSE(first.isNull());
    EXPECT_NE(first, later);
    // The test picture is colourful; a surface left black or cleared would not be.
    const QRgb middle = later.pixel(later.width() / 4, later.height() / 4);
    EXPECT_GT(qRed(middle) + qGreen(middle) + qBlue(middle), 60);
}

// Qt may replace a native window (a widget moved to another window does so). The render
// context goes before the old window, and the new window draws the same channel, opened again.
TEST_F(PlayerTest, ANewNativeWindowForThePictureDrawsTheChannelAgain)
{
    play(server->fileAddress("large.ts"));
    ASSERT_TRUE(eventually([&] { return player->isPlaying() && player->framesRendered() > 0; }));
    QWindow* surface = nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->inherits("VideoSurface"))
            surface = window;
    }
    ASSERT_NE(surface, nullptr);
    const int requested = player->streamsRequested();

    surface->destroy();
    EXPECT_FALSE(player->canRender());
    EXPECT_TRUE(picture().isNull());

    surface->create();
    surface->setVisible(true);
    EXPECT_TRUE(player->canRender());
    EXPECT_EQ(player->streamsRequested(), requested + 1);
    const quint64 frames = player->framesRendered();
    ASSERT_TRUE(eventually([&] { return player->isPlaying() && player->framesRendered() > frames + 10; }));
    EXPECT_EQ(player->streamPath(), server->fileAddress("large.ts"));
    EXPECT_FALSE(picture().isNull());
}

// A picture off screen (a minimised window) must not hold the core's video output back:
// playback goes on at its pace, no frame dropped as late, and the picture is current as soon
// as it shows again.
TEST_F(PlayerTest, APictureOffScreenKeepsPlaybackOnTime)
{
    play(server->fileAddress("large.ts"));
    ASSERT_TRUE(eventually([&] { return player->framesRendered() > 0 && player->playbackTime() > 0.2; }));
    player->hide();
    const int dropped = player->coreProperty("frame-drop-count").toInt();
    const double hiddenAt = player->playbackTime();
    ASSERT_TRUE(eventually([&] { return player->playbackTime() > hiddenAt + 2.0; }));
    // 50 frames went by; an output that waited on each one would drop most of them.
    EXPECT_LE(player->coreProperty("frame-drop-count").toInt() - dropped, 5);

    const QImage before = picture();
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    const quint64 frames = player->framesRendered();
    ASSERT_TRUE(eventually([&] { return player->framesRendered() > frames + 5; }));
    EXPECT_NE(picture(), before);
}

TEST_F(PlayerTest, SwitchingReplacesALiveStreamAtOnce)
{
    play(server->tsAddress(1));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_EQ(player->streamPath(), server->tsAddress(1));

    // The first channel never ends, so the second can only play if it replaced it.
    QSignalSpy started(player.get(), &Player::playbackStarted);
    play(server->hlsAddress(2));
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_EQ(player->streamPath(), server->hlsAddress(2));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(player->streamsRequested(), 2);
}

TEST_F(PlayerTest, ReportsEachNewPictureSize)
{
    QSignalSpy commands(player.get(), &Player::FSCommand);
    play(server->fileAddress("large.ts"));
    ASSERT_TRUE(eventually([&] { return commands.count() == 1; })) << commands.count();
    EXPECT_EQ(commands[0][0].toString(), "resize");
    EXPECT_EQ(commands[0][1].toString(), "320x240");
    EXPECT_EQ(player->pictureSize(), QSize(320, 240));

    play(server->fileAddress("small.ts"));
    ASSERT_TRUE(eventually([&] { return commands.count() == 2; })) << commands.count();
    EXPECT_EQ(commands[1][1].toString(), "160x120");
}

// Addresses that would open local files or the core's own protocols, or are not addresses.
class RefusedAddress : public PlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedAddress, NeverReachesTheCoreAndShowsTheNotice)
{
    const QString clip = QDir(server->root()).filePath("large.ts");
    QString address = QString::fromUtf8(GetParam());
    address.replace("CLIP", clip);

    play(address);
    EXPECT_EQ(player->streamsRequested(), 0);
    EXPECT_TRUE(player->streamPath().isEmpty());
    EXPECT_EQ(noticeText(), "Channel unavailable.");

    // The core still plays what it is allowed to.
    play(server->fileAddress("small.ts"));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_EQ(player->streamsRequested(), 1);
    EXPECT_FALSE(player->noticeShown());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAddress,
                         ::testing::Values("CLIP", "file://CLIP", "FILE://CLIP", "edl://CLIP", "av://lavfi:testsrc",
                                           "lavfi://testsrc", "memory://hello", "http:CLIP", "HTTP:CLIP", "",
                                           "   ", "; run rm -rf /", "http://127.0.0.1/a\nfile://CLIP",
                                           "ytdl://something", "fd://0", "appending://CLIP"));

TEST_F(PlayerTest, ARefusedAddressStopsTheChannelLeftBehind)
{
    play(server->tsAddress(1));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));

    play(QStringLiteral("file:///dev/zero"));
    EXPECT_EQ(player->streamsRequested(), 1);
    EXPECT_TRUE(player->noticeShown());
    ASSERT_TRUE(eventually([&] { return player->streamPath().isEmpty(); }, 5000));
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(PlayerTest, UnreachableChannelShowsTheNoticeUntilAnotherPlays)
{
    play(QStringLiteral("http://127.0.0.1:%1/channel.ts").arg(closedPort()));
    EXPECT_EQ(player->streamsRequested(), 1);
    ASSERT_TRUE(eventually([&] { return noticeText() == QString("Channel unavailable."); })) << noticeText().toStdString();

    // It stays while the next channel opens, and goes once that one plays.
    play(server->tsAddress(2));
    EXPECT_TRUE(player->noticeShown());
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());
}

// The server ends the stream after 3 s, as a channel's encoder restarting would, and serves
// it again when asked.
TEST_F(PlayerTest, LiveChannelThatEndsIsOpenedAgain)
{
    play(server->tsAddress(1) + "?seconds=3");
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());
    ASSERT_TRUE(eventually([&] { return !player->isPlaying(); }));
    EXPECT_TRUE(player->reconnecting());
    EXPECT_EQ(noticeText(), "Reconnecting\u2026");

    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());
    EXPECT_FALSE(player->reconnecting());
    EXPECT_EQ(player->streamsRequested(), 2);
    EXPECT_EQ(player->streamPath(), server->tsAddress(1) + "?seconds=3");
}

// A live channel whose server goes down in the middle of playing and comes back.
TEST_F(PlayerTest, PictureComesBackAfterTheServerRestarts)
{
    StreamServer own(1);
    ASSERT_TRUE(own.running());
    const QString address = own.tsAddress(1);
    play(address);
    ASSERT_TRUE(eventually([&] { return player->isPlaying() && player->framesRendered() > 10; }));

    own.stop();
    ASSERT_TRUE(eventually([&] { return noticeText() == QString("Reconnecting\u2026"); }))
        << noticeText().toStdString();
    EXPECT_FALSE(player->isPlaying());

    ASSERT_TRUE(own.restart());
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }, 30000));
    EXPECT_FALSE(player->noticeShown());
    EXPECT_FALSE(player->reconnecting());
    EXPECT_EQ(player->streamPath(), address);
    const quint64 frames = player->framesRendered();
    ASSERT_TRUE(eventually([&] { return player->framesRendered() > frames + 10; }));
    EXPECT_GT(player->playbackTime(), 0);
}

// Tries after 1, 2, 4 and 8 s, then gives up.
TEST_F(PlayerTest, ServerThatStaysDownMakesTheChannelUnavailable)
{
    StreamServer own(1);
    ASSERT_TRUE(own.running());
    play(own.tsAddress(1));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));

    own.stop();
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    ASSERT_TRUE(eventually([&] { return player->reconnecting(); }));
    EXPECT_EQ(noticeText(), "Reconnecting\u2026");
    ASSERT_TRUE(eventually([&] { return !player->reconnecting(); }, 60000));
    EXPECT_EQ(noticeText(), "Channel unavailable.");
    // The waits alone add up to 15 s; the first stream plus four tries.
    EXPECT_GE(sinceDrop.elapsed(), 15000);
    EXPECT_EQ(player->streamsRequested(), 5);
}

TEST_F(PlayerTest, SwitchingCancelsReconnecting)
{
    StreamServer own(1);
    ASSERT_TRUE(own.running());
    play(own.tsAddress(1));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    own.stop();
    ASSERT_TRUE(eventually([&] { return player->reconnecting(); }));

    play(server->tsAddress(2));
    EXPECT_FALSE(player->reconnecting());
    EXPECT_NE(noticeText(), "Reconnecting\u2026");
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_EQ(player->streamPath(), server->tsAddress(2));
    EXPECT_EQ(player->streamsRequested(), 2);
}

TEST_F(PlayerTest, RecordingThatPlaysToItsEndIsNotUnavailable)
{
    play(server->fileAddress("short.ts"));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    ASSERT_TRUE(eventually([&] { return !player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());
}

TEST_F(PlayerTest, MissingFileOnTheServerShowsTheNotice)
{
    play(server->fileAddress("absent.ts"));
    ASSERT_TRUE(eventually([&] { return player->noticeShown(); }));
}

TEST_F(PlayerTest, ProfileTunesPlaybackButCannotLiftTheSafetySettings)
{
    // A certificate nobody vouches for.
    QProcess openssl;
    openssl.setWorkingDirectory(folder.path());
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                              "cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    const quint16 port = closedPort();
    QProcess tls;
    tls.setWorkingDirectory(server->root());
    tls.start("openssl", {"s_server", "-quiet", "-WWW", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                          folder.filePath("cert.pem"), "-key", folder.filePath("key.pem")});
    ASSERT_TRUE(tls.waitForStarted());
    const QString address = QStringLiteral("https://127.0.0.1:%1/small.ts").arg(port);

    // The server works for a client that does not check certificates.
    QDeadlineTimer deadline(10000);
    bool served = false;
    while (!served && !deadline.hasExpired()) {
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-tls_verify", "0", "-show_entries", "stream=width", "-of", "csv",
                                address});
        served = probe.waitForFinished(10000) && probe.exitCode() == 0;
        if (!served)
            QTest::qWait(100);
    }
    ASSERT_TRUE(served);

    player = makePlayer("ao=null\nvideo-aspect-override=2\ntls-verify=no\nvo=gpu\n");
    play(server->fileAddress("large.ts"));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_EQ(player->pictureSize(), QSize(480, 240));
    // Still drawn here rather than in a window of the core's own.
    ASSERT_TRUE(eventually([&] { return player->framesRendered() > 0; }));

    QSignalSpy started(player.get(), &Player::playbackStarted);
    play(address);
    ASSERT_TRUE(eventually([&] { return player->noticeShown(); }));
    EXPECT_EQ(started.count(), 0);
    tls.kill();
    tls.waitForFinished();
}

// Two frames of a plain picture that declares `size`: small on disk, huge once decoded.
bool makeOversizedClip(const QString& path, const QString& size)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("color=c=gray:size=%1:rate=5").arg(size), "-frames:v", "2", "-c:v", "libx264",
                  "-preset", "ultrafast", "-x264-params", "threads=1", "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(180000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

qint64 peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Just over the largest picture allowed (8192 x 8192 pixels): refused by the decoder
// instead of being decoded into hundreds of megabytes a frame.
TEST_F(PlayerTest, PictureOverTheSizeLimitIsRefused)
{
    ASSERT_TRUE(makeOversizedClip(server->root() + "/oversized.ts", "8208x8208"));
    QSignalSpy started(player.get(), &Player::playbackStarted);
    play(server->fileAddress("oversized.ts"));
    // The refusal is named on the picture first, as the decoder reports it; the end of the
    // stream follows.
    ASSERT_TRUE(eventually([&] { return noticeText() == "Channel unavailable." || started.count() > 0; }, 60000))
        << noticeText().toStdString();
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(player->framesRendered(), 0u);
    EXPECT_TRUE(player->pictureSize().isEmpty());

    // The peak of this whole test process so far, the refused stream's probing included.
    const qint64 peak = peakResidentBytes();
    std::cout << "peak resident memory: " << peak / (1024 * 1024) << " MiB" << std::endl;
    RecordProperty("peak_resident_mib", static_cast<int>(peak / (1024 * 1024)));
    EXPECT_LT(peak, qint64(1) << 30);

    // A picture of a sane size still plays afterwards.
    play(server->fileAddress("small.ts"));
    ASSERT_TRUE(eventually([&] { return player->isPlaying() && player->framesRendered() > 0; }));
    EXPECT_FALSE(player->noticeShown());
}

}  // namespace
}  // namespace vistrelo::test
