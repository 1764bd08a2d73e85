// The guide end to end: sources from the settings, fetched from a real server on loopback,
// kept in the cache, revalidated, and read on the worker thread.
#include "guide/guide.h"
#include "guide/guide_cache.h"
#include "guide_fixture.h"
#include "hostile_guides.h"
#include "support/http_test_server.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "support/warning_recorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace g = vistrelo::guide;
using vistrelo::test::fixtureBytes;
using vistrelo::test::fixtureChannels;
using vistrelo::test::fixtureNow;
using vistrelo::test::HttpReply;
using vistrelo::test::HttpTestServer;
using vistrelo::test::ScopedSettings;
using namespace std::chrono_literals;

namespace {

void setSources(const QString& sources)
{
    QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    settings.setValue(QStringLiteral("Guide/Sources"), sources);
}

// A guide on a fixed clock with its cache in `cache`.
std::unique_ptr<g::Guide> makeGuide(const QString& cache, qint64 nowMs = fixtureNow())
{
    auto guide = std::make_unique<g::Guide>();
    guide->setCacheFolder(cache);
    guide->setClock([nowMs] { return nowMs; });
    g::DownloadLimits limits;
    limits.stallTimeout = 500ms;
    limits.connectTimeout = 2000ms;
    guide->setDownloadLimits(limits);
    return guide;
}

QString nowLine(const g::Guide& guide, int channel)
{
    const g::NowNext n = guide.nowNext(fixtureChannels().at(channel));
    return n.now ? g::formatNow(*n.now) : QString();
}

// Starts the guide and waits until its fetch round and read have ended.
bool startAndSettle(g::Guide& guide, int timeoutMs = 10000)
{
    QSignalSpy settled(&guide, &g::Guide::settled);
    guide.setChannels(fixtureChannels());
    return vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide.isBusy(); }, timeoutMs);
}

const QString kErsteNow = QStringLiteral("Now 19:00\u201320:00 Tagesschau & Wetter");

TEST(GuideFetch, TheHeaderAndSettingsGuidesAreFetchedReadAndCachedForAStartWithoutNetwork)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    auto server = std::make_unique<HttpTestServer>();
    server->on("/guide.xml.gz", HttpReply::answer(200, fixtureBytes("guide.xml.gz"), {{"ETag", "\"v1\""}}));
    const QString address = QString::fromLatin1(server->root() + "/guide.xml.gz");
    {
        auto guide = makeGuide(cache.path());
        guide->setHeaderSources(address);
        ASSERT_TRUE(startAndSettle(*guide));
        EXPECT_EQ(server->requestsFor("/guide.xml.gz").size(), 1);
        EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
        EXPECT_EQ(guide->data()->channelCount(), 3);
    }

    // The server is gone: the next start reads the cached guide.
    server.reset();
    auto offline = makeGuide(cache.path());
    offline->setHeaderSources(address);
    ASSERT_TRUE(startAndSettle(*offline));
    EXPECT_EQ(nowLine(*offline, 0), kErsteNow);
}

TEST(GuideFetch, AStaleGuideIsRevalidatedAndAFailedFetchKeepsTheCachedOne)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    server.on("/tv.xml", HttpReply::answer(200, fixtureBytes("guide.xml"),
                                           {{"ETag", "\"abc\""}, {"Last-Modified", "Sun, 13 Dec 2026 06:00:00 GMT"}}));
    setSources(QString::fromLatin1(server.root() + "/tv.xml"));
    {
        auto guide = makeGuide(cache.path());
        ASSERT_TRUE(startAndSettle(*guide));
        EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
    }
    // Within 12 hours: not asked again.
    {
        auto guide = makeGuide(cache.path());
        ASSERT_TRUE(startAndSettle(*guide));
        EXPECT_EQ(server.requestsFor("/tv.xml").size(), 1);
    }
    // Later than that: asked with the validators; "not modified" keeps the cached guide.
    const qint64 later = fixtureNow() + 13LL * 3600 * 1000;
    server.on("/tv.xml", HttpReply::answer(304, QByteArray()));
    {
        auto guide = makeGuide(cache.path(), later);
        ASSERT_TRUE(startAndSettle(*guide));
        ASSERT_EQ(server.requestsFor("/tv.xml").size(), 2);
        const auto request = server.requestsFor("/tv.xml").at(1);
        EXPECT_EQ(request.header("If-None-Match"), "\"abc\"");
        EXPECT_EQ(request.header("If-Modified-Since"), "Sun, 13 Dec 2026 06:00:00 GMT");
        ASSERT_TRUE(guide->data());
        EXPECT_EQ(guide->data()->channelCount(), 3);
    }
    // A server that answers with an error, or stalls: the cached guide stays.
    for (const HttpReply& reply : {HttpReply::answer(500, "down"), HttpReply::silent()}) {
        server.on("/tv.xml", reply);
        auto guide = makeGuide(cache.path(), later + 13LL * 3600 * 1000);
        ASSERT_TRUE(startAndSettle(*guide));
        ASSERT_TRUE(guide->data());
        EXPECT_EQ(guide->data()->channelCount(), 3);
    }
}

TEST(GuideFetch, LocalFilesAndSeveralSourcesMerge)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    // The second guide only knows a channel the first does not.
    server.on("/extra.xml", HttpReply::answer(200, R"(<tv><channel id="local"><display-name>Local News</display-name></channel>
<programme start="20261213191500 +0100" stop="20261213194500 +0100" channel="local"><title>Local at Seven</title></programme></tv>)"));
    setSources(vistrelo::test::fixturePath("guide.xml") + QStringLiteral(", ") +
               QString::fromLatin1(server.root() + "/extra.xml, ") + QString::fromLatin1(server.root() + "/missing.xml"));
    auto guide = makeGuide(cache.path());
    ASSERT_TRUE(startAndSettle(*guide));
    EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
    EXPECT_EQ(nowLine(*guide, 3), QStringLiteral("Now 19:15\u201319:45 Local at Seven"));
}

TEST(GuideFetch, NewChannelsAreReadFromTheCacheWithoutAFetch)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    server.on("/g.xml", HttpReply::answer(200, fixtureBytes("guide.xml")));
    setSources(QString::fromLatin1(server.root() + "/g.xml"));
    auto guide = makeGuide(cache.path());
    QSignalSpy settled(guide.get(), &g::Guide::settled);
    guide->setChannels({fixtureChannels().at(1)});
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 10000));
    EXPECT_EQ(guide->data()->channelCount(), 1);
    settled.clear();
    guide->setChannels(fixtureChannels());
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 10000));
    EXPECT_EQ(guide->data()->channelCount(), 3);
    EXPECT_EQ(server.requestsFor("/g.xml").size(), 1);
}

TEST(GuideFetch, ANonWebRedirectIsRefusedAndAnOversizedGuideIsNotKept)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    server.on("/hop.xml", HttpReply::redirect(302, "file:///etc/passwd"));
    server.on("/big.xml", HttpReply::stream(4 * 1024 * 1024, false));
    setSources(QString::fromLatin1(server.root() + "/hop.xml, " + server.root() + "/big.xml"));
    auto guide = std::make_unique<g::Guide>();
    guide->setCacheFolder(cache.path());
    g::DownloadLimits limits;
    limits.maxBytes = 1024 * 1024;
    guide->setDownloadLimits(limits);
    ASSERT_TRUE(startAndSettle(*guide));
    EXPECT_TRUE(QDir(cache.path()).entryList({QStringLiteral("*.guide")}, QDir::Files).isEmpty());
    ASSERT_TRUE(guide->data());
    EXPECT_TRUE(guide->data()->isEmpty());
}

// A large guide, with reading held to what the disk has written: the body is written in
// many pieces on the writer's thread, in order, and the cached file is the guide as sent.
TEST(GuideFetch, AGuideOfManyMegabytesIsCachedByteForByte)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    QByteArray body = fixtureBytes("guide.xml");
    const qsizetype declaration = body.indexOf("?>") + 2;
    // Elements of no interest in front of the channels, numbered, so that any piece out of
    // order shows.
    QByteArray padding;
    for (int i = 0; padding.size() < 12 * 1024 * 1024; ++i)
        padding += "<x>" + QByteArray::number(i).rightJustified(10, '0') + "</x>\n";
    const qsizetype tv = body.indexOf(">", body.indexOf("<tv", declaration)) + 1;
    ASSERT_GT(tv, declaration);
    body.insert(tv, "\n" + padding);
    server.on("/big.xml", HttpReply::answer(200, body));
    setSources(QString::fromLatin1(server.root() + "/big.xml"));
    auto guide = makeGuide(cache.path());
    // Reading waits for the disk after every piece.
    g::DownloadLimits limits;
    limits.writeAheadBytes = 16 * 1024;
    guide->setDownloadLimits(limits);
    ASSERT_TRUE(startAndSettle(*guide, 60000));
    EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
    const g::CacheEntry entry = g::cacheEntryFor(cache.path(), server.url("/big.xml"));
    QFile cached(entry.file);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cached.readAll() == body) << "the cached guide differs from the one sent";
    // Only the guide and its record: no temporary file is left.
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files).size(), 2) << qPrintable(QDir(cache.path()).entryList().join(u' '));
}

// A server that sends a byte now and then, each well inside the stall bound: the deadline
// ends its fetch, and the guide after it in the queue is still fetched and shown.
TEST(GuideFetch, ATrickleIsEndedByTheDeadlineAndTheGuidesAfterItAreFetched)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    server.on("/trickle.xml", HttpReply::drip(fixtureBytes("guide.xml"), 1, 300ms));
    server.on("/g.xml", HttpReply::answer(200, fixtureBytes("guide.xml")));
    setSources(QString::fromLatin1(server.root() + "/trickle.xml, " + server.root() + "/g.xml"));
    auto guide = makeGuide(cache.path());
    g::DownloadLimits limits;
    limits.connectTimeout = 2000ms;
    limits.stallTimeout = 1000ms;
    limits.deadline = 1500ms;
    guide->setDownloadLimits(limits);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(startAndSettle(*guide, 20000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(server.requestsFor("/g.xml").size(), 1);
    EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
    // The trickle's connection was closed by the client, and nothing of it was kept.
    ASSERT_GE(server.connections().size(), 2);
    EXPECT_GE(server.connections()[0].closedMs, 0);
    EXPECT_FALSE(g::cacheEntryFor(cache.path(), server.url("/trickle.xml")).hasGuide());
}

// A cache folder that cannot be made: the fetch ends (it does not hang) and nothing is kept.
TEST(GuideFetch, ACacheThatCannotBeWrittenEndsTheFetch)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("a file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    HttpTestServer server;
    server.on("/g.xml", HttpReply::answer(200, fixtureBytes("guide.xml")));
    setSources(QString::fromLatin1(server.root() + "/g.xml"));
    auto guide = makeGuide(blocker + QStringLiteral("/cache"));
    ASSERT_TRUE(startAndSettle(*guide));
    EXPECT_EQ(server.requestsFor("/g.xml").size(), 1);
    ASSERT_TRUE(guide->data());
    EXPECT_TRUE(guide->data()->isEmpty());
}

// Answers that do not read as XMLTV are not kept in the cache, so that they cannot come
// back at the next start; within the session they are not fetched again either. A good
// guide beside them is kept.
TEST(GuideFetch, AnAnswerThatDoesNotReadIsNotKept)
{
    using vistrelo::test::Hostile;
    struct Bad {
        QByteArray path;
        QByteArray body;
    };
    const Bad bad[] = {
        {"/deep.xml.gz", vistrelo::test::hostileGuide(Hostile::Deep, 15'700'000, fixtureNow())},
        {"/comment.xml.gz", vistrelo::test::hostileGuide(Hostile::HugeComment, 8 * 1024 * 1024, fixtureNow())},
        {"/invalid.xml", QByteArray(100 * 1024, 'x')},
        {"/rss.xml", "<?xml version=\"1.0\"?><rss><channel/></rss>"},
    };
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;
    QStringList addresses;
    for (const Bad& b : bad) {
        server.on(b.path, HttpReply::answer(200, b.body));
        addresses.append(QString::fromLatin1(server.root() + b.path));
    }
    server.on("/good.xml.gz", HttpReply::answer(200, fixtureBytes("guide.xml.gz")));
    addresses.append(QString::fromLatin1(server.root() + "/good.xml.gz"));
    setSources(addresses.join(u','));
    auto guide = makeGuide(cache.path());
    ASSERT_TRUE(startAndSettle(*guide));
    EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
    // Only the good guide and its record are left.
    const g::CacheEntry good = g::cacheEntryFor(cache.path(), server.url("/good.xml.gz"));
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files),
              (QStringList{QFileInfo(good.file).fileName(), QFileInfo(good.metaFile).fileName()}));

    // The half-hourly check of the same session asks only for what it did not get.
    QSignalSpy settled(guide.get(), &g::Guide::settled);
    guide->refresh();
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 10000));
    EXPECT_EQ(server.requests().size(), 5);
}

// ---- The cache's bounds ------------------------------------------------------------------

QString entryName(char c)
{
    return QString(32, QLatin1Char(c));
}

// An entry of the cache: its guide of `bytes` and its record, last named `ageHours` ago.
void writeEntry(const QDir& dir, char c, qint64 bytes, qint64 nowMs, int ageHours)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(nowMs - qint64(ageHours) * 3600 * 1000, Qt::UTC);
    for (const auto& [suffix, size] : {std::pair{".guide", bytes}, std::pair{".json", qint64(10)}}) {
        QFile file(dir.filePath(entryName(c) + QLatin1String(suffix)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        ASSERT_TRUE(file.flush());  // else the close would write, and set the time again
        ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    }
}

QStringList entriesIn(const QDir& dir)
{
    QStringList names;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        const QString name = g::cacheEntryName(file);
        names.append(name.isEmpty() ? file : name.left(1) + file.mid(32));
    }
    names.sort();
    return names;
}

TEST(GuideCache, EntriesUnnamedForAWeekGoAndTheTotalIsCapped)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const qint64 now = fixtureNow();
    constexpr qint64 kKiB = 1024;
    writeEntry(dir, 'a', 400 * kKiB, now, 10 * 24);  // named: kept, however old
    writeEntry(dir, 'b', 100 * kKiB, now, 8 * 24);   // unnamed for more than a week
    writeEntry(dir, 'c', 100 * kKiB, now, 6 * 24);
    writeEntry(dir, 'd', 100 * kKiB, now, 1 * 24);
    writeEntry(dir, 'e', 200 * kKiB, now, 0);
    writeEntry(dir, 'f', 200 * kKiB, now, 0);
    // Files that are not entries are never touched.
    for (const char* other : {"notes.txt", "aaaa.guide", "ffffffffffffffffffffffffffffffff.guide.tmp"}) {
        QFile file(dir.filePath(QString::fromLatin1(other)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512 * kKiB, 'x'));
        file.flush();
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).addDays(-30), QFileDevice::FileModificationTime);
    }
    const QStringList named{entryName('a'), entryName('e'), entryName('f')};
    g::markNamed(dir.path(), named, now);

    g::CachePolicy policy;
    policy.maxTotalBytes = 1000 * kKiB;
    // Without b, 1100 KiB: the longest unnamed (c) goes, then the total fits.
    EXPECT_EQ(g::pruneCache(dir.path(), named, now, policy), QStringList());
    EXPECT_EQ(entriesIn(dir), (QStringList{"a.guide", "a.json", "aaaa.guide", "d.guide", "d.json", "e.guide", "e.json",
                                           "f.guide", "f.json", "ffffffffffffffffffffffffffffffff.guide.tmp",
                                           "notes.txt"}))
        << qPrintable(entriesIn(dir).join(u' '));
    // Named ones go last, the last named first.
    policy.maxTotalBytes = 650 * kKiB;
    EXPECT_EQ(g::pruneCache(dir.path(), named, now, policy), (QStringList{entryName('f')}));
    EXPECT_EQ(entriesIn(dir).filter(QRegularExpression(QStringLiteral("^[a-f]\\."))),
              (QStringList{"a.guide", "a.json", "e.guide", "e.json"}));
    // a was named now (its record's time renewed): a week on, unnamed, it goes; e, named, stays.
    policy.maxTotalBytes = 1024 * 1024 * kKiB;
    const qint64 weekOn = now + 7LL * 24 * 3600 * 1000 + 1000;
    EXPECT_EQ(g::pruneCache(dir.path(), {entryName('e')}, now + 6LL * 24 * 3600 * 1000, policy), QStringList());
    EXPECT_TRUE(dir.exists(entryName('a') + QStringLiteral(".guide")));
    g::pruneCache(dir.path(), {entryName('e')}, weekOn, policy);
    EXPECT_FALSE(dir.exists(entryName('a') + QStringLiteral(".guide")));
    EXPECT_TRUE(dir.exists(entryName('e') + QStringLiteral(".guide")));
}

// Five guides of about a megabyte each against a cache of 3.5 MiB: the first three (in
// the order the sources name them) are kept and shown, the others are left out and not
// asked for again within the session; an entry no source has named for a week is gone.
TEST(GuideFetch, TheCacheKeepsWithinItsBound)
{
    ScopedSettings settings;
    QTemporaryDir cache;
    writeEntry(QDir(cache.path()), 'b', 1024, fixtureNow(), 8 * 24);
    HttpTestServer server;
    QStringList addresses;
    QByteArray padding;
    for (int i = 0; padding.size() < 1024 * 1024; ++i)
        padding += "<x>" + QByteArray::number(i) + "</x>\n";
    for (int i = 0; i < 5; ++i) {
        const QByteArray id = "ch" + QByteArray::number(i);
        const QByteArray path = "/" + id + ".xml";
        server.on(path, HttpReply::answer(200, "<tv>" + padding + "<channel id=\"" + id + "\"/>"
                                                   + vistrelo::test::programmeXml(id, fixtureNow(), "<title>T</title>")
                                                   + "</tv>"));
        addresses.append(QString::fromLatin1(server.root() + path));
    }
    setSources(addresses.join(u','));
    auto guide = makeGuide(cache.path());
    g::CachePolicy policy;
    policy.maxTotalBytes = 3584 * 1024;
    guide->setCachePolicy(policy);
    QList<g::ChannelKey> channels;
    for (int i = 0; i < 5; ++i)
        channels.append({QStringLiteral("ch%1").arg(i), QString()});
    QSignalSpy settled(guide.get(), &g::Guide::settled);
    guide->setChannels(channels);
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 20000));

    QStringList kept;
    for (int i = 0; i < 5; ++i) {
        if (g::cacheEntryFor(cache.path(), QUrl(addresses[i])).hasGuide())
            kept.append(QStringLiteral("ch%1").arg(i));
    }
    EXPECT_EQ(kept, (QStringList{"ch0", "ch1", "ch2"}));
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(guide->data()->channelCount(), 3);
    settled.clear();
    guide->refresh();
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 20000));
    EXPECT_EQ(server.requests().size(), 5);
}

// ---- Reads and sources --------------------------------------------------------------------

// Counts how often a file is opened and closed, by anyone (inotify). Closes are watched
// too: the kernel folds two identical events in a row into one.
class FileOpens {
public:
    explicit FileOpens(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~FileOpens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    bool isWatching() const { return fd_ >= 0; }
    int opens() { return drain(), opens_; }
    int closes() { return drain(), closes_; }

private:
    void drain()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens_ += (event->mask & IN_OPEN) ? 1 : 0;
                closes_ += (event->mask & IN_CLOSE) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    int fd_;
    int opens_ = 0;
    int closes_ = 0;
};

QString copyOfFixture(const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile::copy(vistrelo::test::fixturePath("guide.xml"), path);
    return path;
}

// A list loads: its header names new guides and it brings new channels, in one turn of the
// event loop. The local guide is read once for both, not once for each.
TEST(GuideReads, AListLoadReadsEachGuideOnce)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    HttpTestServer server;  // answers 404: the header's guide brings no second read
    const QString local = copyOfFixture(dir, "local.xml");
    setSources(local);
    auto guide = makeGuide(dir.filePath(QStringLiteral("cache")));
    QSignalSpy settled(guide.get(), &g::Guide::settled);
    guide->setChannels({fixtureChannels().at(1)});
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 10000));

    FileOpens opens(local);
    ASSERT_TRUE(opens.isWatching());
    settled.clear();
    guide->setHeaderSources(QString::fromLatin1(server.root() + "/new.xml"));
    guide->setChannels(fixtureChannels());
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 10000));
    EXPECT_EQ(guide->data()->channelCount(), 3);
    EXPECT_EQ(server.requestsFor("/new.xml").size(), 1);
    EXPECT_EQ(opens.opens(), 1);
}

// About 100 MB of programmes of a channel the list names.
void writeLargeGuide(const QString& path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
               "<channel id=\"erste.de\"><display-name>Das Erste</display-name></channel>\n");
    QByteArray block;
    for (int i = 0; i < 10000; ++i) {
        const qint64 start = fixtureNow() + qint64(i % 600) * 60 * 1000;
        block += vistrelo::test::programmeXml("erste.de", start, "<title>Programme " + QByteArray::number(i)
                                                                     + "</title><desc>A programme like any other</desc>");
    }
    for (qint64 written = 0; written < bytes; written += block.size())
        ASSERT_EQ(file.write(block), block.size());
    file.write("</tv>\n");
}

// Reads asked for one after another: each supersedes the one before, and a read superseded
// before it began never begins. The first is kept busy matching a very long list, so that
// the second is still waiting behind it when the third is asked for.
TEST(GuideReads, AReadSupersededBeforeItBeganNeverRuns)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    const QString local = copyOfFixture(dir, "local.xml");
    setSources(local);
    FileOpens opens(local);
    ASSERT_TRUE(opens.isWatching());
    QList<g::ChannelKey> many;
    for (int i = 0; i < 400000; ++i)
        many.append({QStringLiteral("id%1.tv").arg(i), QStringLiteral("Channel Number %1;Somewhere").arg(i)});
    auto guide = makeGuide(dir.filePath(QStringLiteral("cache")));
    QSignalSpy settled(guide.get(), &g::Guide::settled);
    guide->setChannels(many);
    QCoreApplication::processEvents();
    guide->setChannels({fixtureChannels().at(1)});
    QCoreApplication::processEvents();
    guide->setChannels(fixtureChannels());
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !settled.isEmpty() && !guide->isBusy(); }, 20000));
    // The first read opens the guide to find itself cancelled, or never begins; the second
    // never begins; the third reads it.
    EXPECT_LE(opens.opens(), 2) << "a superseded read ran";
    EXPECT_EQ(guide->data()->channelCount(), 3);
}

// Closing the window while a large guide is read: the guide goes at once, without waiting
// for the read to end. (A newer request would cancel the read itself, so none is made here.)
TEST(GuideReads, ALargeGuideBeingReadDoesNotHoldUpClosing)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    writeLargeGuide(path, 100LL * 1024 * 1024);
    setSources(path);
    FileOpens opens(path);
    ASSERT_TRUE(opens.isWatching());
    auto guide = makeGuide(dir.filePath(QStringLiteral("cache")));
    guide->setChannels(fixtureChannels());
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return opens.opens() == 1; }, 10000));
    ASSERT_TRUE(guide->isBusy());
    // The condition of the test: the read is still under way.
    ASSERT_EQ(opens.closes(), 0) << "the guide was read before it could be closed";

    QElapsedTimer clock;
    clock.start();
    guide.reset();
    const qint64 closingMs = clock.elapsed();
    // The goal is 0.3 s; a read waited out takes many seconds, so the bound leaves room for
    // a loaded machine and the sanitizer build without hiding that fault.
    EXPECT_LT(closingMs, 2000) << "closing waited for a read";
    EXPECT_EQ(opens.opens(), 1) << "another read began";
}

// A playlist header is outside input: a FIFO, a device, a file:// address and other local
// paths in it are never opened, and the web guide named after them still shows. In the
// user's own setting local files are read, but only regular ones.
TEST(GuideSources, AHeaderNamesOnlyWebGuidesAndOnlyRegularFilesAreOpened)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString local = copyOfFixture(dir, "local.xml");
    FileOpens fifoOpens(fifo);
    FileOpens localOpens(local);
    ASSERT_TRUE(fifoOpens.isWatching() && localOpens.isWatching());
    HttpTestServer server;
    server.on("/good.xml", HttpReply::answer(200, R"(<tv><channel id="local"><display-name>Local News</display-name></channel>
<programme start="20261213191500 +0100" stop="20261213194500 +0100" channel="local"><title>Local at Seven</title></programme></tv>)"));
    const QString header = fifo + u',' + QStringLiteral("/dev/zero, file://") + local
        + QStringLiteral(",/proc/self/environ, file:///dev/urandom, ") + QString::fromLatin1(server.root() + "/good.xml");
    {
        vistrelo::test::WarningRecorder warnings;
        auto guide = makeGuide(dir.filePath(QStringLiteral("cache")));
        guide->setHeaderSources(header);
        ASSERT_TRUE(startAndSettle(*guide));
        EXPECT_EQ(nowLine(*guide, 3), QStringLiteral("Now 19:15\u201319:45 Local at Seven"));
        EXPECT_EQ(nowLine(*guide, 0), QString());
        EXPECT_TRUE(warnings.hasLine(QStringLiteral("5 guide sources that are not web addresses")));
    }
    EXPECT_EQ(fifoOpens.opens(), 0);
    EXPECT_EQ(localOpens.opens(), 0);

    // The user's own setting: the FIFO and the device are passed over, the file after them is read.
    setSources(fifo + QStringLiteral(", /dev/zero, ") + local);
    auto guide = makeGuide(dir.filePath(QStringLiteral("cache")));
    ASSERT_TRUE(startAndSettle(*guide));
    EXPECT_EQ(nowLine(*guide, 0), kErsteNow);
    EXPECT_EQ(fifoOpens.opens(), 0);
    EXPECT_EQ(localOpens.opens(), 1);
}

// 180,000 addresses in a header (repeats among them): split in linear time, and only the
// first 16 are fetched.
TEST(GuideSources, AHeaderOfManyAddressesIsSplitQuicklyAndCapped)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    HttpTestServer server;
    QStringList addresses;
    for (int i = 0; i < 180000; ++i)
        addresses.append(QString::fromLatin1(server.root() + "/g" + QByteArray::number(i % 150000) + ".xml"));
    const QString header = addresses.join(u',');
    vistrelo::test::WarningRecorder warnings;
    auto guide = makeGuide(dir.filePath(QStringLiteral("cache")));
    QElapsedTimer clock;
    clock.start();
    guide->setHeaderSources(header);
    ASSERT_TRUE(startAndSettle(*guide));
    // Each list load hands the header over again.
    guide->setHeaderSources(header);
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_LT(elapsedMs, 5000);
    EXPECT_EQ(server.requests().size(), g::kMaxHeaderSources);
    EXPECT_EQ(server.requestsFor("/g15.xml").size(), 1);
    EXPECT_TRUE(server.requestsFor("/g16.xml").isEmpty());
    EXPECT_TRUE(warnings.hasLine(QStringLiteral("149984 guide sources more than the 16 taken")));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("cache"))).entryList(QDir::Files).isEmpty());
    std::cout << "[ measured ] 180,000 header addresses: " << elapsedMs << " ms\n";
}

}  // namespace

namespace {

// A provider's guide carries its login in the query: the cache file's name must not derive
// from the password, and another user's guide must not share it.
TEST(GuideCacheName, NeverDerivesFromAPasswordTheAddressCarries)
{
    const QString folder = QStringLiteral("/cache");
    const auto nameFor = [&](const char* address) {
        return QFileInfo(g::cacheEntryFor(folder, QUrl(QString::fromLatin1(address))).file).fileName();
    };
    const QString first = nameFor("http://127.0.0.1:9/xmltv.php?username=viewer&password=first");
    EXPECT_EQ(nameFor("http://127.0.0.1:9/xmltv.php?username=viewer&password=second"), first);
    EXPECT_NE(nameFor("http://127.0.0.1:9/xmltv.php?username=other&password=first"), first);
    EXPECT_EQ(nameFor("http://viewer:first@127.0.0.1:9/guide.xml"), nameFor("http://viewer:second@127.0.0.1:9/guide.xml"));
    // Addresses without a password are named as they always were: their caches stay.
    EXPECT_NE(nameFor("http://127.0.0.1:9/guide.xml?a=1"), nameFor("http://127.0.0.1:9/guide.xml?a=2"));
}

}  // namespace
