/*
 * Tests the list service download: how settings are read into a primary address, a secondary
 * address and a key, how the key is encoded into both addresses, which redirects and addresses may
 * be fetched, and how ListDownload tries each address in turn against a local HTTP server. The
 * Fetch fixture routes a primary and a secondary path, starts the download and waits for its
 * single finished signal, whose first argument is the answer. Each attempt leaves one FetchOutcome
 * in outcomes(), and a failed or unusable answer moves on to the next address. The last group
 * checks that endless, oversized or compressed answers stay within the byte cap, the deadline and
 * a bound on memory.
 */
#include "support/http_test_server.h"
#include "support/memory_status.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "update/list_download.h"
#include "update/list_service.h"
#include "update/playlist_source.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace upd = vistrelo::update;
using vistrelo::test::HttpReply;
using vistrelo::test::HttpTestServer;
using vistrelo::test::ScopedSettings;
using Outcome = upd::FetchOutcome;
using namespace std::chrono_literals;

namespace vistrelo::update {
// Google Test finds this overload by argument-dependent lookup and prints outcome names in failure
// messages; the array is indexed by the enum's integer value, so its order has to follow the
// enumerators of FetchOutcome.
void PrintTo(FetchOutcome outcome, std::ostream* os)
{
    static const char* const names[] = {"Answer", "EmptyAnswer", "HttpError", "TimedOut",
                                        "TooLarge", "RefusedRedirect", "NotWebAddress", "NetworkError", "NoChannel"};
    *os << names[int(outcome)];
}
}  // namespace vistrelo::update

namespace {

// ---- Addresses and settings -------------------------------------------------------------

TEST(ListServiceSettings, NoneSetGivesTheBuiltInEndpointsAndAnEmptyKey)
{
    ScopedSettings settings;
    const upd::ListServiceSettings s = upd::readListServiceSettings();
    // The built-in primary keeps its final slash and the secondary has none, because listAddresses
    // joins "list.php" straight onto the primary and "/Vistrelo/list.php" onto the secondary.
    EXPECT_EQ(s.primary, "https://list.vistrelo.invalid/");
    EXPECT_EQ(s.secondary, "https://list2.vistrelo.invalid");
    EXPECT_EQ(s.key, "");
    const QList<QUrl> urls = upd::listAddresses(s);
    ASSERT_EQ(urls.size(), 2);
    // An empty key still gives a "key=" query, just with no value.
    EXPECT_EQ(urls[0].toEncoded(), "https://list.vistrelo.invalid/list.php?key=");
    EXPECT_EQ(urls[1].toEncoded(), "https://list2.vistrelo.invalid/Vistrelo/list.php?key=");
}

TEST(ListServiceSettings, ReadsTheListServiceGroupAndFallsBackOnEmptyAddresses)
{
    ScopedSettings settings;
    // An empty secondary is read as unset, so the built-in secondary stands while the written
    // primary and key are kept.
    settings.setListService("http://lists.example/v/", "", "abc");
    const upd::ListServiceSettings s = upd::readListServiceSettings();
    EXPECT_EQ(s.primary, "http://lists.example/v/");
    EXPECT_EQ(s.secondary, "https://list2.vistrelo.invalid");
    EXPECT_EQ(s.key, "abc");
    EXPECT_EQ(upd::listAddresses(s)[0].toEncoded(), "http://lists.example/v/list.php?key=abc");
}

// Settings as a user or another program may have written them, read back as the request needs.
struct SettingsCase {
    const char* name;
    QByteArray file;  // the whole settings file
    QString primary;
    QString secondary;
    QString key;
    QByteArray warnedKey = {};  // the key a warning names, if any
};

// Each case is a raw settings file: commas and quotes in a key must come back as plain text, a
// primary gets one final slash, a secondary loses every final slash, and values stored as
// @Variant, @ByteArray or @Rect are refused with one warning naming the key while the default, or
// an empty key, is used.
const SettingsCase kSettingsCases[] = {
    {"key_with_commas_as_written", "[ListService]\nKey=a,b\n", upd::kDefaultPrimary, upd::kDefaultSecondary,
     "a,b"},
    {"key_with_commas_and_spaces_as_written", "[ListService]\nKey=a, b ,,c\n", upd::kDefaultPrimary,
     upd::kDefaultSecondary, "a, b ,,c"},
    {"quoted_key_unquoted", "[ListService]\nKey=\"a,b\"\n", upd::kDefaultPrimary, upd::kDefaultSecondary, "a,b"},
    {"primary_gets_its_final_slash", "[ListService]\nPrimary=http://lists.example/v\n", "http://lists.example/v/",
     upd::kDefaultSecondary, ""},
    {"primary_with_comma_and_no_slash", "[ListService]\nPrimary=http://lists.example/a,b\n",
     "http://lists.example/a,b/", upd::kDefaultSecondary, ""},
    // A program that stores a QUrl leaves this; it is not the text the user would write.
    {"variant_primary_warned_and_default",
     "[ListService]\nPrimary=@Variant(\\0\\0\\0\\x11\\0\\0\\0\\x14http://evil.example/)\n", upd::kDefaultPrimary,
     upd::kDefaultSecondary, "", "ListService/Primary"},
    {"byte_array_secondary_warned_and_default", "[ListService]\nSecondary=@ByteArray(http://x)\n",
     upd::kDefaultPrimary, upd::kDefaultSecondary, "", "ListService/Secondary"},
    {"rect_key_warned_and_empty", "[ListService]\nKey=@Rect(1 2 3 4)\nPrimary=http://p/\n", "http://p/",
     upd::kDefaultSecondary, "", "ListService/Key"},
    {"plain_values", "[ListService]\nPrimary=http://p/\nSecondary=http://s\nKey=k\n", "http://p/", "http://s",
     "k"},
    // Joined to "/Vistrelo/list.php": a final "/" (or two) would make "//Vistrelo".
    {"secondary_loses_its_final_slash", "[ListService]\nSecondary=http://s/v/\nKey=k\n", upd::kDefaultPrimary,
     "http://s/v", "k"},
    {"secondary_loses_every_final_slash", "[ListService]\nSecondary=http://s//\n", upd::kDefaultPrimary, "http://s",
     ""},
    {"secondary_of_slashes_only_is_the_default", "[ListService]\nSecondary=//\n", upd::kDefaultPrimary,
     upd::kDefaultSecondary, ""},
};

// Lets Google Test name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Collects the warnings given while it lives.
class WarningRecorder {
public:
    // The list is static because a message handler is a plain function with no object to hold it;
    // the destructor puts the earlier handler back and empties the list, so the next test starts
    // with none.
    WarningRecorder() { previous_ = qInstallMessageHandler(&WarningRecorder::record); }
    ~WarningRecorder()
    {
        qInstallMessageHandler(previous_);
        warnings().clear();
    }
    static QStringList& warnings()
    {
        static QStringList list;
        return list;
    }

private:
    // Messages are not passed on to the earlier handler, so while a recorder lives they are
    // swallowed; only warnings are kept.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            warnings().append(text);
    }
    QtMessageHandler previous_;
};

class SettingsValue : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsValue, IsReadAsWrittenOrRefusedWithAWarning)
{
    const SettingsCase& c = GetParam();
    ScopedSettings settings;
    // The file is written by hand rather than through QSettings, so its bytes are exactly what
    // another program might leave; its folder may not exist yet.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings.file()).path()));
    QFile file(settings.file());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.file);
    // Closing flushes the bytes to disk before the settings are read back.
    file.close();

    // Created only after the file is written, so only warnings from reading are counted.
    WarningRecorder recorder;
    const upd::ListServiceSettings s = upd::readListServiceSettings();
    EXPECT_EQ(s.primary, c.primary);
    EXPECT_EQ(s.secondary, c.secondary);
    EXPECT_EQ(s.key, c.key);
    // Cases without a warned key must give no warning at all; the others exactly one, and it must
    // name the key.
    if (c.warnedKey.isEmpty()) {
        EXPECT_TRUE(WarningRecorder::warnings().isEmpty()) << qPrintable(WarningRecorder::warnings().join(u'\n'));
    } else {
        ASSERT_EQ(WarningRecorder::warnings().size(), 1) << qPrintable(WarningRecorder::warnings().join(u'\n'));
        EXPECT_TRUE(WarningRecorder::warnings()[0].contains(QString::fromLatin1(c.warnedKey)))
            << qPrintable(WarningRecorder::warnings()[0]);
    }
    // The key goes out exactly as written.
    EXPECT_EQ(upd::listAddresses(s)[0].toEncoded(),
              c.primary.toUtf8() + "list.php?key=" + QUrl::toPercentEncoding(c.key));
    // Both addresses carry the same percent-encoded key, so the secondary's joining is checked
    // with the values each case reads.
    EXPECT_EQ(upd::listAddresses(s)[1].toEncoded(),
              c.secondary.toUtf8() + "/Vistrelo/list.php?key=" + QUrl::toPercentEncoding(c.key));
}

// Case names become test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsValue, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    QString key;
    QByteArray query;
};

// Unreserved characters pass unchanged; each delimiter and the space are percent-encoded, % itself
// becomes %25, and é becomes its two UTF-8 bytes, %C3%A9.
const KeyCase kKeyCases[] = {
    {"empty", "", "key="},
    {"plain", "A1b2-._~", "key=A1b2-._~"},
    {"delimiters_and_space", "a+b&c=d/e?f#g h", "key=a%2Bb%26c%3Dd%2Fe%3Ff%23g%20h"},
    {"percent_and_non_ascii", QString::fromUtf8("50%é"), "key=50%25%C3%A9"},
};

class RequestKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RequestKey, IsPercentEncodedIntoBothAddresses)
{
    // Settings are built directly rather than read, so the joining done by listAddresses is tested
    // on its own.
    const upd::ListServiceSettings s{"http://one.example/", "http://two.example", GetParam().key};
    const QList<QUrl> urls = upd::listAddresses(s);
    EXPECT_EQ(urls[0].toEncoded(), "http://one.example/list.php?" + GetParam().query);
    EXPECT_EQ(urls[1].toEncoded(), "http://two.example/Vistrelo/list.php?" + GetParam().query);
    // Settings built by hand with a final "/" on the secondary join the same way.
    EXPECT_EQ(upd::listAddresses({"http://one.example/", "http://two.example/", GetParam().key})[1].toEncoded(),
              "http://two.example/Vistrelo/list.php?" + GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestKey, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RedirectCase {
    const char* name;
    const char* from;
    const char* to;
    bool allowed;
};

// Any http or https target passes except one that goes from https down to http; every other scheme
// is refused, whatever the source.
const RedirectCase kRedirectCases[] = {
    {"http_to_http", "http://a/list.php", "http://b/list.php", true},
    {"http_up_to_https", "http://a/list.php", "https://a/list.php", true},
    {"https_to_https", "https://a/list.php", "https://b/x", true},
    {"https_down_to_http", "https://a/list.php", "http://a/list.php", false},
    {"to_file", "http://a/list.php", "file:///etc/passwd", false},
    {"to_ftp", "http://a/list.php", "ftp://a/list", false},
    {"to_data", "http://a/list.php", "data:text/plain,x", false},
};

class Redirect : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(Redirect, IsFollowedOnlyToAnEqualOrSaferWebAddress)
{
    const RedirectCase& c = GetParam();
    EXPECT_EQ(upd::isRedirectAllowed(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Redirect, ::testing::ValuesIn(kRedirectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListAddress, OnlyWebAddressesAreFetched)
{
    EXPECT_TRUE(upd::isFetchableAddress(QUrl("http://h/list.php?key=")));
    EXPECT_TRUE(upd::isFetchableAddress(QUrl("https://h/list.php?key=")));
    EXPECT_FALSE(upd::isFetchableAddress(QUrl("file:///etc/list.php?key=")));
    EXPECT_FALSE(upd::isFetchableAddress(QUrl("qrc:/pictures/list.php?key=")));
    EXPECT_FALSE(upd::isFetchableAddress(QUrl("http:///list.php?key=")));
    EXPECT_FALSE(upd::isFetchableAddress(QUrl("list.php?key=")));
}

// ---- Fetching against a real server --------------------------------------------------------

constexpr qint64 kSmallCap = 64 * 1024;

// One reply for the primary and the outcomes expected first from the primary and then from the
// secondary.
struct FetchCase {
    const char* name;
    HttpReply primary;
    QList<Outcome> outcomes;   // the secondary always answers "SECONDARY"
    // Connect timeout, overall deadline and byte cap, in that order; a case gives its own only
    // when it needs a shorter deadline.
    upd::FetchLimits limits{1000ms, 3000ms, kSmallCap};
};

QByteArray truncatedAnswer()
{
    // Announces 100 bytes but sends ten, so the body is cut short when the connection is reset.
    return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b";
}

// Each primary failure gives its own outcome and then the secondary's answer is used. A redirect
// without Location stays an HTTP error. The drip case sends 2000 bytes one every 10 ms, about 20
// s, far past its 400 ms deadline.
const FetchCase kFallbackCases[] = {
    {"empty_body", HttpReply::answer(200, ""), {Outcome::EmptyAnswer, Outcome::Answer}},
    {"no_content", HttpReply::answer(204, ""), {Outcome::EmptyAnswer, Outcome::Answer}},
    {"server_error", HttpReply::answer(500, "A`b``"), {Outcome::HttpError, Outcome::Answer}},
    {"not_found", HttpReply::answer(404, "A`b``"), {Outcome::HttpError, Outcome::Answer}},
    {"redirect_without_location", HttpReply::answer(302, "A`b``"), {Outcome::HttpError, Outcome::Answer}},
    {"reset_before_answer", HttpReply::reset(), {Outcome::NetworkError, Outcome::Answer}},
    {"reset_inside_body", HttpReply::reset(truncatedAnswer()), {Outcome::NetworkError, Outcome::Answer}},
    {"silent_past_deadline", HttpReply::silent(), {Outcome::TimedOut, Outcome::Answer}, {1000ms, 300ms, kSmallCap}},
    {"drip_past_deadline", HttpReply::drip(QByteArray(2000, 'd'), 1, 10ms), {Outcome::TimedOut, Outcome::Answer},
     {1000ms, 400ms, kSmallCap}},
    {"announced_too_large", HttpReply::stream(kSmallCap + 1, true), {Outcome::TooLarge, Outcome::Answer}},
    {"unannounced_too_large", HttpReply::stream(kSmallCap + 1, false), {Outcome::TooLarge, Outcome::Answer}},
    // Qt itself never leaves http(s) or loops for ever: the redirect status is what stays.
    {"redirect_to_file", HttpReply::redirect(302, "file:///etc/passwd"), {Outcome::HttpError, Outcome::Answer}},
    {"redirect_loop", HttpReply::redirect(302, "/p/list.php"), {Outcome::HttpError, Outcome::Answer}},
};

class Fetch : public ::testing::Test {
protected:
    // Members are built in declaration order, so the spy is made after the download it watches.
    HttpTestServer server;
    upd::ListDownload download;
    QSignalSpy done{&download, &upd::ListDownload::finished};

    // Every test starts with a secondary that answers "SECONDARY"; a test that needs another reply
    // registers the same path again.
    Fetch() { server.on("/s/Vistrelo/list.php", HttpReply::answer(200, "SECONDARY")); }

    QList<QUrl> both() const
    {
        // Paths shaped like the two list addresses: list.php for the primary and
        // /Vistrelo/list.php for the secondary.
        return {server.url("/p/list.php?key=k"), server.url("/s/Vistrelo/list.php?key=k")};
    }

    // The answer, once the download has finished.
    std::optional<QByteArray> run(const QList<QUrl>& urls)
    {
        // Waits up to 10 s; no signal, or more than one, gives nullopt, so a download that
        // finishes twice fails the test.
        download.start(urls);
        if (!done.wait(10000) || done.size() != 1)
            return std::nullopt;
        return done.takeFirst().at(0).toByteArray();
    }
};

class FetchFallback : public Fetch, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchFallback, NothingUsableFromThePrimaryMeansTheSecondaryIsAsked)
{
    const FetchCase& c = GetParam();
    server.on("/p/list.php", c.primary);
    download.setLimits(c.limits);
    // Outcomes hold one entry per address tried, in order, and the download no longer runs once it
    // has finished.
    EXPECT_EQ(run(both()), QByteArray("SECONDARY"));
    EXPECT_EQ(download.outcomes(), c.outcomes);
    EXPECT_FALSE(download.isRunning());
}

void PrintTo(const FetchCase& c, std::ostream* os)
{
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchFallback, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fetch, PrimaryAnswerIsTakenAsItIsAndTheSecondaryIsNotAsked)
{
    // A comma inside an address and the lone byte 0xE9 must come back unchanged, so the answer is
    // handed on as bytes, not as decoded text.
    const QByteArray catalogue = "One;France`http://a/x,y.m3u8``1}Caf\xe9`u``";
    server.on("/p/list.php", HttpReply::answer(200, catalogue));
    EXPECT_EQ(run(both()), catalogue);
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::Answer}));
    // A usable primary answer ends the run: no request reaches the secondary and exactly one GET
    // is made.
    EXPECT_TRUE(server.requestsFor("/s/Vistrelo/list.php").isEmpty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/p/list.php?key=k");
}

TEST_F(Fetch, BothFailingGivesAnEmptyAnswer)
{
    server.on("/p/list.php", HttpReply::answer(503, "busy"));
    server.on("/s/Vistrelo/list.php", HttpReply::answer(200, ""));
    // When no address gives a usable answer, the finished signal carries an empty byte array.
    EXPECT_EQ(run(both()), QByteArray());
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::HttpError, Outcome::EmptyAnswer}));
}

TEST_F(Fetch, RefusedConnectionsFailBothEndpoints)
{
    // Both addresses are built on a root whose connections are refused, so each attempt ends in a
    // network error.
    const QByteArray closed = HttpTestServer::refusedRoot();
    EXPECT_EQ(run({QUrl::fromEncoded(closed + "/list.php?key="), QUrl::fromEncoded(closed + "/Vistrelo/list.php?key=")}),
              QByteArray());
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::NetworkError, Outcome::NetworkError}));
}

TEST_F(Fetch, NonWebAddressesAreNeverOpened)
{
    // The file address is refused without being opened and recorded as NotWebAddress, and the
    // secondary still answers.
    EXPECT_EQ(run({QUrl("file:///etc/hostname"), server.url("/s/Vistrelo/list.php?key=")}), QByteArray("SECONDARY"));
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::NotWebAddress, Outcome::Answer}));
}

TEST_F(Fetch, RedirectWithinWebAddressesIsFollowed)
{
    server.on("/p/list.php", HttpReply::redirect(301, "/moved/list.php?key=k"));
    server.on("/moved/list.php", HttpReply::answer(200, "MOVED"));
    // The 301 is followed on the same server, and the query given in Location reaches the new
    // path.
    EXPECT_EQ(run(both()), QByteArray("MOVED"));
    ASSERT_EQ(server.requestsFor("/moved/list.php").size(), 1);
    EXPECT_EQ(server.requestsFor("/moved/list.php")[0].query, "key=k");
}

TEST_F(Fetch, SlowAnswerWithinTheDeadlineIsNotCutByTheConnectTimeout)
{
    // Whole answer takes about 0.5 s; the connect timeout ends once the request is out.
    server.on("/p/list.php", HttpReply::drip("SLOW-BUT-FINE", 2, 70ms));
    // Thirteen bytes in 2-byte pieces every 70 ms make seven pieces; with a 100 ms connect timeout
    // the answer must still arrive, well inside the 5 s deadline.
    download.setLimits({100ms, 5000ms, kSmallCap});
    EXPECT_EQ(run(both()), QByteArray("SLOW-BUT-FINE"));
}

TEST_F(Fetch, DeadlineBoundsADripThatNeverStops)
{
    // Each drip of 50000 bytes, one every 5 ms, would take over four minutes; the 300 ms deadline
    // must end each attempt even though bytes keep coming.
    server.on("/p/list.php", HttpReply::drip(QByteArray(50000, 'd'), 1, 5ms));
    server.on("/s/Vistrelo/list.php", HttpReply::drip(QByteArray(50000, 'd'), 1, 5ms));
    download.setLimits({1000ms, 300ms, kSmallCap});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(both()), QByteArray());
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::TimedOut, Outcome::TimedOut}));
    // Two attempts of about 300 ms each stay far below 5 s.
    EXPECT_LT(clock.elapsed(), 5000);
}

// One byte past 64 MiB is refused, 64 MiB itself taken: the cap a download starts with,
// room for the 150,000 entries of the biggest lists.
TEST_F(Fetch, DefaultCapTakesSixtyFourMebibytesAndNoMore)
{
    // With no setLimits, the limits the download starts with apply. The primary's extra byte is
    // unannounced, so it is caught while reading; the secondary announces exactly the cap and is
    // taken.
    server.on("/p/list.php", HttpReply::stream(upd::kMaxListBytes + 1, false));
    server.on("/s/Vistrelo/list.php", HttpReply::stream(upd::kMaxListBytes, true));
    const std::optional<QByteArray> answer = run(both());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->size(), 64 * 1024 * 1024);
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::TooLarge, Outcome::Answer}));
}

TEST_F(Fetch, StartingAgainDropsTheRunningFetch)
{
    // The silent primary keeps the first fetch open until the second start drops it.
    server.on("/p/list.php", HttpReply::silent());
    server.on("/other", HttpReply::answer(200, "OTHER"));
    download.start(both());
    // Waiting for the first request makes sure the first fetch is really in flight when it is
    // dropped.
    WAIT_EXPECT_EQ_WITHIN(server.requests().size(), 1, 5000);
    // run accepts only a single finished signal, so the dropped fetch must not emit one, and its
    // outcomes must be gone too.
    EXPECT_EQ(run({server.url("/other")}), QByteArray("OTHER"));
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::Answer}));
}

// ---- Hostile answers ------------------------------------------------------------------------

// Answers with a successful status that list no channel, put through the check the update
// window uses on the list service's answers.
const upd::AnswerCheck kChannelCheck = [](const QByteArray& answer) {
    return upd::answerListsChannel(answer, false);
};

struct BadAnswerCase {
    const char* name;
    QByteArray body;
};

// Each body comes with status 200 yet names no usable channel: markup, blanks, separators only,
// records missing a name or an address, and an M3U playlist with no entry that has an address.
const BadAnswerCase kBadAnswerCases[] = {
    {"html_error_page", "<html><body>Service unavailable</body></html>\r\n"},
    {"only_a_line_end", "\r\n"},
    {"only_spaces", "     "},
    {"only_separators", "``````}``}"},
    {"nameless_record", "`http://a``"},
    {"blank_name", "   `http://a``"},
    {"record_without_address", "News;France```}"},
    {"blank_address", "News;France`   ``"},
    {"playlist_without_entries", "#EXTM3U\r\n"},
    {"playlist_entry_without_address", "#EXTM3U\r\n#EXTINF:-1,News\r\n"},
};

void PrintTo(const BadAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadAnswer : public Fetch, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadAnswer, CountsAsNothingSoTheSecondaryIsAsked)
{
    // With the check set, a 200 answer that lists no channel is recorded as NoChannel and the next
    // address is asked.
    download.setAnswerCheck(kChannelCheck);
    server.on("/p/list.php", HttpReply::answer(200, GetParam().body));
    server.on("/s/Vistrelo/list.php", HttpReply::answer(200, "S`http://s``"));
    EXPECT_EQ(run(both()), QByteArray("S`http://s``"));
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::NoChannel, Outcome::Answer}));
}

TEST_P(BadAnswer, FromBothEndpointsGivesNothing)
{
    download.setAnswerCheck(kChannelCheck);
    server.on("/p/list.php", HttpReply::answer(200, GetParam().body));
    server.on("/s/Vistrelo/list.php", HttpReply::answer(200, GetParam().body));
    // When every answer fails the check, the result is empty, just as with network failures.
    EXPECT_EQ(run(both()), QByteArray());
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::NoChannel, Outcome::NoChannel}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadAnswer, ::testing::ValuesIn(kBadAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fetch, CompressedAnswerIsUnpacked)
{
    // Repeated a thousand times so the packed body is much smaller than the catalogue it unpacks
    // to.
    const QByteArray catalogue = QByteArray("One;France`http://a/x``1}").repeated(1000);
    server.on("/p/list.php", HttpReply::answer(200, vistrelo::test::gzipped(catalogue), {{"Content-Encoding", "gzip"}}));
    EXPECT_EQ(run(both()), catalogue);
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::Answer}));
    ASSERT_EQ(server.requests().size(), 1);
    // The request offers gzip and deflate, and finished carries the unpacked bytes.
    EXPECT_EQ(server.requests()[0].header("Accept-Encoding"), "gzip, deflate");
}

TEST_F(Fetch, CutOffOrBrokenCompressedAnswerCountsAsNothing)
{
    const QByteArray packed = vistrelo::test::gzipped(QByteArray("One`http://a``}").repeated(1000));
    // Half a gzip stream, a body that is not gzip at all, and the unsupported br encoding each end
    // in NetworkError; the four addresses show that more than two are tried, in order.
    server.on("/p/list.php", HttpReply::answer(200, packed.left(packed.size() / 2), {{"Content-Encoding", "gzip"}}));
    server.on("/q/list.php", HttpReply::answer(200, "not gzip at all", {{"Content-Encoding", "gzip"}}));
    server.on("/r/list.php", HttpReply::answer(200, "One`http://a``", {{"Content-Encoding", "br"}}));
    EXPECT_EQ(run({server.url("/p/list.php"), server.url("/q/list.php"), server.url("/r/list.php"),
                   server.url("/s/Vistrelo/list.php")}),
              QByteArray("SECONDARY"));
    EXPECT_EQ(download.outcomes(), QList<Outcome>({Outcome::NetworkError, Outcome::NetworkError,
                                                   Outcome::NetworkError, Outcome::Answer}));
}

TEST_F(Fetch, WithoutACheckEveryNonEmptyAnswerCounts)
{
    server.on("/p/list.php", HttpReply::answer(200, "<html></html>"));
    // No answer check is set, so HTML with status 200 is taken as the answer.
    EXPECT_EQ(run(both()), QByteArray("<html></html>"));
}

// ---- Limits: what an endless or oversized answer may cost ----------------------------------

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed blocks in quarantine, still resident.
constexpr qint64 kPeakGrowthBoundKiB = 256 * 1024;
#else
// The 16 MiB cap, what a growing buffer may briefly hold twice, and Qt's read buffers.
constexpr qint64 kPeakGrowthBoundKiB = 64 * 1024;
#endif

// The byte cap the cases with {} limits are expected to hold to; maxBody allows one read of
// kReadBuffer past it, since a single read may cross the cap before it is counted.
constexpr qint64 kCap = 16 * 1024 * 1024;
constexpr qint64 kReadBuffer = 64 * 1024;

struct LimitCase {
    const char* name;
    HttpReply reply;
    upd::FetchLimits limits;
    Outcome outcome;
    qint64 maxBody;  // at most this much of the body is read (unpacked): the cap and one read
};

// length_over_the_cap announces 16 GiB (1024 × 16 MiB), so it must be refused from the header
// after at most one read. The endless cases are stopped by counting bytes, and the gzip bomb by
// counting what it unpacks to.
const LimitCase kLimitCases[] = {
    {"chunked_forever", HttpReply::endless(HttpReply::Framing::Chunked), {}, Outcome::TooLarge, kCap + kReadBuffer},
    {"plain_body_forever", HttpReply::endless(HttpReply::Framing::Plain), {}, Outcome::TooLarge,
     kCap + kReadBuffer},
    {"length_over_the_cap", HttpReply::stream(1024 * kCap, true), {}, Outcome::TooLarge, kReadBuffer},
    // Counted as it unpacks: about a thousand bytes for each one received.
    {"gzip_bomb", HttpReply::endless(HttpReply::Framing::Gzip), {}, Outcome::TooLarge, kCap + kReadBuffer},
    // 200 KB/s never reaches the cap: the deadline (shortened from 15 s) ends it.
    {"chunked_forever_past_the_deadline", HttpReply::endless(HttpReply::Framing::Chunked, 4096, 20ms),
     {5000ms, 2000ms, kCap}, Outcome::TimedOut, kCap},
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FetchLimit : public Fetch, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FetchLimit, HoldsAtMostTheCapAndClosesTheConnectionPromptly)
{
    const LimitCase& c = GetParam();
    server.on("/p/list.php", c.reply);
    download.setLimits(c.limits);
    // Peak resident size (VmHWM) is reset where the system allows it; where it is not, the peak
    // check is skipped.
    const bool peakKnown = vistrelo::test::restartPeakResident();
    const qint64 residentBefore = vistrelo::test::procStatusKiB("VmRSS");

    EXPECT_EQ(run({server.url("/p/list.php?key=k")}), QByteArray());
    const qint64 finishedMs = server.clockMs();
    // Growth is the peak after the run minus the resident size before it, both in KiB.
    const qint64 peakGrowthKiB = vistrelo::test::procStatusKiB("VmHWM") - residentBefore;

    ASSERT_EQ(download.outcomes().size(), 1);
    EXPECT_EQ(download.outcomes()[0], c.outcome);
    // bodyBytes holds how much of the body each attempt read, counted after unpacking.
    ASSERT_EQ(download.bodyBytes().size(), 1);
    EXPECT_LE(download.bodyBytes()[0], c.maxBody);

    // The server sees the connection closed by the client, not left to run on.
    ASSERT_EQ(server.connections().size(), 1);
    // closedMs stays negative until the server sees the connection end, so this waits up to 2 s
    // for that.
    WAIT_ASSERT_TRUE_WITHIN(server.connections()[0].closedMs >= 0, 2000);
    const upd::FetchLimits& limits = download.limits();
    const auto& log = server.connections()[0];
    const qint64 openMs = log.closedMs - log.openedMs;
    // The client must close the connection within 1 s of finishing.
    EXPECT_LE(log.closedMs - finishedMs, 1000);
    // A timed-out attempt stays open for about the deadline: with 2000 ms, between 1900 and 3000
    // ms. A capped attempt must end in under half the deadline, showing the cap stopped it, not
    // time.
    if (c.outcome == Outcome::TimedOut) {
        EXPECT_GE(openMs, limits.deadline.count() * 95 / 100);
        EXPECT_LE(openMs, limits.deadline.count() + 1000);
    } else {
        EXPECT_LT(openMs, limits.deadline.count() / 2);
    }
    if (peakKnown) {
        EXPECT_LT(peakGrowthKiB, kPeakGrowthBoundKiB);
    }
    // Prints the measured figures for each case; a peak of -1 means it could not be measured.
    std::printf("[ figures  ] %s: %s, body read %lld B, sent %lld B, connection open %lld ms, closed %lld ms after "
                "the end, peak resident growth %.1f MiB\n",
                c.name, ::testing::PrintToString(download.outcomes()[0]).c_str(),
                static_cast<long long>(download.bodyBytes()[0]), static_cast<long long>(log.bytesSent),
                static_cast<long long>(openMs), static_cast<long long>(log.closedMs - finishedMs),
                peakKnown ? peakGrowthKiB / 1024.0 : -1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchLimit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
