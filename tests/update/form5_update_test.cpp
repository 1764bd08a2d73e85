#include "buttons/lumo_buttons_h.h"
#include "shell/form1.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/scoped_settings.h"
#include "update/form5.h"
#include "update/list_download.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

using namespace std::chrono_literals;

const QString kInitialNotice = QStringLiteral("Perfoming database update, please be patient.");
const QString kUpdated = QStringLiteral("List was updated successfully.");
const QString kFailed = QStringLiteral("List update failed. The saved list is used.");

// The update window over a real main window, in a fresh working folder, with the list
// service pointed at a loopback server.
class UpdateWindow : public ::testing::Test {
protected:
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    ScopedSettings settings;
    HttpTestServer server;
    std::unique_ptr<Form1> main = std::make_unique<Form1>();
    std::unique_ptr<Form5> form;

    static constexpr char kPrimaryPath[] = "/svc/list.php";
    static constexpr char kSecondaryPath[] = "/alt/Vistrelo/list.php";

    UpdateWindow()
    {
        QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), folder.file(QStringLiteral("progress_bar.gif")));
        settings.setListService(QString::fromLatin1(server.root() + "/svc/"),
                                QString::fromLatin1(server.root() + "/alt"), QStringLiteral("k"));
        form = std::make_unique<Form5>(*main);
        form->listDownload().setLimits({1000ms, 500ms, 64 * 1024});
    }

    ~UpdateWindow() override
    {
        form.reset();
        main.reset();
    }

    void writeSavedFile(const QByteArray& bytes)
    {
        QFile f(folder.file(QStringLiteral("uninit.dll")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray savedFile() const
    {
        QFile f(folder.file(QStringLiteral("uninit.dll")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Loads the window with a short first interval and waits for the notice to change.
    void runUpdate()
    {
        form->Timer1->setInterval(10);
        form->Form_Load();
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(form->Label1->text() != kInitialNotice, 10000);
    }
};

TEST_F(UpdateWindow, DesignFollowsTheWindowTable)
{
    EXPECT_EQ(form->windowTitle(), "Updating Vistrelo");
    const double tpp = twipsPerPixel(form.get());
    EXPECT_EQ(form->size(), QSize(twipsToPixels(7410, tpp), twipsToPixels(720, tpp)));
    EXPECT_EQ(form->geometry().center(), form->screen()->geometry().center());
    EXPECT_EQ(form->Label1->text(), kInitialNotice);
    EXPECT_EQ(form->Label1->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->AnimatedGIF.Count(), 1);
    EXPECT_EQ(form->AnimationTimer->interval(), 1000);
    EXPECT_FALSE(form->AnimationTimer->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_EQ(form->Timer2->interval(), 2000);
    EXPECT_FALSE(form->Timer2->isActive());
    form->Form_Load();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->AnimationTimer->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(UpdateWindow, PrimaryAnswerIsStoredUnchangedAndListed)
{
    const QByteArray answer = "One;France`http://a/x,y.m3u8``";
    server.on(kPrimaryPath, HttpReply::answer(200, answer));
    writeSavedFile("Old`u``\r\n");
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kUpdated);
    EXPECT_EQ(savedFile(), answer + "\r\n");
    EXPECT_EQ(main->cntMaster, 1);
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "One;France");
    EXPECT_TRUE(main->lumoButtons_H1[0]->Enabled());
    EXPECT_FALSE(main->lumoButtons_H1[1]->Enabled());
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(server.requestsFor(kSecondaryPath).isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"progress_bar.gif", "uninit.dll"}));
}

struct FallbackCase {
    const char* name;
    HttpReply primary;
};

const FallbackCase kFallbackCases[] = {
    {"primary_empty", HttpReply::answer(200, "")},
    {"primary_error_status", HttpReply::answer(500, "A`b``")},
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateFallback : public UpdateWindow, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(UpdateFallback, SecondaryAnswerIsStoredAndListed)
{
    server.on(kPrimaryPath, GetParam().primary);
    server.on(kSecondaryPath, HttpReply::answer(200, "Two`http://b``}Three`http://c``"));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kUpdated);
    EXPECT_EQ(savedFile(), "Two`http://b``}Three`http://c``\r\n");
    EXPECT_EQ(main->cntMaster, 2);
    EXPECT_EQ(main->lumoButtons_H1[1]->Caption(), "Three");
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateFallback, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    HttpReply reply;   // from both endpoints
    bool refused;      // no server at all
};

const FailureCase kFailureCases[] = {
    {"error_status", HttpReply::answer(503, "busy"), false},
    {"silent_past_deadline", HttpReply::silent(), false},
    {"refused_connection", HttpReply::answer(200, "unused"), true},
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateFailure : public UpdateWindow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateFailure, SavedListStaysByteForByteAndIsListed)
{
    const FailureCase& c = GetParam();
    server.on(kPrimaryPath, c.reply);
    server.on(kSecondaryPath, c.reply);
    if (c.refused) {
        const QByteArray closed = HttpTestServer::refusedRoot();
        settings.setListService(QString::fromLatin1(closed + "/"), QString::fromLatin1(closed), "k");
    }
    // No line end, bytes that are not UTF-8: any rewrite would show.
    const QByteArray saved = "Saved;Italy`http://s/1``}Caf\xe9`http://s/2``1";
    writeSavedFile(saved);

    runUpdate();
    EXPECT_EQ(form->Label1->text(), kFailed);
    EXPECT_EQ(savedFile(), saved);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"progress_bar.gif", "uninit.dll"}));
    EXPECT_EQ(main->cntMaster, 2);
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "Saved;Italy");
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
    if (!c.refused) {
        EXPECT_EQ(server.requests().size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateWindow, FailureWithoutASavedListCreatesNoFile)
{
    server.on(kPrimaryPath, HttpReply::answer(500, ""));
    server.on(kSecondaryPath, HttpReply::answer(500, ""));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kFailed);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("uninit.dll"))));
    // The main window falls back to its test channels and says so.
    EXPECT_EQ(main->cntMaster, 2);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Vistrelo is running in debug mode"));
}

TEST_F(UpdateWindow, KeyFromTheSettingsReachesBothEndpointsIntact)
{
    const QString key = QStringLiteral("a+b&c=d/e?f#g h");
    settings.setListService(QString::fromLatin1(server.root() + "/svc/"), QString::fromLatin1(server.root() + "/alt"),
                            key);
    server.on(kPrimaryPath, HttpReply::answer(404, ""));
    server.on(kSecondaryPath, HttpReply::answer(404, ""));
    runUpdate();
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path, kPrimaryPath);
    EXPECT_EQ(server.requests()[1].path, kSecondaryPath);
    for (const HttpRequest& r : server.requests()) {
        ASSERT_TRUE(r.query.startsWith("key=")) << r.target.constData();
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(r.query.mid(4))), key);
        EXPECT_FALSE(r.query.mid(4).contains('&'));
    }
}

TEST_F(UpdateWindow, EmptyKeyGivesAddressesEndingInKeyEquals)
{
    settings.setListService(QString::fromLatin1(server.root() + "/svc/"), QString::fromLatin1(server.root() + "/alt"),
                            QString());
    server.on(kPrimaryPath, HttpReply::answer(200, ""));
    server.on(kSecondaryPath, HttpReply::answer(200, ""));
    runUpdate();
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].target, "/svc/list.php?key=");
    EXPECT_EQ(server.requests()[1].target, "/alt/Vistrelo/list.php?key=");
}

TEST_F(UpdateWindow, HidesTwoSecondsAfterTheNoticeAndStaysHidden)
{
    server.on(kPrimaryPath, HttpReply::answer(200, "A`u``"));
    runUpdate();
    QElapsedTimer sinceNotice;
    sinceNotice.start();
    EXPECT_TRUE(form->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 10000);
    EXPECT_GE(sinceNotice.elapsed(), 1900);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateWindow, StaysResponsiveAndAnimatesWhileTheServerIsSilent)
{
    server.on(kPrimaryPath, HttpReply::silent());
    server.on(kSecondaryPath, HttpReply::answer(200, "A`u``"));
    form->listDownload().setLimits({1000ms, 5000ms, 64 * 1024});
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&ticks] { ++ticks; });
    other.start(20);
    int frames = 0;
    QObject::connect(form->AnimationTimer, &QTimer::timeout, [&frames] { ++frames; });

    form->Timer1->setInterval(10);
    form->Form_Load();
    form->show();
    ASSERT_GT(form->AnimatedGIF.Count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
    const int ticksBefore = ticks;
    const int framesBefore = frames;
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticksBefore + 5 && frames >= framesBefore + 3, 3000);
    EXPECT_EQ(form->Label1->text(), kInitialNotice);
    EXPECT_TRUE(form->listDownload().isRunning());
    EXPECT_EQ(server.requests().size(), 1);
}

}  // namespace
}  // namespace vistrelo::test
