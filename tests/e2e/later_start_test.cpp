// Starting the program while it runs, as a terminal or a file manager's "Open with" does:
// the later start hands its playlist to the program running and ends without a window.
#include "catalogue/m3u_playlist.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/program_files.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

QByteArray namedPlaylist(const QByteArray& prefix)
{
    QByteArray playlist = "#EXTM3U\r\n";
    for (int i = 1; i <= 3; ++i)
        playlist += "#EXTINF:-1," + prefix + ' ' + QByteArray::number(i) + "\r\nhttp://127.0.0.1:9/" + prefix + '/'
                    + QByteArray::number(i) + ".ts\r\n";
    return playlist;
}

class LaterStart : public ::testing::Test {
protected:
    ScopedWorkingFolder work;
    HttpTestServer server;
    QProcess first;

    void SetUp() override
    {
        const QByteArray service = "Service`http://127.0.0.1:9/service``";
        server.on("/list.php", HttpReply::answer(200, service));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), work.file("progress_bar.gif")));
        ASSERT_TRUE(writeFile(work.file("uninit.dll"), "Old`http://127.0.0.1:9/old``\r\n"));
        ASSERT_TRUE(writeFile(work.file("config/Vistrelo/Vistrelo.conf"),
                              "[ListService]\nPrimary=" + server.root() + "/\nSecondary="
                                  + HttpTestServer::refusedRoot() + "\nKey=e2e\n"));
        ASSERT_TRUE(startProgram(first, QStringLiteral(VISTRELO_BINARY), work.path()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work.file("uninit.dll")) == service + "\r\n"; }, 30000))
            << "the first program never loaded the list";
    }

    void TearDown() override { endProgram(first); }

    // Starts the program again in the same session; its exit code, or -1 when it did not end.
    int startAgain(const QStringList& arguments)
    {
        QProcess later;
        if (!startProgram(later, QStringLiteral(VISTRELO_BINARY), work.path(), arguments))
            return -1;
        const bool ended = later.waitForFinished(30000);
        endProgram(later);
        return ended && later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
    }

    QString playlistSetting() const
    {
        QSettings settings(work.file("config/Vistrelo/Vistrelo.conf"), QSettings::IniFormat);
        return settings.value("ListService/Playlist").toString();
    }

    static int visibleMainWindows()
    {
        const QString ids = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vistrelo$"});
        return ids.isEmpty() ? 0 : int(ids.split(u'\n').size());
    }
};

TEST_F(LaterStart, HandsItsPlaylistToTheProgramRunningAndEnds)
{
    ASSERT_NE(findMainWindow(), 0u);
    const struct {
        const char* what;
        QString file;
        QString argument;
    } starts[] = {
        // A path relative to where the later start runs.
        {"a terminal", work.file("lists/mine.m3u"), QStringLiteral("lists/mine.m3u")},
        // A file manager's %u.
        {"Open with", work.file("lists/other one.m3u8"),
         QUrl::fromLocalFile(work.file("lists/other one.m3u8")).toString(QUrl::FullyEncoded)},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        const QByteArray playlist = namedPlaylist(QFileInfo(start.file).baseName().toUtf8());
        ASSERT_TRUE(writeFile(start.file, playlist));
        EXPECT_EQ(startAgain({start.argument}), 0);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return readFile(work.file("uninit.dll")) == catalogue::convertM3u(playlist).toUtf8() + "\r\n"; },
            30000))
            << "the program running never opened the playlist";
        EXPECT_EQ(playlistSetting(), start.file);
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_EQ(visibleMainWindows(), 1);
    }

    // Without a playlist it only brings the window forward.
    EXPECT_EQ(startAgain({}), 0);
    EXPECT_EQ(playlistSetting(), starts[1].file);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(visibleMainWindows(), 1);
}

// The first program gone (killed, so it removed nothing), the next start is the first again.
TEST_F(LaterStart, AfterTheProgramWasKilledTheNextStartRunsItself)
{
    ASSERT_NE(findMainWindow(), 0u);
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(startProgram(first, QStringLiteral(VISTRELO_BINARY), work.path()));
    // Its window: the killed program's went with it, and a later start makes none.
    EXPECT_NE(findMainWindow(), 0u);
    EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
}  // namespace vistrelo::test
