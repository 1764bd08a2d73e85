// The one fetch against a real HTTP server on loopback: what ends it, what reaches the sink.
#include "net/fetch.h"
#include "net/file_sink.h"
#include "support/http_test_server.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace net = vistrelo::net;
using vistrelo::test::gzipped;
using vistrelo::test::HttpReply;
using vistrelo::test::HttpTestServer;
using namespace std::chrono_literals;

namespace vistrelo::net {
// Lets gtest print an outcome by name in failure messages; the names are indexed by the enum's
// value, so their order must follow the enum's.
void PrintTo(FetchOutcome outcome, std::ostream* os)
{
    static const char* const names[] = {"Answer",          "EmptyAnswer",   "HttpError",    "TimedOut",
                                        "TooLarge",        "RefusedRedirect", "NotWebAddress", "NetworkError",
                                        "Stalled",         "NotModified",   "SinkError"};
    *os << names[int(outcome)];
}
}  // namespace vistrelo::net

namespace {

using Outcome = net::FetchOutcome;

// The body cap used by most cases here, 64 KiB.
constexpr qint64 kCap = 64 * 1024;
// What the fetch takes from the reply, or unpacks, at a time: the cap is passed by at most this.
constexpr qint64 kPiece = 64 * 1024;

// Bounds small enough for the cases to end within seconds; the stall bound is 0 unless a case
// passes its own.
net::FetchLimits smallLimits(std::chrono::milliseconds deadline = 3000ms, std::chrono::milliseconds stall = 0ms)
{
    net::FetchLimits limits;
    limits.connectTimeout = 1000ms;
    limits.deadline = deadline;
    limits.maxBodyBytes = kCap;
    limits.stallTimeout = stall;
    return limits;
}

// A fetch into memory and the server it asks.
class FetchTest : public ::testing::Test {
protected:
    HttpTestServer server;
    net::Fetch fetch;
    net::MemorySink body;
    // Declared after fetch because members are constructed in order and the spy must attach to an
    // existing object.
    QSignalSpy done{&fetch, &net::Fetch::finished};

    // Returns nullopt when no finished signal comes within 15 s or more than one has been
    // recorded, so a hang or a double report fails the comparison.
    std::optional<Outcome> run(const QUrl& address, const net::Fetch::Headers& headers = {})
    {
        fetch.start(address, body, headers);
        if (!done.wait(15000) || done.size() != 1)
            return std::nullopt;
        return done.takeFirst().at(0).value<Outcome>();
    }
};

// ---- How a fetch ends ----------------------------------------------------------------------

struct EndCase {
    // The test's name, taken for the parameter's label.
    const char* name;
    HttpReply reply;
    Outcome outcome;
    // The bounds for this case; smallLimits() gives the 3 s deadline and the 64 KiB cap.
    net::FetchLimits limits = smallLimits();
    QByteArray body = {};  // what the sink holds afterwards
    // With pieces of up to 64 KiB, a fetch that stops at the cap can have read up to 128 KiB;
    // cases expecting 0 must refuse before reading any of the body.
    qint64 maxBodyBytes = kCap + kPiece;  // read at the most, unpacked
};

// Repeats a to z so a body has known content: letters(28) is the alphabet followed by "ab".
QByteArray letters(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char('a' + i % 26);
    return out;
}

// Bodies of exactly 64 KiB and of 64 KiB plus one byte, used on both sides of the cap.
const QByteArray kExactlyTheCap = letters(kCap);
const QByteArray kOverTheCap = letters(kCap + 1);

// An announced length over the cap is refused with nothing read, while an unannounced one is read
// until it passes. Packed bodies are measured by what they unpack to, so a gzip stream with no end
// stops at the cap.
const EndCase kEndCases[] = {
    {"plain_answer", HttpReply::answer(200, "guide"), Outcome::Answer, smallLimits(), "guide"},
    {"exactly_the_cap", HttpReply::answer(200, kExactlyTheCap), Outcome::Answer, smallLimits(), kExactlyTheCap},
    {"one_past_the_cap_unannounced", HttpReply::stream(kCap + 1, false), Outcome::TooLarge},
    {"one_past_the_cap_announced", HttpReply::stream(kCap + 1, true), Outcome::TooLarge, smallLimits(), {}, 0},
    {"gzip_exactly_the_cap", HttpReply::answer(200, gzipped(kExactlyTheCap), {{"Content-Encoding", "gzip"}}),
     Outcome::Answer, smallLimits(), kExactlyTheCap},
    // A few hundred bytes on the wire: the cap counts what they unpack to.
    {"gzip_one_past_the_cap", HttpReply::answer(200, gzipped(kOverTheCap), {{"Content-Encoding", "gzip"}}),
     Outcome::TooLarge, smallLimits(), {}, kCap},
    {"gzip_bomb_without_end", HttpReply::endless(HttpReply::Framing::Gzip), Outcome::TooLarge, smallLimits(), {},
     kCap},
    {"gzip_cut_short",
     HttpReply::answer(200, gzipped(kExactlyTheCap).left(100), {{"Content-Encoding", "gzip"}}), Outcome::NetworkError},
    {"gzip_that_is_not", HttpReply::answer(200, "plain text", {{"Content-Encoding", "gzip"}}), Outcome::NetworkError},
    {"encoding_not_asked_for", HttpReply::answer(200, "packed", {{"Content-Encoding", "br"}}), Outcome::NetworkError},
    {"empty", HttpReply::answer(200, ""), Outcome::EmptyAnswer},
    {"not_modified", HttpReply::answer(304, ""), Outcome::NotModified},
    {"error_status", HttpReply::answer(500, "busy"), Outcome::HttpError},
    // An error page is never the body, and is bounded all the same.
    {"error_page_over_the_cap", HttpReply::answer(500, kOverTheCap), Outcome::TooLarge, smallLimits(), {}, 0},
    {"reset_inside_body", HttpReply::reset("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"),
     Outcome::NetworkError},
    // Qt itself never leaves http(s): the redirect status is what stays.
    {"redirect_to_file", HttpReply::redirect(302, "file:///etc/passwd"), Outcome::HttpError},
    {"redirect_to_data", HttpReply::redirect(302, "data:text/plain,hello"), Outcome::HttpError},
    {"redirect_loop", HttpReply::redirect(302, "/x"), Outcome::HttpError},
    // A byte every 20 ms stays inside a 1 s stall bound, so only the deadline ends it.
    {"trickle_past_the_deadline", HttpReply::drip(letters(5000), 1, 20ms), Outcome::TimedOut,
     smallLimits(500ms, 1000ms)},
    {"silence_past_the_deadline", HttpReply::silent(), Outcome::TimedOut, smallLimits(300ms)},
    {"silence_past_the_stall_bound", HttpReply::silent(), Outcome::Stalled, smallLimits(5000ms, 300ms)},
    {"trickle_slower_than_the_stall_bound", HttpReply::drip(letters(100), 1, 1000ms), Outcome::Stalled,
     smallLimits(5000ms, 300ms)},
};

// Shows the case's name instead of its bytes when a parameterised test fails.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class FetchEnd : public FetchTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FetchEnd, EndsAsTheAnswerDeservesWithinItsBounds)
{
    const EndCase& c = GetParam();
    server.on("/x", c.reply);
    // The limits are set before the fetch starts, so they govern this run.
    fetch.setLimits(c.limits);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(server.url("/x")), c.outcome);
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_EQ(body.body(), c.body);
    // bodyBytes bounds what was taken in, even for cases whose sink stays empty.
    EXPECT_LE(fetch.bodyBytes(), c.maxBodyBytes);
    EXPECT_FALSE(fetch.isRunning());
    if (c.outcome == Outcome::TimedOut) {
        // A timeout must take at least 95% of the deadline and at most one second more: for 500
        // ms, between 475 and 1500 ms.
        EXPECT_GE(elapsedMs, c.limits.deadline.count() * 95 / 100);
        EXPECT_LE(elapsedMs, c.limits.deadline.count() + 1000);
    } else if (c.outcome == Outcome::Stalled) {
        // A stall must end within a second of its own bound, well before the 5 s deadline those
        // cases set: for 300 ms, under 1300 ms.
        EXPECT_LT(elapsedMs, c.limits.stallTimeout.count() + 1000);
    }
    // Every connection that carried a request is closed, none left to run on. (Qt may hold
    // a spare one that never carried any.)
    ASSERT_GE(server.connections().size(), 1);
    // A connection with a path carried a request; a negative closedMs means the server has not yet
    // seen it closed.
    const auto anyOpen = [&] {
        for (const auto& connection : server.connections()) {
            if (!connection.path.isEmpty() && connection.closedMs < 0)
                return true;
        }
        return false;
    };
    WAIT_EXPECT_TRUE_WITHIN(!anyOpen(), 2000);
}

// Each case is named after its name field, which is why the names use underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, FetchEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The request ---------------------------------------------------------------------------

TEST_F(FetchTest, AsksForCompressionByNameAddsTheCallersHeadersAndUnpacks)
{
    // 500 copies of a 10-byte line, 5000 bytes before packing.
    const QByteArray text = QByteArray("<tv></tv>\n").repeated(500);
    server.on("/x", HttpReply::answer(200, gzipped(text), {{"Content-Encoding", "gzip"}, {"ETag", "\"v2\""}}));
    EXPECT_EQ(run(server.url("/x"), {{"If-None-Match", "\"v1\""}}), Outcome::Answer);
    EXPECT_EQ(body.body(), text);
    // The header is looked up as etag though sent as ETag: the lookup does not depend on letter
    // case.
    EXPECT_EQ(fetch.rawHeader("etag"), "\"v2\"");
    EXPECT_EQ(fetch.status(), 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // The fetch itself asks for gzip and deflate; the caller passed only If-None-Match.
    EXPECT_EQ(server.requests()[0].header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(server.requests()[0].header("If-None-Match"), "\"v1\"");
}

TEST_F(FetchTest, ARedirectBetweenWebAddressesIsFollowedAndOnlyTheLastBodyKept)
{
    // The redirect gives a relative path with a query, resolved against the server's own address.
    server.on("/x", HttpReply::redirect(301, "/moved?k=1"));
    server.on("/moved", HttpReply::answer(200, "MOVED"));
    EXPECT_EQ(run(server.url("/x")), Outcome::Answer);
    EXPECT_EQ(body.body(), "MOVED");
    ASSERT_EQ(server.requestsFor("/moved").size(), 1);
    // The query of the redirect target reaches the new request unchanged.
    EXPECT_EQ(server.requestsFor("/moved")[0].query, "k=1");
}

TEST_F(FetchTest, AnAddressThatIsNotAWebAddressIsNeverOpened)
{
    // A file address, a data address, an http address with no host and a bare word each end at
    // once with NotWebAddress.
    for (const char* address : {"file:///etc/hostname", "data:text/plain,x", "http:///x", "x"}) {
        EXPECT_EQ(run(QUrl(QString::fromLatin1(address))), Outcome::NotWebAddress) << address;
        EXPECT_TRUE(body.body().isEmpty());
    }
    // None of them produced a request of any kind.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FetchTest, StartingAgainDropsTheRunningFetchWithoutItsEnd)
{
    server.on("/slow", HttpReply::silent());
    server.on("/x", HttpReply::answer(200, "X"));
    // Started directly rather than through run, so its end is not waited for.
    fetch.start(server.url("/slow"), body);
    // Waiting for the request makes sure the first fetch is really under way before it is
    // replaced.
    WAIT_EXPECT_EQ_WITHIN(server.requests().size(), 1, 5000);
    EXPECT_EQ(run(server.url("/x")), Outcome::Answer);
    EXPECT_EQ(body.body(), "X");
    // The first fetch never reports.
    EXPECT_FALSE(done.wait(300));
}

// ---- A sink that is slower than the network --------------------------------------------------

// A sink that takes one piece, then is full until the test lets it go on.
class HoldingSink : public net::BodySink {
public:
    // Keeps every piece handed to it; isFull reports held, which is what the fetch consults before
    // handing over more.
    bool write(const QByteArray& piece) override
    {
        body += piece;
        return true;
    }
    bool isFull() const override { return held; }
    QByteArray body;
    bool held = false;
};

TEST_F(FetchTest, AFullSinkMakesTheServerWaitAndResumeGoesOn)
{
    const qint64 size = 32LL * 1024 * 1024;
    server.on("/x", HttpReply::stream(size, true));
    net::FetchLimits limits = smallLimits(30000ms);
    // The cap is raised to the whole body so that only the held sink holds the fetch back.
    limits.maxBodyBytes = size;
    fetch.setLimits(limits);
    HoldingSink sink;
    // Held before the start, so the body is expected to stay empty until the sink is released.
    sink.held = true;
    fetch.start(server.url("/x"), sink);
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !server.connections().isEmpty(); }, 5000));
    // Held: the server gets no further than what the socket buffers and Qt's bounded read
    // buffer take.
    QTest::qWait(500);
    // Bytes the server has managed to send while the sink was full.
    const qint64 sentWhileHeld = server.connections()[0].bytesSent;
    // Less than half of the 32 MiB got through, showing that the full sink kept the fetch from
    // reading on.
    EXPECT_LT(sentWhileHeld, size / 2);
    EXPECT_TRUE(sink.body.isEmpty());
    sink.held = false;
    // resume is needed after clearing held; the sink has no way to restart the fetch itself.
    fetch.resume();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done.takeFirst().at(0).value<Outcome>(), Outcome::Answer);
    EXPECT_EQ(sink.body.size(), size);
    std::printf("[ figures  ] sent while the sink was full: %lld of %lld bytes\n",
                static_cast<long long>(sentWhileHeld), static_cast<long long>(size));
}

// The disk writer: the body goes to the file in order; the file is replaced only by a
// complete body, and a failed fetch leaves the old one.
TEST_F(FetchTest, AFileSinkReplacesTheFileOnlyWithACompleteBody)
{
    QTemporaryDir dir;
    // The sub folder does not exist yet; the sink is expected to create it when it writes.
    const QString path = dir.filePath(QStringLiteral("sub/guide"));
    net::FileSink file;
    file.setWriteAhead(16 * 1024);  // reading waits for the disk after every piece
    file.setPath(path);
    // When the sink's pending writes have drained, the fetch is resumed, so reading follows the
    // disk's pace.
    QObject::connect(&file, &net::FileSink::drained, &fetch, &net::Fetch::resume);
    QByteArray text;
    // Eleven-byte lines of a ten-digit zero-padded count and a newline, for example 0000000000 and
    // 0000000001, until the text reaches 4 MiB.
    for (int i = 0; text.size() < 4 * 1024 * 1024; ++i)
        text += QByteArray::number(i).rightJustified(10, '0') + '\n';
    server.on("/x", HttpReply::answer(200, text));
    net::FetchLimits limits = smallLimits(30000ms);
    // The cap is exactly the body's size, so the whole body is allowed and nothing more.
    limits.maxBodyBytes = text.size();
    fetch.setLimits(limits);

    fetch.start(server.url("/x"), file);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done.takeFirst().at(0).value<Outcome>(), Outcome::Answer);
    std::optional<bool> committed;
    // The file is replaced only at commit; the callback reports whether that succeeded.
    file.commit({}, [&](bool ok) { committed = ok; });
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return committed.has_value(); }, 10000));
    EXPECT_TRUE(*committed);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared with == and a short message so that a mismatch does not print 4 MiB of text.
    EXPECT_TRUE(written.readAll() == text) << "the file differs from the body sent";
    written.close();

    // Cut off half way: the file stays as it was, and no temporary file is left.
    server.on("/x", HttpReply::reset("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"));
    fetch.start(server.url("/x"), file);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.takeFirst().at(0).value<Outcome>(), Outcome::NetworkError);
    bool flushed = false;
    // Waits until the sink's pending work is done before the file is inspected, so a late write
    // could not change the result.
    file.afterWrites([] {}, [&] { flushed = true; });
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return flushed; }, 10000));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file keeps the size of the first, complete body.
    EXPECT_EQ(written.size(), text.size());
    // Hidden files are listed too, so a temporary file with a leading dot would still be counted.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("guide")}));
}

TEST_F(FetchTest, AFileSinkThatCannotWriteEndsTheFetchAndNeverCommits)
{
    QTemporaryDir dir;
    // A regular file stands where the sink would need a folder, so the sink cannot write below it.
    QFile blocker(dir.filePath(QStringLiteral("a file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    net::FileSink file;
    file.setWriteAhead(16 * 1024);
    file.setPath(blocker.fileName() + QStringLiteral("/guide"));
    QObject::connect(&file, &net::FileSink::drained, &fetch, &net::Fetch::resume);
    server.on("/x", HttpReply::stream(1024 * 1024, true));
    net::FetchLimits limits = smallLimits(10000ms);
    limits.maxBodyBytes = 1024 * 1024;
    fetch.setLimits(limits);
    fetch.start(server.url("/x"), file);
    ASSERT_TRUE(done.wait(10000));
    const Outcome outcome = done.takeFirst().at(0).value<Outcome>();
    // The writer's failure shows at the next piece; a body that was all handed over first
    // fails at the commit instead.
    std::optional<bool> committed;
    // Either path ends with no committed file: a commit after a complete hand-over must report
    // failure.
    if (outcome == Outcome::Answer) {
        file.commit({}, [&](bool ok) { committed = ok; });
        ASSERT_TRUE(vistrelo::test::waitUntil([&] { return committed.has_value(); }, 10000));
        EXPECT_FALSE(*committed);
    } else {
        EXPECT_EQ(outcome, Outcome::SinkError);
    }
}

// ---- TLS -------------------------------------------------------------------------------------

// A TLS front for the plain test server: each connection to https://127.0.0.1:<port()> is
// relayed to it, under a certificate for 127.0.0.1 made when the test runs.
class TlsRelay : public QObject {
public:
    // The relay's server presents the given certificate and key, and listens on a port chosen by
    // the system on loopback.
    TlsRelay(quint16 plainPort, const QSslCertificate& certificate, const QSslKey& key) : plainPort_(plainPort)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        server_.setSslConfiguration(tls);
        // All queued connections are taken each time, since one signal may cover more than one.
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (server_.hasPendingConnections())
                relay(server_.nextPendingConnection());
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QByteArray root() const { return "https://127.0.0.1:" + QByteArray::number(server_.serverPort()); }

private:
    // The plain socket is a child of the secure one, so deleting the secure socket also deletes
    // the plain one.
    void relay(QTcpSocket* secure)
    {
        auto* plain = new QTcpSocket(secure);
        // Bytes are copied as they arrive in each direction, so the relay adds no framing of its
        // own.
        QObject::connect(secure, &QTcpSocket::readyRead, plain, [secure, plain] { plain->write(secure->readAll()); });
        QObject::connect(plain, &QTcpSocket::readyRead, secure, [secure, plain] { secure->write(plain->readAll()); });
        // When the plain server closes, the secure side closes too, and a closed secure socket is
        // deleted later together with its plain child.
        QObject::connect(plain, &QTcpSocket::disconnected, secure, &QTcpSocket::disconnectFromHost);
        QObject::connect(secure, &QTcpSocket::disconnected, secure, &QObject::deleteLater);
        plain->connectToHost(QHostAddress::LocalHost, plainPort_);
        // Forwards whatever arrived before the handlers were connected; the plain socket holds it
        // until its connection is made.
        plain->write(secure->readAll());
    }

    QSslServer server_;
    quint16 plainPort_;
};

// A certificate and key for 127.0.0.1, made with the openssl tool.
std::optional<std::pair<QSslCertificate, QSslKey>> makeCertificate(const QTemporaryDir& dir)
{
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Gives up when the tool does not finish within 30 s, cannot be started, or exits with an
    // error.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return std::nullopt;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificate);
    QFile keyFile(key);
    // Exactly one certificate is expected in the file, and the key file must be readable.
    if (certificates.size() != 1 || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    return std::pair{certificates[0], QSslKey(&keyFile, QSsl::Ec)};
}

// Trusts `certificate` as an authority while it lives, as the system's store would.
class ScopedTrust {
public:
    // The saved default is restored by the destructor, so trust added for one case does not carry
    // over to the next.
    explicit ScopedTrust(const QSslCertificate& certificate) : saved_(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~ScopedTrust() { QSslConfiguration::setDefaultConfiguration(saved_); }

private:
    QSslConfiguration saved_;
};

struct TlsCase {
    const char* name;
    QByteArray path;  // asked for over TLS
    bool trusted;     // the relay's certificate is trusted
    Outcome outcome;
    QByteArray body;
};

const TlsCase kTlsCases[] = {
    {"untrusted_certificate", "/x", false, Outcome::NetworkError, {}},
    {"answer", "/x", true, Outcome::Answer, "SECURE"},
    {"redirect_to_https", "/to-https", true, Outcome::Answer, "SECURE"},
    {"redirect_down_to_http", "/to-http", true, Outcome::RefusedRedirect, {}},
    {"redirect_to_file", "/to-file", true, Outcome::HttpError, {}},
};

TEST_F(FetchTest, OverTlsTheCertificateIsCheckedAndNoRedirectLeavesTls)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend here";
    QTemporaryDir dir;
    const auto made = makeCertificate(dir);
    ASSERT_TRUE(made.has_value()) << "openssl could not make a certificate";
    TlsRelay relay(server.port(), made->first, made->second);
    server.on("/x", HttpReply::answer(200, "SECURE"));
    server.on("/to-https", HttpReply::redirect(302, relay.root() + "/x"));
    server.on("/to-http", HttpReply::redirect(302, server.root() + "/x"));
    server.on("/to-file", HttpReply::redirect(302, "file:///etc/passwd"));
    for (const TlsCase& c : kTlsCases) {
        // Declared before the fetch, so the trust outlives it and is removed at the end of each
        // trusted case.
        std::optional<ScopedTrust> trust;
        if (c.trusted)
            trust.emplace(made->first);
        // A fetch of its own: a manager keeps what it learnt of a host's TLS.
        net::Fetch tlsFetch;
        tlsFetch.setLimits(smallLimits(5000ms));
        QSignalSpy ended(&tlsFetch, &net::Fetch::finished);
        net::MemorySink sink;
        // Counts earlier requests for /x, since both the direct case and the redirect to https end
        // at /x through the relay.
        const qsizetype plainRequests = server.requestsFor("/x").size();
        tlsFetch.start(QUrl::fromEncoded(relay.root() + c.path), sink);
        ASSERT_TRUE(ended.wait(10000)) << c.name;
        EXPECT_EQ(ended.takeFirst().at(0).value<Outcome>(), c.outcome) << c.name;
        EXPECT_EQ(sink.body(), c.body) << c.name;
        // Nothing reaches the plain address but through TLS.
        EXPECT_EQ(server.requestsFor("/x").size() - plainRequests, c.outcome == Outcome::Answer ? 1 : 0) << c.name;
    }
}

}  // namespace
