// The player against real libmpv, drawing through OpenGL on a real X server, fed by the
// stream server on 127.0.0.1.
#include "playback/player.h"
#include "stream_server.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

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

TEST_F(PlayerTest, LiveChannelThatGoesOffAirShowsTheNotice)
{
    play(server->tsAddress(1) + "?seconds=3");
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());
    ASSERT_TRUE(eventually([&] { return player->noticeShown(); }));
    EXPECT_FALSE(player->isPlaying());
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

}  // namespace
}  // namespace vistrelo::test
