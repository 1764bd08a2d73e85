#include "form1_fixture.h"
#include "playback/player.h"
#include "shell/form4.h"
#include "support/http_test_server.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "update/form5.h"
#include "update/list_download.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace vistrelo::test {
namespace {

using Startup = Form1Fixture;

TEST_F(Startup, ListIsEmptyAndDisabledUntilTheUpdateRuns)
{
    form->Form_Load();
    EXPECT_EQ(enabledButtons(), QStringList({"0", "0", "0", "0", "0", "0", "0"}));
    for (auto* b : form->lumoButtons_H1) {
        EXPECT_TRUE(b->Caption().isEmpty());
        EXPECT_EQ(b->CaptionAlign(), 0);
    }
    EXPECT_EQ(form->Combo1->count(), 1);
    EXPECT_EQ(form->Combo1->currentText(), " All");
    ASSERT_NE(form->splash(), nullptr);
    EXPECT_FALSE(form->splash()->isVisible());
    EXPECT_EQ(form->splash()->Label2->text(), form->ver->text());
    EXPECT_EQ(form->ver->text(), "1.0");
    EXPECT_EQ(form->windowFields().original_Width, form->windowFields().w1);
    EXPECT_GT(form->windowFields().w1, 0);
}

TEST_F(Startup, UpdateWindowOpensOnceAboutASecondLater)
{
    // Counts the update window's openings: each one shows it.
    class ShowCounter : public QObject {
    public:
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            shows += event->type() == QEvent::Show;
            return false;
        }
    } counter;

    QElapsedTimer clock;
    clock.start();
    form->Form_Load();
    EXPECT_TRUE(form->Timer7->isActive()) << "armed by start-up's last step";
    form->show();
    EXPECT_EQ(form->updateWindow(), nullptr);
    WAIT_ASSERT_TRUE(form->updateWindow() != nullptr);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(form->updateWindow()->isVisible());
    EXPECT_FALSE(form->Timer7->isActive());

    form->updateWindow()->installEventFilter(&counter);
    form->updateWindow()->hide();
    // Nothing re-arms Timer7: two more of its intervals pass without another opening.
    EXPECT_FALSE(waitUntil([&] { return counter.shows > 0 || form->Timer7->isActive(); }, 2200));
    EXPECT_EQ(counter.shows, 0);
}

// A fresh machine: no saved list, and a list service that has not answered yet.
TEST_F(Startup, ClosingDuringTheFirstDownloadCancelsItWithoutAMessage)
{
    ScopedSettings settings;
    HttpTestServer server;
    server.on("/list.php", HttpReply::silent());
    settings.setListService(QString::fromLatin1(server.root() + "/"), QString::fromLatin1(HttpTestServer::refusedRoot()),
                            QStringLiteral("k"));
    form->Form_Load();
    form->show();
    WAIT_ASSERT_TRUE(form->updateWindow() != nullptr);
    form->updateWindow()->Timer1->stop();
    form->updateWindow()->Timer1_Timer();
    WAIT_ASSERT_TRUE(!server.requestsFor("/list.php").isEmpty());
    ASSERT_TRUE(form->updateWindow()->listDownload().isRunning());

    // (Without its animation file the update window has said so already.)
    const qsizetype shownBefore = messages.shown.size();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(form->close());
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(messages.shown.size(), shownBefore) << messages.shown.last().text.toStdString();
    EXPECT_FALSE(form->updateWindow()->listDownload().isRunning());
    EXPECT_FALSE(form->updateWindow()->Timer2->isActive());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("uninit.dll"))));
    // The cancelled download lists nothing later.
    EXPECT_FALSE(waitUntil([&] { return form->cntMaster != 0 || messages.shown.size() != shownBefore; }, 500));
}

// A first start: no saved list yet. With the user's own source set (or given on the
// command line, which sets it), that is expected, and the list arrives through the update
// window; only the list service's path falls back to the debug list and its message.
TEST_F(Startup, AFirstStartWithItsOwnSourceSetShowsNoDebugMessage)
{
    const QString debugMessage = QStringLiteral("Vistrelo is running in debug mode");
    const struct {
        const char* what;
        QByteArray playlist;  // empty: the list service
        bool served;
        int listed;
        bool debugList;
    } cases[] = {
        {"the list service, unreachable", "", false, 2, true},
        {"a playlist address, unreachable", HttpTestServer::refusedRoot() + "/mine.m3u", false, 0, false},
        {"a playlist file not there", "/nowhere/mine.m3u", false, 0, false},
        {"a playlist address", "mine.m3u", true, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkingFolder work;
        ScopedSettings settings;
        HttpTestServer server;
        server.on("/mine.m3u",
                  HttpReply::answer(200, "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1:9/a\n#EXTINF:-1,B\nhttp://127.0.0.1:9/b\n"
                                         "#EXTINF:-1,C\nhttp://127.0.0.1:9/c\n"));
        settings.setListService(QString::fromLatin1(HttpTestServer::refusedRoot() + "/"),
                                QString::fromLatin1(HttpTestServer::refusedRoot()), QStringLiteral("k"));
        if (!c.playlist.isEmpty())
            settings::write(settings::kPlaylist,
                            QString::fromLatin1(c.served ? server.root() + "/" + c.playlist : c.playlist));
        MessageRecorder shown;
        auto window = std::make_unique<Form1>();
        window->Form_Load();
        window->show();
        WAIT_ASSERT_TRUE_WITHIN(window->updateWindow() != nullptr && window->updateWindow()->Timer2->isActive(), 30000);
        EXPECT_EQ(window->cntMaster, c.listed);
        const auto debugShown = [&] {
            return std::any_of(shown.shown.begin(), shown.shown.end(),
                               [&](const Message& m) { return m.text.startsWith(debugMessage); });
        };
        EXPECT_EQ(debugShown(), c.debugList);
        EXPECT_EQ(window->lumoButtons_H1[0]->Caption() == "Test Channel 1", c.debugList);

        // Nor do "Apply country" and closing say anything of a list that is not there yet.
        const qsizetype before = shown.shown.size();
        emit window->lumoButtons_H8->Click();
        EXPECT_TRUE(window->close());
        if (!c.debugList) {
            EXPECT_EQ(shown.shown.size(), before) << shown.shown.last().text.toStdString();
        }
    }
}

// The player core is the slowest part of start-up: the window paints first.
TEST_F(Startup, ThePlayerCoreStartsOnceTheWindowHasPainted)
{
    form->Form_Load();
    EXPECT_TRUE(form->ShockwaveFlash1->coreProperty("mpv-version").isEmpty()) << "started before the window painted";
    form->show();
    WAIT_EXPECT_TRUE(!form->ShockwaveFlash1->coreProperty("mpv-version").isEmpty());
}

// The splash shows once; after the first list it is let go.
TEST_F(Startup, TheSplashIsReleasedOnceTheUpdateWindowHides)
{
    form->Form_Load();
    form->show();
    WAIT_ASSERT_TRUE(form->updateWindow() != nullptr);
    ASSERT_NE(form->splash(), nullptr);
    form->updateWindow()->hide();
    EXPECT_EQ(form->splash(), nullptr);
    // Closing afterwards ends as before.
    EXPECT_TRUE(form->close());
}

TEST_F(Startup, ClosingWhileTheSplashIsUpStartsNothing)
{
    form->showSplash();
    EXPECT_TRUE(form->close());
    form->Form_Load();
    EXPECT_FALSE(form->Timer7->isActive());
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
}

}  // namespace
}  // namespace vistrelo::test
