// Starts the real program against a list service on 127.0.0.1 and uses it through the X
// server: the list fills, a click plays the first channel and its picture moves on screen,
// ending the program writes the catalogue back.
#include "support/program_files.h"
#include "support/stream_server.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/wait.h"
#include "support/x_close.h"
#include "x_picture.h"

#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vistrelo::test {
namespace {

enum class Ending { CloseWindow, TerminateSignal };

class Program : public ::testing::TestWithParam<Ending> {
protected:
    ScopedWorkingFolder work;
    HttpTestServer server;
    QProcess program;
    QByteArray catalogue;

    void SetUp() override
    {
        const QString clip = work.file("clip.ts");
        ASSERT_TRUE(makeClip(clip, QStringLiteral("320x240"), 30));
        server.on("/stream/1.ts", HttpReply::answer(200, readFile(clip), {{"Content-Type", "video/mp2t"}}));
        // The second record is short: the written-back file shows all four fields.
        catalogue = "First;France`" + server.root() + "/stream/1.ts``}Second`" + server.root() + "/stream/2.ts";
        server.on("/list.php", HttpReply::answer(200, catalogue));

        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), work.file("progress_bar.gif")));
        ASSERT_TRUE(writeFile(work.file("uninit.dll"), "Old`http://127.0.0.1:9/old``\r\n"));
        ASSERT_TRUE(writeFile(work.file("config/Vistrelo/Vistrelo.conf"),
                              "[ListService]\nPrimary=" + server.root() + "/\nSecondary="
                                  + HttpTestServer::refusedRoot() + "\nKey=e2e\n"));

        ASSERT_TRUE(startProgram(program, QStringLiteral(VISTRELO_BINARY), work.path()));
    }

    void TearDown() override { endProgram(program); }

    unsigned long mainWindow() { return findMainWindow(); }
};

TEST_P(Program, ListFillsAClickPlaysAndEndingWritesTheCatalogueBack)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestsFor("/list.php").isEmpty(); }, 30000));
    EXPECT_EQ(server.requestsFor("/list.php").first().query, "key=e2e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work.file("uninit.dll")) == catalogue + "\r\n"; }, 20000));

    const unsigned long window = mainWindow();
    ASSERT_NE(window, 0u);
    // The first channel button, at the middle of its design rectangle (15 twips a pixel).
    const QString id = QString::number(window);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        run(QStringLiteral("xdotool"), {"mousemove", "--window", id, "662", "52", "click", "1"});
        return QTest::qWaitFor([&] { return !server.requestsFor("/stream/1.ts").isEmpty(); }, 1500);
    }, 30000)) << "clicking the first channel never reached its stream";
    EXPECT_TRUE(server.requestsFor("/stream/2.ts").isEmpty());

    // The program draws what it plays.
    EXPECT_TRUE(pictureKeepsMoving(window)) << "the picture did not change three times in a row after the click";

    if (GetParam() == Ending::CloseWindow)
        ASSERT_TRUE(requestClose(window));
    else
        program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readFile(work.file("uninit.dll")), catalogue + "``\r\n");
}

// A fresh machine (no saved list) and a list service that has not answered yet: closing
// the window ends the program within two seconds, with no message box in the way.
TEST(FreshMachine, ClosingDuringTheFirstDownloadEndsTheProgram)
{
    ScopedWorkingFolder work;
    HttpTestServer server;
    server.on("/list.php", HttpReply::silent());
    ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), work.file("progress_bar.gif")));
    ASSERT_TRUE(writeFile(work.file("config/Vistrelo/Vistrelo.conf"),
                          "[ListService]\nPrimary=" + server.root() + "/\nSecondary=" + HttpTestServer::refusedRoot()
                              + "\nKey=e2e\n"));
    QProcess program;
    ASSERT_TRUE(startProgram(program, QStringLiteral(VISTRELO_BINARY), work.path()));
    const auto cleanUp = qScopeGuard([&] { endProgram(program); });

    WAIT_ASSERT_TRUE_WITHIN(!server.requestsFor("/list.php").isEmpty(), 30000);
    QString id;
    WAIT_ASSERT_TRUE_WITHIN(
        !(id = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vistrelo$"}).section('\n', 0, 0))
             .isEmpty(),
        20000);
    QElapsedTimer clock;
    ASSERT_TRUE(requestClose(id.toULong()));
    clock.start();
    WAIT_EXPECT_TRUE_WITHIN(program.state() == QProcess::NotRunning, 2000);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(work.file("uninit.dll")));
}

INSTANTIATE_TEST_SUITE_P(Endings, Program, ::testing::Values(Ending::CloseWindow, Ending::TerminateSignal),
                         [](const auto& info) {
                             return info.param == Ending::CloseWindow ? "CloseWindow" : "TerminateSignal";
                         });

}  // namespace
}  // namespace vistrelo::test
