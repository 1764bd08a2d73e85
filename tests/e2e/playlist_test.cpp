// The real program with a playlist of 10,000 entries from a loopback server, arriving in
// each of the three ways: the setting, the command line, and the list service. The list
// fills, the first channel (which the server serves only with the entry's user agent)
// plays, and ending the program keeps every record.
#include "catalogue/m3u_playlist.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/program_files.h"
#include "support/stream_server.h"
#include "support/x_close.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

// Entries in the playlist: the first, with its user agent, plus the 9,999 that the loop in SetUp
// adds.
constexpr int kEntries = 10000;
// The stream answers only when the User-Agent header equals this whole value, so a value cut at
// its spaces, parentheses or comma leaves the stream unserved.
const QByteArray kAgent = "Vistrelo-E2E/1.0 (test; a,b)";

enum class Source { Setting, CommandLine, ListService };

class PlaylistProgram : public ::testing::TestWithParam<Source> {
protected:
    ScopedWorkingFolder work;
    HttpTestServer server;
    QProcess program;
    QByteArray playlist;
    QByteArray catalogue;  // what the playlist converts to

    void SetUp() override
    {
        // The clip is served only to requests whose User-Agent equals kAgent, which the playlist
        // asks for through its EXTVLCOPT line.
        const QString clip = work.file("clip.ts");
        ASSERT_TRUE(makeClip(clip, QStringLiteral("320x240"), 30));
        HttpReply stream = HttpReply::answer(200, readFile(clip), {{"Content-Type", "video/mp2t"}});
        stream.requiredHeader = {"User-Agent", kAgent};
        server.on("/stream/agent.ts", stream);

        // Starts with a UTF-8 byte order mark and uses CRLF line ends; only the first entry
        // carries tvg attributes and the agent option.
        playlist = "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"" + server.root() + "/guide.xml\"\r\n"
                   "#EXTINF:-1 tvg-id=\"first.fr\" tvg-country=\"FR\",First, with agent\r\n"
                   "#EXTVLCOPT:http-user-agent=" + kAgent + "\r\n" + server.root() + "/stream/agent.ts\r\n";
        // i / 1000 puts a thousand channels in each group: Channel 999 is in Group 0, Channel 1000
        // in Group 1 and Channel 9999 in Group 9.
        for (int i = 1; i < kEntries; ++i)
            playlist += "#EXTINF:-1 group-title=\"Group " + QByteArray::number(i / 1000) + "\",Channel "
                        + QByteArray::number(i) + "\r\nhttp://127.0.0.1:9/" + QByteArray::number(i) + ".m3u8\r\n";
        catalogue = catalogue::convertM3u(playlist).toUtf8();
        // Records are joined by '}', so 10,000 records give 9,999 of them.
        ASSERT_EQ(catalogue.count('}'), kEntries - 1);

        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), work.file("progress_bar.gif")));
        // An old one-record catalogue, so the wait in the test passes only once the program has
        // written the new list over it.
        ASSERT_TRUE(writeFile(work.file("uninit.dll"), "Old`http://127.0.0.1:9/old``\r\n"));

        QByteArray settings = "[ListService]\nSecondary=" + HttpTestServer::refusedRoot() + "\nKey=e2e\n";
        QStringList arguments;
        // Setting serves the playlist over HTTP and names it in Playlist, CommandLine writes it to
        // a file, and ListService lets list.php answer with the playlist itself.
        switch (GetParam()) {
        case Source::Setting:
            server.on("/mine.m3u8", HttpReply::answer(200, playlist));
            settings += "Primary=" + server.root() + "/\nPlaylist=" + server.root() + "/mine.m3u8\n";
            break;
        case Source::CommandLine:
            ASSERT_TRUE(writeFile(work.file("lists/mine.m3u"), playlist));
            settings += "Primary=" + server.root() + "/\n";
            arguments << QStringLiteral("lists/mine.m3u");  // relative to where it starts
            break;
        case Source::ListService:
            server.on("/list.php", HttpReply::answer(200, playlist));
            settings += "Primary=" + server.root() + "/\n";
            break;
        }
        ASSERT_TRUE(writeFile(work.file("config/Vistrelo/Vistrelo.conf"), settings));

        ASSERT_TRUE(startProgram(program, QStringLiteral(VISTRELO_BINARY), work.path(), arguments));
    }

    void TearDown() override { endProgram(program); }

    unsigned long mainWindow() { return findMainWindow(); }

    QString playlistSetting() const
    {
        QSettings settings(work.file("config/Vistrelo/Vistrelo.conf"), QSettings::IniFormat);
        return settings.value("ListService/Playlist").toString();
    }
};

TEST_P(PlaylistProgram, ListFillsTheAgentStreamPlaysAndEveryRecordSurvivesTheEnd)
{
    // Passes only when the catalogue file holds exactly the converted playlist followed by CRLF.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work.file("uninit.dll")) == catalogue + "\r\n"; }, 30000))
        << "the playlist never became the channel list";
    // The relative argument is stored as an absolute path, and a playlist given on the command
    // line means list.php is never requested.
    if (GetParam() == Source::CommandLine) {
        EXPECT_EQ(playlistSetting(), work.file("lists/mine.m3u"));
        EXPECT_TRUE(server.requestsFor("/list.php").isEmpty());
    }

    const unsigned long window = mainWindow();
    ASSERT_NE(window, 0u);
    const QString id = QString::number(window);
    // The first channel button, at the middle of its design rectangle (15 twips a pixel).
    const auto served = [&] {
        for (const HttpRequest& r : server.requestsFor("/stream/agent.ts")) {
            if (r.header("User-Agent") == kAgent)
                return true;
        }
        return false;
    };
    // The button may not take a click yet, so each round clicks again and waits up to 1.5 s, for
    // 30 s in all.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        run(QStringLiteral("xdotool"), {"mousemove", "--window", id, "662", "52", "click", "1"});
        return QTest::qWaitFor(served, 1500);
    }, 30000)) << "the first channel never reached its stream with its user agent";

    ASSERT_TRUE(requestClose(window));
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // All 10,000 records, in order.
    EXPECT_EQ(readFile(work.file("uninit.dll")), catalogue + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, PlaylistProgram,
                         ::testing::Values(Source::Setting, Source::CommandLine, Source::ListService),
                         [](const auto& info) {
                             switch (info.param) {
                             case Source::Setting: return "Setting";
                             case Source::CommandLine: return "CommandLine";
                             case Source::ListService: return "ListService";
                             }
                             // Never reached for the three values; it gives every path a return
                             // value.
                             return "";
                         });

TEST(CommandLine, HelpAndVersionAnswerWithoutAWindow)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY removed, both options must answer and exit 0 without reaching the X server.
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VISTRELO_BINARY), {"--version"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "vistrelo 1.0");
    p.start(QStringLiteral(VISTRELO_BINARY), {"--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("[PLAYLIST]"));
}

}  // namespace
}  // namespace vistrelo::test
