// The main window under a real window manager (openbox, through with_openbox.sh), where the
// window manager's late answers matter: the maximized window and the strip button, full
// screen and back, and the real program's start and end.
#include "support/program_files.h"
#include "shell/form1_fixture.h"
#include "support/x_close.h"
#include "playback/player.h"
#include "shell/form4.h"
#include "support/http_test_server.h"
#include "support/twips.h"
#include "support/wait.h"
#include "update/form5.h"
#include "window/top_level_window.h"
#include "support/x11_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <iostream>

namespace vistrelo::window::test {
using ::vistrelo::test::endProgram;
using ::vistrelo::test::startProgram;
using ::vistrelo::test::waitUntil;
namespace {

class UnderWindowManager : public vistrelo::test::Form1Fixture {
protected:
    QRect start;

    void SetUp() override
    {
        const QString wm = expectedWindowManager();
        ASSERT_FALSE(wm.isEmpty()) << "run through tests/window/with_openbox.sh";
        ASSERT_TRUE(windowManagerRunning()) << "the window manager " << wm.toStdString() << " is not running";
    }

    // The main window as the program starts it, framed by the window manager.
    void startWindow()
    {
        form->Form_Load();
        form->Timer7->stop();
        form->Timer3->stop();
        form->move(40, 30);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        WAIT_ASSERT_TRUE(!form->windowHandle()->frameMargins().isNull());
        WAIT_ASSERT_EQ(form->topLevel().frameMargins(), form->windowHandle()->frameMargins());
        start = form->geometry();
    }

    int px(float twips) const { return twipsToPixels(twips, twipsPerPixel(form.get())); }
    // The size the X server has, which is what the user sees.
    QSize onScreen() const { return xWindowSize(form->winId()); }
};

// ---- One table: what the user sees where the window manager answers late. ----

struct WmCase {
    const char* name;
    std::function<void(UnderWindowManager&)> run;
};

class WmTable : public UnderWindowManager, public ::testing::WithParamInterface<WmCase> {
public:
    using UnderWindowManager::form;
    using UnderWindowManager::onScreen;
    using UnderWindowManager::px;
    using UnderWindowManager::start;
    using UnderWindowManager::startWindow;
    vistrelo::test::ScopedWorkingFolder& workFolder() { return folder; }
};

void maximize(UnderWindowManager& t)
{
    auto& self = static_cast<WmTable&>(t);
    self.startWindow();
    self.form->showMaximized();
    WAIT_ASSERT_TRUE(self.form->isMaximized() && self.form->width() > self.start.width()
                     && self.onScreen() == self.form->size());
}

// Clicks the strip button `clicks` times on a maximized window and checks the player
// against the client width.
void stripButtonWhileMaximized(UnderWindowManager& t, int clicks)
{
    auto& self = static_cast<WmTable&>(t);
    maximize(self);
    if (::testing::Test::HasFatalFailure())
        return;
    const QSize maximized = self.form->size();
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(self.form->Command1, Qt::LeftButton);
    const bool compact = clicks % 2 == 1;
    EXPECT_EQ(self.form->windowFields().compactView, compact);
    const int expected = compact ? maximized.width() : maximized.width() - self.px(4545);
    WAIT_EXPECT_EQ(self.form->ShockwaveFlash1->width(), expected);
    EXPECT_TRUE(self.form->isMaximized());
    EXPECT_EQ(self.form->size(), maximized);
    WAIT_EXPECT_EQ(self.onScreen(), maximized);
    // The catalogue column ends where the design puts it from the right edge, or lies
    // past the edge.
    const int columnEnd = self.form->VScroll1->geometry().right() + 1;
    if (compact)
        EXPECT_GT(self.form->VScroll1->x(), maximized.width());
    else
        EXPECT_EQ(columnEnd, maximized.width() - self.px(12000 - 11775));
}

// Ten rounds of full screen and Esc; each time the window comes back at its place and
// size, on the X server as in Qt, with the controls laid out for that size.
void fullScreenAndEscTenTimes(UnderWindowManager& t, bool onTop)
{
    auto& self = static_cast<WmTable&>(t);
    self.startWindow();
    if (onTop) {
        emit self.form->lumoButtons_H7[1]->Click();
        ASSERT_TRUE(self.form->windowFields().onTop);
        WAIT_ASSERT_EQ(self.form->width(), self.start.width() - self.px(4545));
        WAIT_ASSERT_EQ(self.onScreen(), self.form->size());
    }
    const QRect before = self.form->geometry();
    const QRect player = self.form->ShockwaveFlash1->geometry();
    const QRect screen = self.form->screen()->geometry();
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        emit self.form->lumoButtons_H7[0]->Click();
        WAIT_ASSERT_EQ(self.form->geometry(), screen);
        WAIT_ASSERT_EQ(self.onScreen(), screen.size());
        self.form->escaped();
        self.form->escaped();  // the key-up call of the same press
        WAIT_ASSERT_EQ(self.form->geometry(), before);
        WAIT_ASSERT_EQ(self.onScreen(), before.size());
        WAIT_ASSERT_EQ(self.form->ShockwaveFlash1->geometry(), player);
        EXPECT_EQ(self.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    }
}

// The real program: the time from the close request to the end of the process, after the
// catalogue was written back.
void closeToProcessEnd(UnderWindowManager& t)
{
    auto& self = static_cast<WmTable&>(t);
    vistrelo::test::ScopedWorkingFolder& work = self.workFolder();
    vistrelo::test::HttpTestServer server;
    const QByteArray catalogue = "One`http://127.0.0.1:9/1``}Two`http://127.0.0.1:9/2``";
    server.on("/list.php", vistrelo::test::HttpReply::answer(200, catalogue));
    QDir().mkpath(work.file(QStringLiteral("config/Vistrelo")));
    QFile settings(work.file(QStringLiteral("config/Vistrelo/Vistrelo.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[ListService]\nPrimary=" + server.root() + "/\nSecondary="
                   + vistrelo::test::HttpTestServer::refusedRoot() + "\nKey=k\n");
    settings.close();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"),
                            work.file(QStringLiteral("progress_bar.gif"))));

    QProcess program;
    ASSERT_TRUE(startProgram(program, QStringLiteral(VISTRELO_BINARY), work.path()));
    const auto cleanUp = qScopeGuard([&] { endProgram(program); });

    QFile file(work.file(QStringLiteral("uninit.dll")));
    WAIT_ASSERT_TRUE_WITHIN(QFile::exists(file.fileName()), 20000);
    unsigned long window = 0;
    WAIT_ASSERT_TRUE_WITHIN(([&] {
                                QProcess search;
                                search.start(QStringLiteral("xdotool"),
                                             {"search", "--onlyvisible", "--name", "^Vistrelo$"});
                                search.waitForFinished(5000);
                                window = QString::fromLatin1(search.readAllStandardOutput()).section('\n', 0, 0).toULong();
                                return window != 0;
                            }()),
                            20000);
    // The list is in (the update window says so once it listed it).
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.readAll(), catalogue + "\r\n");
    file.close();
    const QDateTime listed = QFileInfo(file.fileName()).lastModified();

    QElapsedTimer clock;
    ASSERT_TRUE(vistrelo::test::requestClose(window));
    clock.start();
    WAIT_ASSERT_TRUE_WITHIN(program.state() == QProcess::NotRunning, 5000);
    const qint64 closeToEnd = clock.elapsed();
    std::cout << "[ figure   ] close request to process end: " << closeToEnd << " ms" << std::endl;
    ::testing::Test::RecordProperty("close_to_end_ms", int(closeToEnd));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Written back (all four fields of each record), then the end within 0.3 s.
    EXPECT_GE(QFileInfo(file.fileName()).lastModified(), listed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), catalogue + "\r\n");
#if defined(__SANITIZE_ADDRESS__)
    // An instrumented build ends with a leak check over the whole heap first.
    EXPECT_LE(closeToEnd, 3000);
#else
    EXPECT_LE(closeToEnd, 300);
#endif
}

const WmCase kWmCases[] = {
    {"MaximizedThenStripButtonOnce", [](UnderWindowManager& t) { stripButtonWhileMaximized(t, 1); }},
    {"MaximizedThenStripButtonTwice", [](UnderWindowManager& t) { stripButtonWhileMaximized(t, 2); }},
    {"FullScreenAndEscTenTimes", [](UnderWindowManager& t) { fullScreenAndEscTenTimes(t, false); }},
    {"FullScreenAndEscTenTimesOnTop", [](UnderWindowManager& t) { fullScreenAndEscTenTimes(t, true); }},
    {"CloseToProcessEnd", [](UnderWindowManager& t) { closeToProcessEnd(t); }},
};

TEST_P(WmTable, Holds)
{
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, WmTable, ::testing::ValuesIn(kWmCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Start-up as the user sees it. ----

// While it is shown, the splash window shows its picture and texts, not a black area.
TEST_F(UnderWindowManager, TheSplashIsPaintedWhileItIsShown)
{
    form->showSplash();
    Form4* splash = form->splash();
    ASSERT_TRUE(splash->isVisible());
    // Straight from the X server, before any more events run: what start-up leaves on screen.
    const QRect area = splash->geometry();
    const QImage seen = form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    ASSERT_FALSE(seen.isNull());
    QSet<QRgb> colours;
    int black = 0;
    for (int y = 0; y < seen.height(); y += 2) {
        for (int x = 0; x < seen.width(); x += 2) {
            const QRgb c = seen.pixel(x, y) & 0xFFFFFF;
            colours.insert(c);
            black += c == 0;
        }
    }
    const int samples = ((seen.height() + 1) / 2) * ((seen.width() + 1) / 2);
    EXPECT_GT(colours.size(), 16) << "the splash area is uniform";
    EXPECT_LT(black, samples / 2) << black << " of " << samples << " samples black";
    // The white background around the texts.
    EXPECT_EQ(seen.pixel(seen.width() - 4, seen.height() - 4) & 0xFFFFFF, 0xFFFFFFu);
    splash->hide();
}

// Timer7 is armed last: the update window follows the main window by about a second.
TEST_F(UnderWindowManager, TheUpdateWindowFollowsTheMainWindowByAboutASecond)
{
    form->Form_Load();
    EXPECT_EQ(form->updateWindow(), nullptr) << "opened during start-up";
    form->show();
    QElapsedTimer clock;
    WAIT_ASSERT_TRUE(form->windowHandle()->isExposed());
    clock.start();
    WAIT_ASSERT_TRUE(form->updateWindow() && form->updateWindow()->windowHandle()
                     && form->updateWindow()->windowHandle()->isExposed());
    const qint64 delay = clock.elapsed();
    std::cout << "[ figure   ] main window shown to update window shown: " << delay << " ms" << std::endl;
    ::testing::Test::RecordProperty("update_window_delay_ms", int(delay));
    EXPECT_GE(delay, 800);
    EXPECT_LE(delay, 1500);
}

}  // namespace
}  // namespace vistrelo::window::test
