// The player where no window can show OpenGL content (the offscreen platform the window
// tests use): no picture, but streams still open, play and end, and nothing crashes.
#include "playback/channel_watch.h"
#include "playback/player.h"
#include "support/http_test_server.h"
#include "support/stream_server.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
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

// A core started from a profile, then one started without: nothing of the first profile is
// left, the core's defaults and our own tuning are in force.
TEST_F(HeadlessPlayer, MissingProfileMeansDefaults)
{
    QFile profile(folder.filePath("tuned.conf"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("ao=null\nvolume=20\nnetwork-timeout=3\ncache-secs=7\n");
    profile.close();
    player->LoadMovie(0, profile.fileName());
    ASSERT_EQ(player->coreProperty("volume"), "20.000000");
    ASSERT_EQ(player->coreProperty("network-timeout"), "3.000000");

    player->LoadMovie(0, folder.filePath("absent.conf"));
    EXPECT_EQ(player->coreProperty("ao"), "");
    EXPECT_EQ(player->coreProperty("volume"), "100.000000");
    EXPECT_EQ(player->coreProperty("cache-secs"), "3600000.000000");
    EXPECT_EQ(player->coreProperty("network-timeout"), "10.000000");
    EXPECT_EQ(player->coreProperty("demuxer-lavf-analyzeduration"), "1.000000");
    EXPECT_EQ(player->coreProperty("load-scripts"), "no");
    EXPECT_EQ(player->streamsRequested(), 0);
    EXPECT_FALSE(player->noticeShown());
}

// A playlist that names itself, with an address that grows each time: the core would fetch
// it again and again, as fast as the server answers, until the user switched.
TEST_F(HeadlessPlayer, APlaylistThatNamesItselfEndsUnavailable)
{
    HttpTestServer lists;
    lists.on("/self.m3u", HttpReply::answer(200, "#EXTM3U\n#EXTINF:-1,Again\nself.m3u?again\n",
                                            {{"Content-Type", "audio/x-mpegurl"}}));
    QSignalSpy started(player, &Player::playbackStarted);
    player->SetVariable("l", QString::fromLatin1(lists.root() + "/self.m3u"));
    ASSERT_TRUE(eventually([&] { return player->noticeShown(); }));
    EXPECT_GE(lists.requestsFor("/self.m3u").size(), 2) << "the playlist was followed into itself";
    // The core may have begun the next fetch as the stop was sent; none follows it.
    const qsizetype bound = playback::kMaxPlaylistNesting + 2;
    EXPECT_FALSE(waitUntil([&] { return lists.requestsFor("/self.m3u").size() > bound; }, 2000))
        << lists.requestsFor("/self.m3u").size() << " fetches";
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(player->noticeShown());
}

TEST_F(HeadlessPlayer, OtherVariablesAreIgnored)
{
    player->SetVariable("x", "http://127.0.0.1/");
    player->SetVariable("L", "http://127.0.0.1/");
    EXPECT_EQ(player->streamsRequested(), 0);
    EXPECT_FALSE(player->noticeShown());
    EXPECT_EQ(player->streamPath(), "");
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

// Collects the warnings given while it lives.
class WarningRecorder {
public:
    WarningRecorder()
    {
        current = this;
        previous_ = qInstallMessageHandler(&WarningRecorder::handle);
    }
    ~WarningRecorder()
    {
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    bool anyContains(const QString& text) const
    {
        return std::any_of(warnings.begin(), warnings.end(), [&](const QString& w) { return w.contains(text); });
    }

    QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && current)
            current->warnings.append(message);
        if (current && current->previous_)
            current->previous_(type, context, message);
    }
    static inline WarningRecorder* current = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// Profile lines against a running core. DIR stands for a fresh folder holding a script
// (touch.lua) that would leave "ran-script" there, and a profile (more.conf) that would open
// an IPC socket "socket-included". Refused lines leave their option as the core has it
// without them and leave nothing behind in DIR; allowed lines take effect.
struct ProfileCase {
    const char* name;
    const char* lines;
    const char* property;    // read back from the running core
    const char* expected;    // its value afterwards
    const char* leftBehind;  // a file in DIR that must not exist afterwards, or nullptr
    const char* warnedAbout; // a text the warning must hold, or nullptr for no warning
};

const ProfileCase kProfileCases[] = {
    {"Scripts", "scripts=DIR/touch.lua", "scripts", "", "ran-script", "\"scripts\""},
    {"Script", "script=DIR/touch.lua", "scripts", "", "ran-script", "\"script\""},
    {"Include", "include=DIR/more.conf", "input-ipc-server", "", "socket-included", "\"include\""},
    {"ConditionalProfile",
     "[p]\nprofile-cond=os.execute('touch DIR/ran-condition') or true\nload-unsafe-playlists=yes",
     "load-unsafe-playlists", "no", "ran-condition", "[p]"},
    {"IpcServer", "input-ipc-server=DIR/socket", "input-ipc-server", "", "socket", "\"input-ipc-server\""},
    {"StreamRecord", "stream-record=DIR/record.ts", "stream-record", "", "record.ts", "\"stream-record\""},
    {"ExternalFiles", "external-files=DIR/local.ts", "track-list/count", "2", nullptr, "\"external-files\""},
    {"FileWritingAudioOutput", "ao=pcm:file=DIR/sound.wav", "ao", "null", "sound.wav", "\"ao\""},
    {"LogFile", "log-file=DIR/core.log", "log-file", "", "core.log", "\"log-file\""},
    {"VideoFilterOpeningAFile", "vf=lavfi=[movie=DIR/local.ts]", "vf", "", nullptr, "\"vf\""},
    {"LoadScripts", "load-scripts=yes", "load-scripts", "no", nullptr, "\"load-scripts\""},
    {"StatisticsPage", "load-stats-overlay=yes", "load-stats-overlay", "no", nullptr, "\"load-stats-overlay\""},
    {"Console", "load-osd-console=yes", "load-osd-console", "no", nullptr, "\"load-osd-console\""},
    {"AutoProfiles", "load-auto-profiles=yes", "load-auto-profiles", "no", nullptr, "\"load-auto-profiles\""},
    {"Unknown", "no-such-option=1", "load-scripts", "no", nullptr, "\"no-such-option\""},
    {"CacheSeconds", "cache-secs=7", "cache-secs", "7.000000", nullptr, nullptr},
    {"Volume", "volume=55", "volume", "55.000000", nullptr, nullptr},
    {"AllowedOptionWithABadValue", "network-timeout=soon", "network-timeout", "10.000000", nullptr,
     "\"network-timeout\""},
};

void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileLines : public ::testing::TestWithParam<ProfileCase> {
protected:
    static void SetUpTestSuite()
    {
        server = new StreamServer(1);
        clipMade = makeClip(server->root() + "/clip.ts", "160x120", 30);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static inline StreamServer* server = nullptr;
    static inline bool clipMade = false;
};

TEST_P(ProfileLines, OnlyAllowedLinesTakeEffect)
{
    const ProfileCase& c = GetParam();
    ASSERT_TRUE(server->running());
    ASSERT_TRUE(clipMade);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path());
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(text).replace("DIR", path));
    };
    write("touch.lua", "io.open('DIR/ran-script', 'w'):close()\n");
    write("more.conf", "input-ipc-server=DIR/socket-included\n");
    ASSERT_TRUE(QFile::copy(server->root() + "/clip.ts", dir.filePath("local.ts")));
    write("player.conf", QByteArray("ao=null\n") + c.lines + "\n");

    WarningRecorder recorder;
    Player player;
    player.LoadMovie(0, dir.filePath("player.conf"));
    player.SetVariable("l", server->fileAddress("clip.ts"));
    ASSERT_TRUE(eventually([&] { return player.isPlaying() && player.playbackTime() > 0.5; }));

    EXPECT_EQ(player.coreProperty(c.property), QString::fromUtf8(c.expected));
    if (c.leftBehind) {
        EXPECT_FALSE(QFile::exists(dir.filePath(c.leftBehind))) << c.leftBehind;
    }
    const std::string warnings = recorder.warnings.join(u'\n').toStdString();
    if (c.warnedAbout) {
        EXPECT_TRUE(recorder.anyContains(QString::fromUtf8(c.warnedAbout))) << warnings;
    } else {
        EXPECT_FALSE(recorder.anyContains(QStringLiteral("player.conf"))) << warnings;
    }
    // The safety settings hold whatever the profile said.
    EXPECT_EQ(player.coreProperty("load-scripts"), "no");
    EXPECT_EQ(player.coreProperty("load-unsafe-playlists"), "no");
    EXPECT_EQ(player.coreProperty("tls-verify"), "yes");
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileLines, ::testing::ValuesIn(kProfileCases),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST(HeadlessPlayerAlone, WorksWithoutLoadMovie)
{
    Player player;
    player.SetVariable("l", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    EXPECT_EQ(player.streamsRequested(), 1);
    EXPECT_TRUE(eventually([&] { return player.noticeShown(); }));
}

}  // namespace
}  // namespace vistrelo::test
