/*
 * Tests of the update window over a real main window. It asks the list service's primary endpoint,
 * falls back to the secondary, stores an accepted answer in uninit.dll with a line end appended,
 * lists it, and hides two seconds after its notice. Refused, empty or failed answers must leave
 * the saved file byte for byte and list that instead. The fault section drives drips, silence,
 * oversized and endless bodies, resets and an https-to-http redirect, while measuring gaps in the
 * event loop so that no fault may freeze the window. Each test sets the server's answers,
 * optionally writes a saved catalogue, then calls Form_Load and waits for Label1 to leave
 * kInitialNotice.
 */
#include "buttons/lumo_buttons_h.h"
#include "shell/form1.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "form5_texts.h"
#include "update/form5.h"
#include "update/list_download.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

using namespace std::chrono_literals;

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

    // With the roots set below, the primary is the first root plus list.php and the secondary is
    // the second root plus /Vistrelo/list.php.
    static constexpr char kPrimaryPath[] = "/svc/list.php";
    static constexpr char kSecondaryPath[] = "/alt/Vistrelo/list.php";

    UpdateWindow()
    {
        QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), folder.file(QStringLiteral("progress_bar.gif")));
        settings.setListService(QString::fromLatin1(server.root() + "/svc/"),
                                QString::fromLatin1(server.root() + "/alt"), QStringLiteral("k"));
        form = std::make_unique<Form5>(*main);
        // A 64 KiB byte cap and sub-second limits keep the failing cases short.
        form->listDownload().setLimits({1000ms, 500ms, 64 * 1024});
    }

    ~UpdateWindow() override
    {
        form.reset();
        main.reset();
    }

    // Loads the window with a short first interval and waits for the notice to change.
    void runUpdate()
    {
        // Set before Form_Load, which starts Timer1, so the first tick comes after 10 ms instead
        // of the designed 1000 ms.
        form->Timer1->setInterval(10);
        form->Form_Load();
        form->show();
        WAIT_ASSERT_TRUE_WITHIN(form->Label1->text() != kInitialNotice, 10000);
    }
};

TEST_F(UpdateWindow, DesignFollowsTheWindowTable)
{
    EXPECT_EQ(form->windowTitle(), "Updating Vistrelo");
    const double tpp = twipsPerPixel(form.get());
    // 7410 by 720 twips, converted to pixels at the window's own twips per pixel.
    EXPECT_EQ(form->size(), QSize(twipsToPixels(7410, tpp), twipsToPixels(720, tpp)));
    EXPECT_EQ(form->geometry().center(), form->screen()->geometry().center());
    EXPECT_EQ(form->Label1->text(), kInitialNotice);
    EXPECT_EQ(form->Label1->font().family(), "MS Sans Serif");
    // Before Form_Load the animation holds one frame; StaysResponsive expects more than one after
    // it.
    EXPECT_EQ(form->AnimatedGIF.Count(), 1);
    EXPECT_EQ(form->AnimationTimer->interval(), 1000);
    EXPECT_FALSE(form->AnimationTimer->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_EQ(form->Timer2->interval(), 2000);
    EXPECT_FALSE(form->Timer2->isActive());
    // Form_Load starts Timer1 and the animation but leaves Timer2 stopped.
    form->Form_Load();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->AnimationTimer->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(UpdateWindow, PrimaryAnswerIsStoredUnchangedAndListed)
{
    // The comma in the address checks that the answer is stored as sent, with only "\r\n" added.
    const QByteArray answer = "One;France`http://a/x,y.m3u8``";
    server.on(kPrimaryPath, HttpReply::answer(200, answer));
    ASSERT_TRUE(folder.writeCatalogueFile("Old`u``\r\n"));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kUpdated);
    EXPECT_EQ(folder.catalogueFile(), answer + "\r\n");
    EXPECT_EQ(main->cntMaster, 1);
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "One;France");
    EXPECT_TRUE(main->lumoButtons_H1[0]->Enabled());
    // One channel, so only button 0 is enabled and button 1 stays disabled.
    EXPECT_FALSE(main->lumoButtons_H1[1]->Enabled());
    // After the notice, Timer1 has stopped and Timer2, which times the hiding, runs.
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(server.requestsFor(kSecondaryPath).isEmpty());
    // Exactly these two files, so the update leaves nothing temporary beside the catalogue.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"progress_bar.gif", "uninit.dll"}));
}

struct FallbackCase {
    const char* name;
    HttpReply primary;
};

// Primary answers that are not taken, each of which must send the update on to the secondary:
// empty, an error status with a record-like body, an HTML page, and only spaces.
const FallbackCase kFallbackCases[] = {
    {"primary_empty", HttpReply::answer(200, "")},
    {"primary_error_status", HttpReply::answer(500, "A`b``")},
    {"primary_html_page", HttpReply::answer(200, "<html><body><h1>502 Bad Gateway</h1></body></html>\r\n")},
    {"primary_only_spaces", HttpReply::answer(200, "   ")},
};

// Lets gtest print the case name rather than the bytes of the reply.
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
    EXPECT_EQ(folder.catalogueFile(), "Two`http://b``}Three`http://c``\r\n");
    EXPECT_EQ(main->cntMaster, 2);
    // Neither record has a ';' group, so the second button's caption is just its name.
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
    // A successful status, but no channel: the saved list and its favourites stay.
    {"html_error_page", HttpReply::answer(200, "<!DOCTYPE html>\n<html><body>Maintenance</body></html>"), false},
    {"only_a_line_end", HttpReply::answer(200, "\r\n"), false},
    {"only_spaces", HttpReply::answer(200, "    "), false},
    {"records_without_addresses", HttpReply::answer(200, "One``r`1}Two;Italy``"), false},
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
    // For the refused case, both endpoints are moved to a root where nothing listens.
    if (c.refused) {
        const QByteArray closed = HttpTestServer::refusedRoot();
        settings.setListService(QString::fromLatin1(closed + "/"), QString::fromLatin1(closed), "k");
    }
    // No line end, bytes that are not UTF-8: any rewrite would show.
    const QByteArray saved = "Saved;Italy`http://s/1``}Caf\xe9`http://s/2``1";
    ASSERT_TRUE(folder.writeCatalogueFile(saved));

    runUpdate();
    EXPECT_EQ(form->Label1->text(), kFailed);
    EXPECT_EQ(folder.catalogueFile(), saved);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"progress_bar.gif", "uninit.dll"}));
    EXPECT_EQ(main->cntMaster, 2);
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "Saved;Italy");
    // Timer2 runs after a failure just as after a success, so the window still hides.
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
    if (!c.refused) {
        // One request per endpoint with no retries. The refused case reaches no server to count.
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
    // Exactly one message, the one saying the window is running on test channels.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Vistrelo is running in debug mode"));
}

TEST_F(UpdateWindow, KeyFromTheSettingsReachesBothEndpointsIntact)
{
    // Each of these characters has a meaning in a query. The server must decode the key back
    // whole, and no raw '&' may appear that would split it into a second parameter.
    const QString key = QStringLiteral("a+b&c=d/e?f#g h");
    settings.setListService(QString::fromLatin1(server.root() + "/svc/"), QString::fromLatin1(server.root() + "/alt"),
                            key);
    server.on(kPrimaryPath, HttpReply::answer(404, ""));
    server.on(kSecondaryPath, HttpReply::answer(404, ""));
    runUpdate();
    ASSERT_EQ(server.requests().size(), 2);
    // Primary first, then the secondary after the primary's 404.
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
    // An empty key still yields "key=" with nothing after it.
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
    WAIT_EXPECT_TRUE_WITHIN(!form->isVisible(), 10000);
    // 1900 ms leaves 100 ms of slack below Timer2's 2000 ms interval.
    EXPECT_GE(sinceNotice.elapsed(), 1900);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->Timer2->isActive());
    // Hiding does not start a second update.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateWindow, StaysResponsiveAndAnimatesWhileTheServerIsSilent)
{
    server.on(kPrimaryPath, HttpReply::silent());
    server.on(kSecondaryPath, HttpReply::answer(200, "A`u``"));
    // A 5 s deadline keeps the silent primary waiting through the whole check below.
    form->listDownload().setLimits({1000ms, 5000ms, 64 * 1024});
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 20 ms timer outside the window; its ticks show that the event loop runs while the fetch
    // waits.
    other.start(20);
    int frames = 0;
    QObject::connect(form->AnimationTimer, &QTimer::timeout, [&frames] { ++frames; });

    form->Timer1->setInterval(10);
    form->Form_Load();
    form->show();
    // The GIF must have several frames once loaded, or counting frames would prove nothing.
    ASSERT_GT(form->AnimatedGIF.Count(), 1);
    WAIT_EXPECT_EQ_WITHIN(server.requests().size(), 1, 5000);
    const int ticksBefore = ticks;
    const int framesBefore = frames;
    // Counted from the arrival of the primary's request: five ticks and three frames within 3 s
    // while no answer comes.
    WAIT_EXPECT_TRUE_WITHIN(ticks >= ticksBefore + 5 && frames >= framesBefore + 3, 3000);
    EXPECT_EQ(form->Label1->text(), kInitialNotice);
    EXPECT_TRUE(form->listDownload().isRunning());
    EXPECT_EQ(server.requests().size(), 1);
}

// ---- Faults of the list service: nothing lost, nothing frozen --------------------------

namespace upd = vistrelo::update;
using Outcome = upd::FetchOutcome;
// The default byte cap; 50 MiB is more than three times it.
constexpr qint64 kDefaultCap = 16 * 1024 * 1024;
constexpr qint64 kFiftyMiB = 50 * 1024 * 1024;
// Longer than this without the event loop running is a frozen window.
constexpr qint64 kLongestGapMs = 500;

// How the window fared while the update ran.
struct Watched {
    qint64 updateMs = -1;  // from Form_Load until the notice changed; -1 when it never did
    // The longest time between two ticks of the 50 ms timer, or between starting it and its first
    // tick.
    qint64 longestGapMs = 0;
    int ticks = 0;
    int frames = 0;
};

class ServiceFault : public UpdateWindow {
protected:
    // No line end, bytes that are not UTF-8: any rewrite would show.
    const QByteArray saved = "Saved;Italy`http://s/1``}Caf\xe9`http://s/2``1";

    // Runs after the fixture constructor, so every fault test starts with this saved list on disk.
    void SetUp() override { ASSERT_TRUE(folder.writeCatalogueFile(saved)); }

    // Runs the update while a 50 ms timer and the animation are watched.
    Watched runWatched()
    {
        Watched w;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            w.longestGapMs = std::max(w.longestGapMs, now - last);
            last = now;
            ++w.ticks;
        });
        // Kept so it can be cut before returning, because AnimationTimer outlives this call and
        // the lambda refers to the local w. The tick timer is local, so its connection ends with
        // it.
        QMetaObject::Connection frames
            = QObject::connect(form->AnimationTimer, &QTimer::timeout, [&w] { ++w.frames; });
        form->Timer1->setInterval(10);
        form->Form_Load();
        form->show();
        tick.start(50);
        // Reset after Form_Load and show so that their own time is not counted as a gap.
        last = clock.elapsed();
        // Not waitUntil: its short slices of event processing, with sleeps between, would
        // change the very event-loop timing measured here.
        if (QTest::qWaitFor([&] { return form->Label1->text() != kInitialNotice; }, 60000))
            w.updateMs = clock.elapsed();
        QObject::disconnect(frames);
        return w;
    }

    void expectNothingLost(const Watched& w)
    {
        // An assertion, so nothing below runs with an updateMs of -1.
        ASSERT_GE(w.updateMs, 0) << "the update never ended";
        EXPECT_EQ(form->Label1->text(), kFailed);
        EXPECT_EQ(folder.catalogueFile(), saved);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"progress_bar.gif", "uninit.dll"}));
        EXPECT_EQ(main->cntMaster, 2);
        // The second saved name, read as Latin-1, shows that the unconverted bytes were listed.
        EXPECT_EQ(main->lumoButtons_H1[1]->Caption(), QString::fromLatin1("Caf\xe9"));
        EXPECT_TRUE(messages.shown.isEmpty());

        EXPECT_LT(w.longestGapMs, kLongestGapMs) << "the event loop stood still";
        // At least half the ticks a 50 ms timer would give; for example, a 3000 ms update needs
        // 30.
        EXPECT_GE(w.ticks, int(w.updateMs / 50 / 2));
        // Long enough for the progress animation to show it moves.
        if (w.updateMs > 2000) {
            EXPECT_GE(w.frames, 2);
        }
        // Printed to standard output, outside gtest's report.
        std::printf("[ figures  ] update %lld ms, longest event-loop gap %lld ms, %d ticks, %d frames\n",
                    static_cast<long long>(w.updateMs), static_cast<long long>(w.longestGapMs), w.ticks, w.frames);
    }
};

struct FaultCase {
    const char* name;
    HttpReply reply;  // from both endpoints
    upd::FetchLimits limits;
    Outcome outcome;  // of each endpoint
};

QByteArray cutOffAnswer()
{
    // Announces 1000 bytes but carries one record and a fragment; the reset that follows leaves
    // the body incomplete.
    return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nNew`http://n/1``}Half";
}

// Default-constructed limits ({}) are the real ones; the two slow cases shorten the deadline to
// 1.5 s. At one byte per 500 ms, the drip's 200 bytes would take 100 s.
const FaultCase kFaultCases[] = {
    // A byte every half second: only the overall deadline (shortened from 15 s) ends it.
    {"drip_one_byte_every_half_second", HttpReply::drip(QByteArray(200, 'd'), 1, 500ms), {1000ms, 1500ms, kDefaultCap},
     Outcome::TimedOut},
    {"never_answering", HttpReply::silent(), {1000ms, 1500ms, kDefaultCap}, Outcome::TimedOut},
    // The real limits: 50 MiB is far past the cap.
    {"fifty_mebibytes_announced", HttpReply::stream(kFiftyMiB, true), {}, Outcome::TooLarge},
    {"fifty_mebibytes_unannounced", HttpReply::stream(kFiftyMiB, false), {}, Outcome::TooLarge},
    {"chunked_forever", HttpReply::endless(HttpReply::Framing::Chunked), {}, Outcome::TooLarge},
    {"gzip_bomb", HttpReply::endless(HttpReply::Framing::Gzip), {}, Outcome::TooLarge},
    {"reset_before_answer", HttpReply::reset(), {}, Outcome::NetworkError},
    {"reset_inside_body", HttpReply::reset(cutOffAnswer()), {}, Outcome::NetworkError},
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServiceFaultCase : public ServiceFault, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ServiceFaultCase, SavedListStaysAndTheWindowKeepsRunning)
{
    const FaultCase& c = GetParam();
    server.on(kPrimaryPath, c.reply);
    server.on(kSecondaryPath, c.reply);
    form->listDownload().setLimits(c.limits);

    const Watched w = runWatched();
    expectNothingLost(w);
    // One outcome per endpoint, primary then secondary, both the same here.
    EXPECT_EQ(form->listDownload().outcomes(), QList<Outcome>({c.outcome, c.outcome}));
    // (Qt sends a request once more when the connection drops before any answer.)
    EXPECT_FALSE(server.requestsFor(kPrimaryPath).isEmpty());
    EXPECT_FALSE(server.requestsFor(kSecondaryPath).isEmpty());
    if (c.outcome == Outcome::TimedOut) {
        // Each endpoint had its whole deadline (a coarse timer may end it 5 % early), and no more.
        EXPECT_GE(w.updateMs, 2 * c.limits.deadline.count() * 95 / 100);
        EXPECT_LT(w.updateMs, 2 * c.limits.deadline.count() + 5000);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceFaultCase, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list service on https that sends the client on to plain http: the http address is
// never asked, and nothing changes.
TEST_F(ServiceFault, RedirectFromHttpsDownToHttpIsNeverFollowed)
{
    // A certificate for 127.0.0.1 that this test alone trusts.
    QTemporaryDir keys;
    QProcess openssl;
    openssl.setWorkingDirectory(keys.path());
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", "key.pem", "-out", "cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0) << openssl.readAllStandardError().constData();
    QFile certFile(keys.filePath("cert.pem"));
    QFile keyFile(keys.filePath("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(certFile.readAll());
    const QSslKey key(keyFile.readAll(), QSsl::Ec);
    ASSERT_FALSE(certificate.isNull());
    ASSERT_FALSE(key.isNull());

    // The certificate is added to the process-wide default. The guard puts the system default back
    // on every exit from the test, assertion failures included.
    const QSslConfiguration systemDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = systemDefault;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(systemDefault); });

    // Answers every request with a redirect to the same path on the plain server.
    QSslServer tls;
    // Taken from the now-trusting default, then given the certificate and key to serve with.
    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(certificate);
    serving.setPrivateKey(key);
    tls.setSslConfiguration(serving);
    QList<QByteArray> asked;
    QObject::connect(&tls, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = tls.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                // Bytes are gathered in a socket property across readyRead calls until the blank
                // line ends the request head.
                const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                socket->setProperty("head", head);
                if (!head.contains("\r\n\r\n"))
                    return;
                // The second space-separated token of the request line: path and query together.
                const QByteArray target = head.split(' ').value(1);
                asked << target;
                // Points to the same target on the plain loopback server and closes the connection
                // after the 302.
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + server.root() + target
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system pick a free port.
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    const QString secureRoot = QStringLiteral("https://127.0.0.1:%1").arg(tls.serverPort());
    settings.setListService(secureRoot + "/svc/", secureRoot + "/alt", QStringLiteral("k"));
    server.on(kPrimaryPath, HttpReply::answer(200, "Plain`http://p/1``"));
    server.on(kSecondaryPath, HttpReply::answer(200, "Plain`http://p/1``"));

    const Watched w = runWatched();
    expectNothingLost(w);
    // The https server was reached and redirected both requests; the http one never was.
    EXPECT_EQ(asked, QList<QByteArray>({"/svc/list.php?key=k", "/alt/Vistrelo/list.php?key=k"}));
    // Nothing reached the plain server, and both outcomes record the refused redirect.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(form->listDownload().outcomes(), QList<Outcome>({Outcome::RefusedRedirect, Outcome::RefusedRedirect}));
}

}  // namespace
}  // namespace vistrelo::test
