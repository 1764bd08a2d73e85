// The player where no window can show OpenGL content (the offscreen platform the window
// tests use): no picture, but streams still open, play and end, and nothing crashes.
#include "playback/player.h"
#include "stream_server.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vistrelo::test {
namespace {

bool eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

class HeadlessPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PLAYER_TEST_PROFILE adds lines, e.g. 'terminal=yes\nmsg-level=all=v' for the core's log.
        QFile profile(folder.filePath("player.conf"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(qgetenv("PLAYER_TEST_PROFILE").replace("\\n", "\n") + "ao=null\n");
        profile.close();
        player = new Player(&window);
        player->LoadMovie(0, profile.fileName());
        window.resize(400, 300);
        player->resize(320, 240);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QTemporaryDir folder;
    QWidget window;
    Player* player = nullptr;
};

TEST_F(HeadlessPlayer, PlaysWithoutAPictureAndShowsTheNotice)
{
    StreamServer server(1);
    ASSERT_TRUE(server.running());
    EXPECT_FALSE(player->canRender());

    player->SetVariable("l", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    ASSERT_TRUE(eventually([&] { return player->noticeShown(); }));

    player->SetVariable("l", server.tsAddress(1));
    ASSERT_TRUE(eventually([&] { return player->isPlaying(); }));
    EXPECT_FALSE(player->noticeShown());
    ASSERT_TRUE(eventually([&] { return player->playbackTime() > 0.5; }));
    EXPECT_EQ(player->framesRendered(), 0u);
    EXPECT_EQ(player->pictureSize(), QSize(320, 240));

    // Goes away in the middle of a live stream without hanging.
    delete player;
    player = nullptr;
}

TEST_F(HeadlessPlayer, MissingProfileMeansDefaultsAndOtherVariablesAreIgnored)
{
    player->LoadMovie(0, folder.filePath("absent.conf"));
    player->SetVariable("x", "http://127.0.0.1/");
    player->SetVariable("L", "http://127.0.0.1/");
    EXPECT_EQ(player->streamsRequested(), 0);
    EXPECT_FALSE(player->noticeShown());
}

// A remote playlist names its segments itself, and the core's demuxer opens them without
// asking us. One that names a local file must not get it played, not even under a profile
// that widens the demuxer's protocols; one that names segments on its server still plays.
struct NestedCase {
    const char* name;
    const char* profile;
    const char* segment;  // CLIP: a clip that exists only on this machine
    bool plays;
};

const NestedCase kNestedCases[] = {
    {"SegmentOnTheServer", "", "clip.ts", true},
    {"SegmentOnTheServerUnderAWideProfile", "demuxer-lavf-o=protocol_whitelist=[file,http,https,tcp,tls,crypto]\n",
     "clip.ts", true},
    {"LocalFileSegment", "", "file://CLIP", false},
    {"LocalFileSegmentUnderAWideProfile",
     "demuxer-lavf-o=protocol_whitelist=[file,http,https,tcp,tls,crypto]\n", "file://CLIP", false},
};

void PrintTo(const NestedCase& c, std::ostream* os)
{
    *os << c.name;
}

class NestedResource : public ::testing::TestWithParam<NestedCase> {
protected:
    static void SetUpTestSuite()
    {
        server = new StreamServer(1);
        local = new QTemporaryDir;
        clipMade = makeClip(local->filePath("clip.ts"), "160x120", 3)
                   && QFile::copy(local->filePath("clip.ts"), server->root() + "/clip.ts");
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete local;
        local = nullptr;
    }

    static inline StreamServer* server = nullptr;
    static inline QTemporaryDir* local = nullptr;
    static inline bool clipMade = false;
};

TEST_P(NestedResource, OnlyNetworkSegmentsPlay)
{
    const NestedCase& c = GetParam();
    ASSERT_TRUE(server->running());
    ASSERT_TRUE(clipMade);

    const QString name = QStringLiteral("%1.m3u8").arg(c.name);
    QFile playlist(server->root() + "/" + name);
    ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
    playlist.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:3.0,\n"
                   + QByteArray(c.segment).replace("CLIP", QFile::encodeName(local->filePath("clip.ts")))
                   + "\n#EXT-X-ENDLIST\n");
    playlist.close();

    QTemporaryDir folder;
    QFile profile(folder.filePath("player.conf"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(QByteArray("ao=null\n") + c.profile);
    profile.close();
    Player player;
    player.LoadMovie(0, profile.fileName());
    QSignalSpy started(&player, &Player::playbackStarted);

    player.SetVariable("l", server->fileAddress(name));
    EXPECT_EQ(player.streamsRequested(), 1);
    if (c.plays) {
        ASSERT_TRUE(eventually([&] { return player.isPlaying() && player.playbackTime() > 0.5; }));
        EXPECT_FALSE(player.noticeShown());
    } else {
        ASSERT_TRUE(eventually([&] { return player.noticeShown() || started.count() > 0; }));
        EXPECT_EQ(started.count(), 0);
        EXPECT_TRUE(player.noticeShown());
        EXPECT_LT(player.playbackTime(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Playlists, NestedResource, ::testing::ValuesIn(kNestedCases),
                         [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

TEST(HeadlessPlayerAlone, WorksWithoutLoadMovie)
{
    Player player;
    player.SetVariable("l", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    EXPECT_EQ(player.streamsRequested(), 1);
    EXPECT_TRUE(eventually([&] { return player.noticeShown(); }));
}

}  // namespace
}  // namespace vistrelo::test
