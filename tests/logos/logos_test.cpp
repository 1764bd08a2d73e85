// Channel logos against a real HTTP server on loopback: fetched, decoded, kept on disk and
// revalidated; hostile answers leave no logo and nothing else changed.
#include "logo_fixture.h"
#include "logos/logo_address.h"
#include "logos/logo_cache.h"
#include "logos/logo_image.h"
#include "update/gif_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vistrelo::test {
namespace {

using logos::Logos;

// Milliseconds in a day, 24 × 3600 × 1000 = 86,400,000, because the clocks in Logos::Options count
// milliseconds since the epoch.
constexpr qint64 kDay = 24LL * 3600 * 1000;

// Samples the pixel at the halved width and height, rounded down: (16, 16) on a 32×32 button and
// (100, 50) on a 200×100 drawing.
QColor centreOf(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Compares each channel, alpha included, so a transparent pixel never passes for an opaque colour;
// the default 8 of 255 absorbs rounding from scaling.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Each test gets a fresh cache folder. The server is held by pointer so a test can destroy it part
// way and show what is drawn with no network.
class LogoFetching : public ::testing::Test {
protected:
    QTemporaryDir cache;
    std::unique_ptr<HttpTestServer> server = std::make_unique<HttpTestServer>();
};

TEST_F(LogoFetching, ArrivesDecodedAndIsKeptForTheNextStartWithTheServerGone)
{
    server->on("/blue.png", HttpReply::answer(200, logoPng(Qt::blue, {200, 100}), {{"ETag", "\"b1\""}}));
    const QUrl address = server->url("/blue.png");
    {
        // The recorder lives only in this block, so the second start below sees nothing of it but
        // the files it left in the folder.
        LogoRecorder first(cache.path());
        first.logos->want({address});
        WAIT_ASSERT_TRUE_WITHIN(first.ready.contains(address), 20000);
        const logos::LogoPictures* pictures = first.logos->find(address);
        ASSERT_NE(pictures, nullptr);
        // Square, fitted keeping its aspect: a 2:1 logo fills the width and half the height.
        EXPECT_EQ(pictures->button.size(), QSize(32, 32));
        EXPECT_TRUE(near(centreOf(pictures->button), Qt::blue));
        // A 200×100 logo fitted into 32×32 takes a 32×16 band, and row 2 is expected to lie
        // outside it, so this pixel must be fully transparent.
        EXPECT_EQ(pictures->button.pixelColor(16, 2).alpha(), 0);
        // The banner keeps the same 2:1 ratio at 96×48.
        EXPECT_EQ(pictures->banner.size(), QSize(96, 48));
        EXPECT_TRUE(QFileInfo(pictures->file).isFile());
        // The kept picture lies directly in the cache folder, not in a subfolder.
        EXPECT_EQ(QFileInfo(pictures->file).path(), cache.path());
    }
    // Exactly one request: the logo was fetched once, and this count is what the second start must
    // not raise.
    ASSERT_EQ(server->requests().size(), 1);
    // Destroying the server means any request from the second start could not be answered, so a
    // drawn logo can only come from disk.
    server.reset();

    // The next start, no network: the kept logo is drawn.
    LogoRecorder second(cache.path());
    second.logos->want({address});
    WAIT_ASSERT_TRUE_WITHIN(second.ready.contains(address), 20000);
    EXPECT_TRUE(near(centreOf(second.logos->find(address)->button), Qt::blue));
    // Nothing is reported missing even though the address can no longer be reached.
    EXPECT_TRUE(second.missing.isEmpty());
}

TEST_F(LogoFetching, AWeekOldLogoIsRevalidatedAndA304KeepsIt)
{
    server->on("/r.png", HttpReply::answer(200, logoPng(Qt::green), {{"ETag", "\"v1\""},
                                                                    {"Last-Modified", "Mon, 07 Dec 2026 10:00:00 GMT"}}));
    const QUrl address = server->url("/r.png");
    // The first recorder uses the real clock, so the logo is recorded as checked at about this
    // moment, and the later fake clocks count from it.
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    {
        LogoRecorder first(cache.path());
        first.logos->want({address});
        WAIT_ASSERT_TRUE_WITHIN(first.ready.contains(address), 20000);
    }
    // Six days on, the kept logo is used as it is.
    {
        Logos::Options later;
        // Six days after the check is under a week, so the kept logo must be used without asking
        // the server.
        later.clock = [start] { return start + 6 * kDay; };
        LogoRecorder second(cache.path(), later);
        bool settled = false;
        // Waiting for settled as well as ready makes sure any request this start would make has
        // been made before the count is checked.
        QObject::connect(second.logos.get(), &Logos::settled, [&] { settled = true; });
        second.logos->want({address});
        WAIT_ASSERT_TRUE_WITHIN(settled && second.ready.contains(address), 20000);
        EXPECT_EQ(server->requests().size(), 1);
    }
    // Eight days on, it is shown at once and asked about with its validators.
    server->on("/r.png", HttpReply::answer(304, {}));
    Logos::Options weekLater;
    const qint64 checkedAt = start + 8 * kDay;
    weekLater.clock = [checkedAt] { return checkedAt; };
    LogoRecorder third(cache.path(), weekLater);
    third.logos->want({address});
    // The logo is ready from disk first; the revalidation request is awaited separately on the
    // next line.
    WAIT_ASSERT_TRUE_WITHIN(third.ready.contains(address), 20000);
    WAIT_ASSERT_TRUE_WITHIN(server->requests().size() == 2, 20000);
    // The second request of the test is the revalidation, and it must carry the ETag and
    // Last-Modified values stored from the first answer.
    const HttpRequest& asked = server->requests().at(1);
    EXPECT_EQ(asked.header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(asked.header("If-Modified-Since"), "Mon, 07 Dec 2026 10:00:00 GMT");
    // A separate LogoCache over the same folder reads back what Logos wrote after the 304.
    const logos::LogoCache kept(cache.path());
    // value_or keeps the wait from dereferencing an empty optional while the entry is not yet
    // readable; the check time must become the fake clock's value.
    WAIT_EXPECT_EQ_WITHIN(kept.entry(address).value_or(logos::LogoCache::Entry{}).checkedMs, checkedAt, 20000);
    // A 304 keeps the stored picture rather than dropping it.
    EXPECT_TRUE(kept.entry(address)->hasImage);
    EXPECT_TRUE(third.missing.isEmpty());
}

TEST_F(LogoFetching, AFailedLogoIsTriedAgainAfterADayNotBefore)
{
    // No route is registered for this path, so the server has nothing to serve for it.
    const QUrl address = server->url("/gone.png");  // 404
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    {
        LogoRecorder first(cache.path());
        first.logos->want({address});
        WAIT_ASSERT_TRUE_WITHIN(first.missing.contains(address), 20000);
        // Asked again in the same run (a scroll back): not fetched again.
        first.missing.clear();
        first.logos->want({address});
        // Gives a repeat fetch, if one were started, time to reach the server before the count
        // below.
        QTest::qWait(300);
    }
    // One request in total: a failure is remembered for the rest of the run.
    EXPECT_EQ(server->requests().size(), 1);
    // Each pass is a fresh start with a fake clock; fetches is the server's running total. At 23
    // hours the failure is under a day old and the count stays 1; at 25 hours it is retried,
    // making 2.
    for (const auto& [hoursLater, fetches] : {std::pair{23, 1}, std::pair{25, 2}}) {
        Logos::Options options;
        const qint64 at = start + hoursLater * 3600LL * 1000;
        options.clock = [at] { return at; };
        LogoRecorder next(cache.path(), options);
        next.logos->want({address});
        WAIT_ASSERT_TRUE_WITHIN(next.missing.contains(address), 20000);
        EXPECT_EQ(server->requests().size(), fetches) << hoursLater << " hours later";
    }
}

TEST_F(LogoFetching, AtMostFourAtOnceInTheOrderWanted)
{
    Logos::Options options;
    // Silent requests end at this 1.5 s deadline, which frees the slots taken by the first four.
    options.limits.deadline = std::chrono::milliseconds(1500);
    LogoRecorder recorder(cache.path(), options);
    QList<QUrl> wanted;
    for (int i = 0; i < 10; ++i) {
        const QByteArray path = "/slow" + QByteArray::number(i) + ".png";
        // A silent route accepts the request and never answers, so a fetch holds its slot until
        // the deadline.
        server->on(path, HttpReply::silent());
        wanted.append(server->url(path));
    }
    recorder.logos->want(wanted);
    // Four arrive; the 300 ms pause then shows that no fifth was started while those four were
    // running.
    WAIT_ASSERT_TRUE_WITHIN(server->requests().size() == 4, 20000);
    QTest::qWait(300);
    ASSERT_EQ(server->requests().size(), 4);
    QSet<QByteArray> first;
    for (const HttpRequest& r : server->requests())
        first.insert(r.path);
    // Compared as a set because the four requests may reach the server in any order.
    EXPECT_EQ(first, (QSet<QByteArray>{"/slow0.png", "/slow1.png", "/slow2.png", "/slow3.png"}));
    // The window scrolled: the new list goes first, what it no longer wants is never asked for.
    recorder.logos->want({wanted[9], wanted[8]});
    WAIT_ASSERT_TRUE_WITHIN(server->requests().size() == 6, 20000);
    EXPECT_EQ((QSet<QByteArray>{server->requests().at(4).path, server->requests().at(5).path}),
              (QSet<QByteArray>{"/slow9.png", "/slow8.png"}));
    // Once wanted[8] has failed on its own deadline, a further pause shows that /slow4 to /slow7,
    // dropped from the list, were never requested.
    WAIT_ASSERT_TRUE_WITHIN(recorder.missing.contains(wanted[8]), 20000);
    QTest::qWait(300);
    EXPECT_EQ(server->requests().size(), 6);
}

// Each leaves no logo, and the logos beside it arrive as ever.
struct Hostile {
    const char* name;
    QByteArray path;
    HttpReply reply;
};

// Wraps one red rectangle in depth nested groups; depth 100000 gives 100000 opening tags followed
// by as many closing ones.
QByteArray deepSvg(int depth)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">";
    for (int i = 0; i < depth; ++i)
        svg += "<g>";
    svg += "<rect width=\"10\" height=\"10\" fill=\"red\"/>";
    for (int i = 0; i < depth; ++i)
        svg += "</g>";
    return svg + "</svg>";
}

// The opening of a valid 10×10 drawing with the xlink namespace and a red rectangle; each case
// appends its own content and the closing tag.
const QByteArray kSvgHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"red\"/>";

TEST_F(LogoFetching, HostileAndBrokenLogosLeaveNoPicture)
{
    // A DOCTYPE whose second entity refers to the first several times, used four times in the
    // text, so the document grows when its entities are expanded.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        + kSvgHead + "<text>&b;&b;&b;&b;</text></svg>";
    const Hostile cases[] = {
        {"404", "/missing.png", HttpReply::answer(404, "<html>Not Found</html>", {{"Content-Type", "text/html"}})},
        {"HTML page", "/page.png",
         HttpReply::answer(200, "<!DOCTYPE html><html><body><svg></svg>Logo</body></html>", {{"Content-Type", "text/html"}})},
        {"100 MB body, announced", "/huge.png", HttpReply::stream(100LL * 1024 * 1024, true)},
        {"100 MB body, unannounced", "/huge2.png", HttpReply::stream(100LL * 1024 * 1024, false)},
        {"PNG claiming 30000 x 30000", "/bomb.png", HttpReply::answer(200, pngClaiming(30000, 30000))},
        {"SVG with an external picture", "/ext.svg",
         HttpReply::answer(200, kSvgHead + "<image xlink:href=\"file:///etc/hostname\" width=\"10\" height=\"10\"/></svg>")},
        {"SVG using another file's element", "/use.svg",
         HttpReply::answer(200, kSvgHead + "<use href=\"other.svg#logo\"/></svg>")},
        {"SVG with an external style url", "/style.svg",
         HttpReply::answer(200, kSvgHead + "<style>rect{fill:url(http://127.0.0.1:9/x.svg#p)}</style></svg>")},
        {"SVG nested without end", "/deep.svg", HttpReply::answer(200, deepSvg(100000))},
        {"SVG with entity expansion", "/laughs.svg", HttpReply::answer(200, laughs)},
        {"one byte a second", "/drip.png", HttpReply::drip(logoPng(Qt::red), 1, std::chrono::milliseconds(1000))},
        {"redirect to file://", "/moved.png", HttpReply::redirect(302, "file:///etc/hostname")},
        {"empty answer", "/empty.png", HttpReply::answer(200, {})},
        {"cut off", "/cut.png", HttpReply::reset(logoPng(Qt::red).left(40))},
    };
    // The drip would run for the whole 10 s; the same deadline, shorter.
    Logos::Options options;
    // With 3 s the one-byte-a-second case ends early while still being ended by the deadline.
    options.limits.deadline = std::chrono::milliseconds(3000);
    LogoRecorder recorder(cache.path(), options);
    server->on("/good.png", HttpReply::answer(200, logoPng(Qt::yellow)));
    QList<QUrl> wanted{server->url("/good.png")};
    for (const Hostile& c : cases) {
        // The 404 case gets no route, so that request reaches a path the server has no answer
        // registered for.
        if (c.path != "/missing.png")
            server->on(c.path, c.reply);
        wanted.append(server->url(c.path));
    }
    // Files the list might name that are no pictures: a device that never ends, a folder.
    wanted.append(QUrl::fromLocalFile(QStringLiteral("/dev/zero")));
    wanted.append(QUrl::fromLocalFile(QDir::tempPath()));
    recorder.logos->want(wanted);
    // Waits up to 60 s until every wanted address has been reported either ready or missing.
    WAIT_ASSERT_TRUE_WITHIN(recorder.settledOn(wanted), 60000);
    EXPECT_TRUE(recorder.ready.contains(wanted[0]));
    for (qsizetype i = 1; i < wanted.size(); ++i) {
        // Indices 1 to the number of cases map to cases[i - 1]; the two local files after them are
        // named by their address.
        const QString name = i <= qsizetype(std::size(cases)) ? QString::fromLatin1(cases[i - 1].name) : wanted[i].toString();
        EXPECT_TRUE(recorder.missing.contains(wanted[i])) << name.toStdString();
        EXPECT_EQ(recorder.logos->find(wanted[i]), nullptr) << name.toStdString();
    }
    // Refused before anything was decoded or kept: only the good logo's picture is on disk.
    EXPECT_EQ(QDir(cache.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);
}

TEST(LogoDecoding, SvgIsRenderedAtTheSizeDrawnAndSeeThroughLogosGetAPlate)
{
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\">"
                           "<circle cx=\"10\" cy=\"5\" r=\"4\" fill=\"#000000\"/></svg>";
    // The 20×10 view box rendered 200 wide gives 200×100, drawn at that size rather than scaled
    // afterwards.
    const QImage drawn = logos::decodeLogo(svg, 200);
    EXPECT_EQ(drawn.size(), QSize(200, 100));
    EXPECT_TRUE(near(centreOf(drawn), Qt::black));
    // Pixel (2, 2) lies well outside the circle, which is centred at (100, 50) with radius 40, so
    // it stays transparent.
    EXPECT_EQ(drawn.pixelColor(2, 2).alpha(), 0);
    // A black logo on a dark face: behind its transparent parts, the light plate.
    const QImage button = logos::platedLogo(drawn, 32);
    EXPECT_TRUE(near(centreOf(button), Qt::black));
    // (3, 12) is inside the box but outside the circle, so only the plate behind the transparent
    // part can make it light.
    EXPECT_GT(button.pixelColor(3, 12).lightness(), 200);
    // Row 3 is above the box, where no plate is drawn.
    EXPECT_EQ(button.pixelColor(3, 3).alpha(), 0);  // outside the logo's box
    // An opaque logo has no plate around it.
    QImage opaque(20, 10, QImage::Format_RGB32);
    opaque.fill(Qt::darkBlue);
    // A 20×10 opaque image fitted into 32 fills rows 8 to 23, so (1, 12) shows the logo's own
    // colour.
    EXPECT_TRUE(near(logos::platedLogo(opaque, 32).pixelColor(1, 12), QColor(Qt::darkBlue)));
    // Raster logos are never enlarged when kept; JPEG, GIF and WebP read as PNG does.
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::red);
    for (const char* format : {"png", "jpeg", "gif", "webp"}) {
        QByteArray bytes;
        // The buffer writes into bytes; for GIF the array is replaced outright by the built image.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Qt writes no GIF: one made byte by byte.
        if (QByteArray(format) == "gif")
            bytes = GifBuilder(16, 16).image(0, 0, 16, 16, 1).bytes();
        else
            ASSERT_TRUE(small.save(&buffer, format)) << format;
        // Asked for 128 but a 16×16 raster is returned at 16×16, never scaled up.
        const QImage decoded = logos::decodeLogo(bytes, 128);
        EXPECT_EQ(decoded.size(), QSize(16, 16)) << format;
        // The wider tolerance of 24 allows for JPEG's lossy colours.
        EXPECT_TRUE(near(centreOf(decoded), Qt::red, 24)) << format;
    }
    // A claimed side of 4097 is refused while an image of 4096×8 decodes, so the size limit lies
    // between them.
    EXPECT_TRUE(logos::decodeLogo(pngClaiming(4097, 10), 128).isNull());
    EXPECT_FALSE(logos::decodeLogo(logoPng(Qt::red, {4096, 8}), 128).isNull());
}

TEST(LogoAddresses, OnlyWebAddressesAndLocalFiles)
{
    struct Case {
        const char* tvgLogo;
        const char* guideIcon;
        const char* expected;  // empty: none
    };
    // The first address is preferred, and the second is used when the first is empty or refused.
    // Surrounding spaces are trimmed, a plain path becomes a file address and .. is resolved;
    // other schemes, remote file hosts, relative names and hostless web addresses give none.
    const Case cases[] = {
        {"http://127.0.0.1/a.png", "http://127.0.0.1/b.png", "http://127.0.0.1/a.png"},
        {"", " https://127.0.0.1/b.png ", "https://127.0.0.1/b.png"},
        {"ftp://127.0.0.1/a.png", "http://127.0.0.1/b.png", "http://127.0.0.1/b.png"},
        {"/usr/share/logo.png", "", "file:///usr/share/logo.png"},
        {"file:///usr/share/../share/logo.png", "", "file:///usr/share/logo.png"},
        {"file://otherhost/logo.png", "", ""},
        {"data:image/png;base64,AAAA", "", ""},
        {"logo.png", "javascript:alert(1)", ""},
        {"http:///nohost.png", "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> got =
            logos::logoAddress(QString::fromUtf8(c.tvgLogo), QString::fromUtf8(c.guideIcon));
        // No address is compared as an empty string, matching the empty expected value.
        EXPECT_EQ(got ? got->toString() : QString(), QString::fromUtf8(c.expected)) << c.tvgLogo << " " << c.guideIcon;
    }
}

TEST(LogoCacheBudget, TheLeastRecentlyUsedGoFirst)
{
    QTemporaryDir folder;
    // The budget of 1 byte does not stop the six stores asserted below; trimming is checked later
    // by opening a second cache over the same folder.
    logos::LogoCache cache(folder.path(), 1);  // trimmed below by hand
    // A pattern of varied pixels keeps each stored PNG from compressing to almost nothing, so all
    // six files are of similar size.
    QImage noise(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 91) % 256));
    QList<QUrl> addresses;
    for (int i = 0; i < 6; ++i) {
        addresses.append(QUrl(QStringLiteral("http://127.0.0.1/%1.png").arg(i)));
        ASSERT_TRUE(cache.store(addresses.last(), noise, "\"e\"", {}, 0));
    }
    // Average bytes per logo, counting everything the cache reports as used.
    const qint64 each = cache.bytesUsed() / 6;
    // Used longest ago first: 0 .. 5, then 0 used again.
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < 6; ++i) {
        // Both the picture and its .json companion, whose path is the picture's with the extension
        // replaced, get the same time.
        for (const QString& path : {cache.imagePath(addresses[i]), cache.imagePath(addresses[i]).replace(".png", ".json")}) {
            QFile f(path);
            // The file is opened read-write so that its modification time can be set.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime);
        }
    }
    // Reading logo 0 is expected to mark it as used now, making it the newest of the six.
    EXPECT_FALSE(cache.image(addresses[0]).isNull());  // now the most recent
    // A budget of 3.5 logos holds three but not four, so the three used longest ago, 1, 2 and 3,
    // are removed and 0, 4 and 5 remain.
    logos::LogoCache trimmed(folder.path(), each * 3 + each / 2);
    EXPECT_LE(trimmed.bytesUsed(), each * 3 + each / 2);
    const QList<bool> kept{trimmed.entry(addresses[0]).has_value(), trimmed.entry(addresses[1]).has_value(),
                           trimmed.entry(addresses[2]).has_value(), trimmed.entry(addresses[3]).has_value(),
                           trimmed.entry(addresses[4]).has_value(), trimmed.entry(addresses[5]).has_value()};
    EXPECT_EQ(kept, (QList<bool>{true, false, false, false, true, true}));
}

}  // namespace
}  // namespace vistrelo::test
