// The player where no window can show OpenGL content (the offscreen platform the window
// tests use): no picture, but streams still open, play and end, and nothing crashes.
#include "playback/player.h"
#include "stream_server.h"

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

TEST(HeadlessPlayerAlone, WorksWithoutLoadMovie)
{
    Player player;
    player.SetVariable("l", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    EXPECT_EQ(player.streamsRequested(), 1);
    EXPECT_TRUE(eventually([&] { return player.noticeShown(); }));
}

}  // namespace
}  // namespace vistrelo::test
