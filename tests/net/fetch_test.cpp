// The one fetch against a real HTTP server on loopback: what ends it, what reaches the sink.
#include "net/fetch.h"
#include "net/file_sink.h"
#include "support/http_test_server.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

constexpr qint64 kCap = 64 * 1024;
// What the fetch takes from the reply, or unpacks, at a time: the cap is passed by at most this.
constexpr qint64 kPiece = 64 * 1024;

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
    QSignalSpy done{&fetch, &net::Fetch::finished};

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
    const char* name;
    HttpReply reply;
    Outcome outcome;
    net::FetchLimits limits = smallLimits();
    QByteArray body = {};  // what the sink holds afterwards
    qint64 maxBodyBytes = kCap + kPiece;  // read at the most, unpacked
};

QByteArray letters(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char('a' + i % 26);
    return out;
}

const QByteArray kExactlyTheCap = letters(kCap);
const QByteArray kOverTheCap = letters(kCap + 1);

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

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class FetchEnd : public FetchTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FetchEnd, EndsAsTheAnswerDeservesWithinItsBounds)
{
    const EndCase& c = GetParam();
    server.on("/x", c.reply);
    fetch.setLimits(c.limits);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(server.url("/x")), c.outcome);
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_EQ(body.body(), c.body);
    EXPECT_LE(fetch.bodyBytes(), c.maxBodyBytes);
    EXPECT_FALSE(fetch.isRunning());
    if (c.outcome == Outcome::TimedOut) {
        EXPECT_GE(elapsedMs, c.limits.deadline.count() * 95 / 100);
        EXPECT_LE(elapsedMs, c.limits.deadline.count() + 1000);
    } else if (c.outcome == Outcome::Stalled) {
        EXPECT_LT(elapsedMs, c.limits.stallTimeout.count() + 1000);
    }
    // The connection is closed by the client, not left to run on.
    ASSERT_GE(server.connections().size(), 1);
    WAIT_EXPECT_TRUE_WITHIN(server.connections().last().closedMs >= 0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The request ---------------------------------------------------------------------------

TEST_F(FetchTest, AsksForCompressionByNameAddsTheCallersHeadersAndUnpacks)
{
    const QByteArray text = QByteArray("<tv></tv>\n").repeated(500);
    server.on("/x", HttpReply::answer(200, gzipped(text), {{"Content-Encoding", "gzip"}, {"ETag", "\"v2\""}}));
    EXPECT_EQ(run(server.url("/x"), {{"If-None-Match", "\"v1\""}}), Outcome::Answer);
    EXPECT_EQ(body.body(), text);
    EXPECT_EQ(fetch.rawHeader("etag"), "\"v2\"");
    EXPECT_EQ(fetch.status(), 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(server.requests()[0].header("If-None-Match"), "\"v1\"");
}

TEST_F(FetchTest, ARedirectBetweenWebAddressesIsFollowedAndOnlyTheLastBodyKept)
{
    server.on("/x", HttpReply::redirect(301, "/moved?k=1"));
    server.on("/moved", HttpReply::answer(200, "MOVED"));
    EXPECT_EQ(run(server.url("/x")), Outcome::Answer);
    EXPECT_EQ(body.body(), "MOVED");
    ASSERT_EQ(server.requestsFor("/moved").size(), 1);
    EXPECT_EQ(server.requestsFor("/moved")[0].query, "k=1");
}

TEST_F(FetchTest, AnAddressThatIsNotAWebAddressIsNeverOpened)
{
    for (const char* address : {"file:///etc/hostname", "data:text/plain,x", "http:///x", "x"}) {
        EXPECT_EQ(run(QUrl(QString::fromLatin1(address))), Outcome::NotWebAddress) << address;
        EXPECT_TRUE(body.body().isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FetchTest, StartingAgainDropsTheRunningFetchWithoutItsEnd)
{
    server.on("/slow", HttpReply::silent());
    server.on("/x", HttpReply::answer(200, "X"));
    fetch.start(server.url("/slow"), body);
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
    limits.maxBodyBytes = size;
    fetch.setLimits(limits);
    HoldingSink sink;
    sink.held = true;
    fetch.start(server.url("/x"), sink);
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !server.connections().isEmpty(); }, 5000));
    // Held: the server gets no further than what the socket buffers and Qt's bounded read
    // buffer take.
    QTest::qWait(500);
    const qint64 sentWhileHeld = server.connections()[0].bytesSent;
    EXPECT_LT(sentWhileHeld, size / 2);
    EXPECT_TRUE(sink.body.isEmpty());
    sink.held = false;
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
    const QString path = dir.filePath(QStringLiteral("sub/guide"));
    net::FileSink file;
    file.setWriteAhead(16 * 1024);  // reading waits for the disk after every piece
    file.setPath(path);
    QObject::connect(&file, &net::FileSink::drained, &fetch, &net::Fetch::resume);
    QByteArray text;
    for (int i = 0; text.size() < 4 * 1024 * 1024; ++i)
        text += QByteArray::number(i).rightJustified(10, '0') + '\n';
    server.on("/x", HttpReply::answer(200, text));
    net::FetchLimits limits = smallLimits(30000ms);
    limits.maxBodyBytes = text.size();
    fetch.setLimits(limits);

    fetch.start(server.url("/x"), file);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(done.takeFirst().at(0).value<Outcome>(), Outcome::Answer);
    std::optional<bool> committed;
    file.commit({}, [&](bool ok) { committed = ok; });
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return committed.has_value(); }, 10000));
    EXPECT_TRUE(*committed);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == text) << "the file differs from the body sent";
    written.close();

    // Cut off half way: the file stays as it was, and no temporary file is left.
    server.on("/x", HttpReply::reset("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"));
    fetch.start(server.url("/x"), file);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.takeFirst().at(0).value<Outcome>(), Outcome::NetworkError);
    bool flushed = false;
    file.afterWrites([] {}, [&] { flushed = true; });
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return flushed; }, 10000));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.size(), text.size());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("guide")}));
}

TEST_F(FetchTest, AFileSinkThatCannotWriteEndsTheFetchAndNeverCommits)
{
    QTemporaryDir dir;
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
    if (outcome == Outcome::Answer) {
        file.commit({}, [&](bool ok) { committed = ok; });
        ASSERT_TRUE(vistrelo::test::waitUntil([&] { return committed.has_value(); }, 10000));
        EXPECT_FALSE(*committed);
    } else {
        EXPECT_EQ(outcome, Outcome::SinkError);
    }
}

}  // namespace
