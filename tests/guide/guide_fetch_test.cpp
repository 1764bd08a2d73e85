// The guide end to end: sources from the settings, fetched from a real server on loopback,
// kept in the cache, revalidated, and read on the worker thread.
#include "guide/guide.h"
#include "guide_fixture.h"
#include "support/http_test_server.h"
#include "support/scoped_settings.h"
#include "support/wait.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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

}  // namespace
