/*
 * Tests the guide reader and its data from the smallest pieces up: channel-name keys, playlist
 * extras, XMLTV times and capped texts are checked against tables, then whole guides are read from
 * memory. Every read goes through readBytes, which feeds a QBuffer to readXmltv, lets it fill a
 * GuideData and finishes that data before any lookup. The ReadScope comes from fixtureScope (the
 * fixture's four list channels and its fixed now), and single tests change the wanted channels,
 * the window, the language, the size cap or the cancel flag. Hostile guides are also measured for
 * peak resident memory, and the fast capped text is compared with a plain character-by-character
 * model.
 */
#include "guide/channel_match.h"
#include "guide/guide_data.h"
#include "guide/inflating_device.h"
#include "guide/xmltv_reader.h"
#include "guide_fixture.h"
#include "hostile_guides.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <zlib.h>

namespace g = vistrelo::guide;
using vistrelo::test::fixtureBytes;
using vistrelo::test::fixtureChannels;
using vistrelo::test::fixtureNow;
using vistrelo::test::utcMs;

namespace vistrelo::guide {
// gtest finds this printer through the enum's namespace, so a failed result check prints a name
// instead of a number. The names are indexed by the enumerator's value, so they must stay in
// declaration order, and every added result needs its name here.
void PrintTo(ReadResult r, std::ostream* os)
{
    static const char* const names[] = {"Complete", "NotXmltv", "XmlError", "GzipError", "TooLarge", "Cancelled", "TooDeep", "MarkupTooLong"};
    *os << names[int(r)];
}
// Prints only start, stop and title, which is enough to tell programmes apart when a list or
// optional comparison fails.
void PrintTo(const Programme& p, std::ostream* os)
{
    *os << "{" << p.start << ", " << p.stop << ", " << p.title.toStdString() << "}";
}
}  // namespace vistrelo::guide

namespace {

// ---- Names -------------------------------------------------------------------------------

struct NameCase {
    // name labels the row in failure output; input is the raw channel name and key is what
    // normalisedName must return for it.
    const char* name;
    QString input;
    QString key;
};

// Keys are lower case, with white space, punctuation and accents dropped: "BBC One" gives
// "bbcone". The second key is two adjacent literals, which the compiler joins into "daserstehd".
// Text of only punctuation and empty text both give an empty key.
const NameCase kNameCases[] = {
    {"case", QStringLiteral("BBC One"), QStringLiteral("bbcone")},
    {"spaces and punctuation", QStringLiteral("  Das-Erste (HD)! "), QStringLiteral("dasersteh" "d")},
    {"accents", QStringLiteral("ARTE Télé"), QStringLiteral("artetele")},
    {"german sharp s folds", QStringLiteral("Straße TV"), QStringLiteral("strassetv")},
    {"letters without decomposition fold as the search folds them", QStringLiteral("Ørsted Æble"),
     QStringLiteral("orstedaeble")},
    {"digits kept", QStringLiteral("Rai 3"), QStringLiteral("rai3")},
    {"ligature and full width", QStringLiteral("ﬁlm ＴＶ"), QStringLiteral("filmtv")},
    {"cyrillic kept, its breve dropped like any accent", QStringLiteral("Первый канал"), QStringLiteral("первыиканал")},
    {"only punctuation", QStringLiteral(" - . "), QString()},
    {"empty", QString(), QString()},
};

// All rows run in one test, so streaming c.name identifies the row that failed.
TEST(GuideNames, NormalisedNameComparesWithoutCaseAccentsSpacesAndPunctuation)
{
    for (const NameCase& c : kNameCases)
        EXPECT_EQ(g::normalisedName(c.input), c.key) << c.name;
}

TEST(GuideNames, GuideIdAndAddresses)
{
    // The extras are percent-encoded and joined by "&". Only the tvg-id value comes back, decoded,
    // so "Das%20Erste.de" gives "Das Erste.de".
    EXPECT_EQ(g::tvgIdFromExtras(QStringLiteral("user-agent=VLC%2F3&tvg-id=Das%20Erste.de&tvg-logo=x")),
              "Das Erste.de");
    // An encoded "%26" inside another value is no separator. Extras without a tvg-id, or no extras
    // at all, give an empty id.
    EXPECT_EQ(g::tvgIdFromExtras(QStringLiteral("tvg-logo=a%26b")), "");
    EXPECT_EQ(g::tvgIdFromExtras(QString()), "");
    // Addresses are split at commas and trimmed. Empty pieces and repeats go, and the first of
    // each is kept in order, so three addresses with one repeat give two.
    EXPECT_EQ(g::splitGuideAddresses(QStringLiteral(" http://a/x.xml.gz ,, http://b/y.xml,http://a/x.xml.gz")),
              (QStringList{"http://a/x.xml.gz", "http://b/y.xml"}));
}

// ---- Times -------------------------------------------------------------------------------

struct TimeCase {
    const char* name;
    QString text;
    // When ms holds no value, parseXmltvTime must reject the text.
    std::optional<qint64> ms;
};

// Offsets are subtracted to reach UTC: 19:00 at +0100 is 18:00 UTC, 14:00 at -0500 is 19:00 UTC,
// and 00:30 on the 14th at +0100 is 23:30 UTC on the 13th. The rejected rows cover impossible
// dates and hours, a letter O among the digits, wrong lengths, named zones and offsets out of
// range.
const TimeCase kTimeCases[] = {
    {"positive offset", QStringLiteral("20261213190000 +0100"), utcMs(2026, 12, 13, 18, 0)},
    {"negative offset", QStringLiteral("20261213140000 -0500"), utcMs(2026, 12, 13, 19, 0)},
    {"offset crosses the date", QStringLiteral("20261214003000 +0100"), utcMs(2026, 12, 13, 23, 30)},
    {"no offset is UTC", QStringLiteral("20261213190000"), utcMs(2026, 12, 13, 19, 0)},
    {"offset without space", QStringLiteral("20261213190000+0100"), utcMs(2026, 12, 13, 18, 0)},
    {"offset with colon", QStringLiteral("20261213190000 +01:00"), utcMs(2026, 12, 13, 18, 0)},
    {"minutes only", QStringLiteral("202612131900 +0000"), utcMs(2026, 12, 13, 19, 0)},
    {"leap day", QStringLiteral("20280229120000 +0000"), utcMs(2028, 2, 29, 12, 0)},
    {"seconds kept", QStringLiteral("20261213190030 +0000"), utcMs(2026, 12, 13, 19, 0) + 30000},
    {"month 13", QStringLiteral("20261313190000 +0100"), std::nullopt},
    {"31 november", QStringLiteral("20261131190000 +0100"), std::nullopt},
    {"29 february in a common year", QStringLiteral("20270229120000 +0000"), std::nullopt},
    {"hour 24", QStringLiteral("20261213240000 +0000"), std::nullopt},
    {"letters", QStringLiteral("2026121319OO00 +0000"), std::nullopt},
    {"short", QStringLiteral("202612"), std::nullopt},
    {"odd digit count", QStringLiteral("2026121319000 +0000"), std::nullopt},
    {"bad zone", QStringLiteral("20261213190000 CET"), std::nullopt},
    {"offset too large", QStringLiteral("20261213190000 +9900"), std::nullopt},
    {"empty", QString(), std::nullopt},
};

TEST(GuideTimes, ParsesXmltvTimesWithTheirOffsets)
{
    // The optional is compared as a whole, so a row that expects rejection fails if any value
    // comes back.
    for (const TimeCase& c : kTimeCases)
        EXPECT_EQ(g::parseXmltvTime(c.text), c.ms) << c.name;
}

// ---- Reading the fixture -----------------------------------------------------------------

g::ReadScope fixtureScope()
{
    // The scope wants the four channels a list would give and pins now to 18:30 UTC. The kept
    // window and now-and-next therefore never depend on the real clock.
    g::ReadScope scope;
    scope.wanted = g::WantedChannels::of(fixtureChannels());
    scope.nowMs = fixtureNow();
    return scope;
}

struct Read {
    g::ReadReport report;
    g::GuideData data;
};

// Plain and compressed bytes take the same path through one read-only QBuffer, and the reader
// tells gzip from plain XML on its own. data.finish() runs whatever the result, so tests of
// damaged input can still see what was read before the break.
Read readBytes(const QByteArray& bytes, const g::ReadScope& scope = fixtureScope())
{
    Read out;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    out.report = g::readXmltv(buffer, scope, out.data);
    out.data.finish();
    return out;
}

// A channel that was not kept gives an empty list, just like one with no programmes. Tests that
// must tell these apart use programmes().has_value().
QStringList titles(const g::GuideData& data, const char* id)
{
    QStringList out;
    if (const std::optional<QList<g::Programme>> list = data.programmes(QString::fromLatin1(id))) {
        for (const g::Programme& p : *list)
            out.append(p.title);
    }
    return out;
}

// The parameter is the fixture's file name, read once plain and once compressed.
class FixtureRead : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureRead, KeepsTheListsChannelsInTheWindowAndSkipsTheMalformedProgramme)
{
    const QByteArray bytes = fixtureBytes(GetParam());
    // fixtureBytes returns empty bytes when the file cannot be opened. A missing fixture therefore
    // stops the test here instead of showing up as a read error.
    ASSERT_FALSE(bytes.isEmpty());
    const Read r = readBytes(bytes);
    EXPECT_EQ(r.report.result, g::ReadResult::Complete) << r.report.message.toStdString();
    // The fixture holds exactly one programme the reader cannot take. It is counted and skipped,
    // and the read is still Complete.
    EXPECT_EQ(r.report.skippedProgrammes, 1);
    // The unknown channel is not kept; the three of the list are.
    EXPECT_EQ(r.data.channelCount(), 3);
    // An unwanted channel is absent altogether, not present with an empty list.
    EXPECT_FALSE(r.data.programmes(QStringLiteral("unknown.xx")).has_value());
    // Entity and CDATA read as text; next week's and yesterday's programmes are left out.
    EXPECT_EQ(titles(r.data, "erste.de"), (QStringList{"Tagesschau & Wetter", "Tatort: <Der Fall>", "Nachtmagazin"}));
    // bbc1.uk is matched by its tvg-id. So is erste.de above, although the list writes it as
    // "erste.DE"; the id match ignores case.
    EXPECT_EQ(titles(r.data, "bbc1.uk"), (QStringList{"News at Six", "Evening Show"}));
    // arte.fr has no tvg-id in the list and is found through the name "Arte tele", which
    // normalises like the guide's "ARTE Télé".
    EXPECT_EQ(titles(r.data, "arte.fr"), (QStringList{"Arte Journal", "Doku"}));
    // Across midnight, in the source's own zone.
    const g::Programme night = r.data.programmes(QStringLiteral("erste.de"))->at(2);
    EXPECT_EQ(night.start, utcMs(2026, 12, 13, 22, 30));
    // Its stop lands exactly on midnight UTC of the 14th, so the date change is carried through
    // the offset.
    EXPECT_EQ(night.stop, utcMs(2026, 12, 14, 0, 0));
    // Two zones in one channel, in order of the real time.
    const g::Programme evening = r.data.programmes(QStringLiteral("bbc1.uk"))->at(1);
    // The channel mixes two zones. The second kept programme is the one at 19:00 UTC, so the list
    // is ordered by real time, not by clock text.
    EXPECT_EQ(evening.start, utcMs(2026, 12, 13, 19, 0));
}

// The test name comes from the tenth character. "guide.xml" has nine characters, so index 9 is its
// terminating NUL and reads as false. "guide.xml.gz" has a dot at that index.
INSTANTIATE_TEST_SUITE_P(PlainAndGzip, FixtureRead, ::testing::Values("guide.xml", "guide.xml.gz"),
                         [](const auto& info) { return std::string(info.param[9] ? "gzip" : "plain"); });

TEST(GuideRead, NowAndNextByIdAndByNameInLocalTime)
{
    const Read r = readBytes(fixtureBytes("guide.xml"));
    const QList<g::ChannelKey> channels = fixtureChannels();

    // At 18:30 UTC, Tagesschau is running. The expected texts show every time one hour after UTC,
    // so 18:00 UTC prints as 19:00.
    const g::NowNext erste = r.data.nowNext(channels[0], fixtureNow());
    ASSERT_TRUE(erste.now && erste.next);
    EXPECT_EQ(g::formatNow(*erste.now), QStringLiteral("Now 19:00\u201320:00 Tagesschau & Wetter"));
    EXPECT_EQ(g::formatNext(*erste.next), QStringLiteral("Next 20:00\u201321:30 Tatort: <Der Fall>"));

    // By name only: "Arte tele;France" finds "ARTE Télé".
    EXPECT_EQ(g::nowNextText(r.data.nowNext(channels[2], fixtureNow())),
              QStringLiteral("Now 18:45\u201320:00 Arte Journal\nNext 20:00\u201321:55 Doku"));

    // Between two programmes: nothing now, the next one still shows.
    const g::NowNext gap = r.data.nowNext(channels[0], utcMs(2026, 12, 13, 21, 0));
    // At 21:00 UTC one programme has ended and the next has not begun. Now is empty, while next
    // still holds Nachtmagazin, shown as 23:30–01:00.
    EXPECT_FALSE(gap.now);
    ASSERT_TRUE(gap.next);
    EXPECT_EQ(g::formatNext(*gap.next), QStringLiteral("Next 23:30\u201301:00 Nachtmagazin"));

    // A channel the guide does not know, and one after its last programme.
    EXPECT_EQ(g::nowNextText(r.data.nowNext(channels[3], fixtureNow())), QString());
    // channels[3] is unknown to the guide, and 02:00 UTC lies after erste.de's last stop. Both
    // give an empty text rather than a partial one.
    EXPECT_EQ(g::nowNextText(r.data.nowNext(channels[0], utcMs(2026, 12, 14, 2, 0))), QString());
}

TEST(GuideRead, AnIdTheGuideLacksFallsBackToTheName)
{
    // The only wanted channel has an id the guide lacks, plus a name. The read still finds bbc1.uk
    // through that name and keeps nothing else.
    const Read r = readBytes(fixtureBytes("guide.xml"),
                             [] {
                                 g::ReadScope s = fixtureScope();
                                 s.wanted = g::WantedChannels::of({{"wrong.id", "BBC1"}});
                                 return s;
                             }());
    // channelFor answers with the guide's own id that the list key resolved to.
    EXPECT_EQ(r.data.channelFor({QStringLiteral("wrong.id"), QStringLiteral("BBC1")}), "bbc1.uk");
    EXPECT_EQ(titles(r.data, "bbc1.uk").size(), 2);
    EXPECT_EQ(r.data.channelCount(), 1);
}

TEST(GuideRead, NothingWantedKeepsNothing)
{
    g::ReadScope scope = fixtureScope();
    // An empty wanted set is no error: the read completes and keeps no channel at all.
    scope.wanted = {};
    const Read r = readBytes(fixtureBytes("guide.xml"), scope);
    EXPECT_EQ(r.report.result, g::ReadResult::Complete);
    EXPECT_TRUE(r.data.isEmpty());
}

QByteArray gzip(const QByteArray& data)
{
    // compressBound covers deflate output with a zlib wrapper. The 64 spare bytes make room for
    // gzip's larger header and trailer, so one Z_FINISH call can end the stream inside the buffer.
    QByteArray out(int(compressBound(uLong(data.size())) + 64), '\0');
    z_stream z{};
    // Window bits of 16 + MAX_WBITS ask zlib for a gzip wrapper instead of a zlib one, the form
    // the reader is given for compressed guides.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer is trimmed to the bytes deflate wrote, as counted in total_out.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST(GuideRead, DamagedInputKeepsWhatCameBeforeTheFault)
{
    const QByteArray xml = fixtureBytes("guide.xml");
    // The cut falls just before the third erste.de title, so the document ends inside that
    // programme's title element.
    const qsizetype cut = xml.indexOf("Nachtmagazin");

    // Cut short, plain and compressed.
    const Read plain = readBytes(xml.left(cut));
    // The read reports the break as XmlError, yet it keeps the two programmes that closed before
    // it.
    EXPECT_EQ(plain.report.result, g::ReadResult::XmlError);
    EXPECT_EQ(titles(plain.data, "erste.de"), (QStringList{"Tagesschau & Wetter", "Tatort: <Der Fall>"}));
    const QByteArray gz = fixtureBytes("guide.xml.gz");
    // Dropping the last 20 bytes removes the 8-byte gzip trailer and part of the compressed
    // stream. The fault therefore shows as GzipError rather than as an XML error.
    const Read cutGzip = readBytes(gz.left(gz.size() - 20));
    EXPECT_EQ(cutGzip.report.result, g::ReadResult::GzipError);

    // Not well-formed in the middle.
    QByteArray broken = xml;
    // A mismatched end tag makes the document not well-formed at the third title. The two earlier
    // programmes stay again.
    broken.replace("<title>Nachtmagazin</title>", "<title>Nacht</titel>");
    const Read bad = readBytes(broken);
    EXPECT_EQ(bad.report.result, g::ReadResult::XmlError);
    EXPECT_EQ(titles(bad.data, "erste.de").size(), 2);

    // Damaged compressed data.
    QByteArray mangled = gz;
    // Bytes 20 to 59 are flipped with 0x5a, which damages the compressed stream near its start.
    for (qsizetype i = 20; i < 60; ++i)
        mangled[i] = char(mangled[i] ^ 0x5a);
    EXPECT_EQ(readBytes(mangled).report.result, g::ReadResult::GzipError);

    // Other documents.
    EXPECT_EQ(readBytes("<?xml version=\"1.0\"?><rss/>").report.result, g::ReadResult::NotXmltv);
    // Well-formed XML with a root other than tv gives NotXmltv, while empty input counts as
    // XmlError.
    EXPECT_EQ(readBytes("").report.result, g::ReadResult::XmlError);
}

TEST(GuideRead, ConcatenatedGzipMembersAndTrailingPaddingReadAsOne)
{
    const QByteArray xml = fixtureBytes("guide.xml");
    // The split falls before the first programme. Neither member holds a whole document, so only
    // reading both in a row yields the three erste.de titles.
    const qsizetype half = xml.indexOf("<programme");
    // Two gzip members back to back, followed by 16 zero bytes, must read as one stream. The
    // reader has to go on into the second member and accept the zero padding at the end.
    const Read r = readBytes(gzip(xml.left(half)) + gzip(xml.mid(half)) + QByteArray(16, '\0'));
    EXPECT_EQ(r.report.result, g::ReadResult::Complete) << r.report.message.toStdString();
    EXPECT_EQ(titles(r.data, "erste.de").size(), 3);
}

TEST(GuideRead, TheInflatedCapStopsAGuideThatCompressesTooWell)
{
    // 4 MiB of spaces inside the document compress to a few KiB.
    QByteArray xml = fixtureBytes("guide.xml");
    // The spaces go before the first programme, where XML allows white space. The document stays
    // valid and only its size changes.
    xml.insert(xml.indexOf("<programme"), QByteArray(4 * 1024 * 1024, ' '));
    g::ReadScope scope = fixtureScope();
    // With a 1 MiB cap, both the compressed and the plain form stop with TooLarge. The cap
    // therefore counts the bytes the reader takes in after inflating, whether or not the input was
    // compressed.
    scope.maxInflatedBytes = 1024 * 1024;
    const QByteArray compressed = gzip(xml);
    // Staying under 64 KiB compressed shows that the cap stops the read, not the size of the bytes
    // handed in.
    ASSERT_LT(compressed.size(), 64 * 1024);
    EXPECT_EQ(readBytes(compressed, scope).report.result, g::ReadResult::TooLarge);
    EXPECT_EQ(readBytes(xml, scope).report.result, g::ReadResult::TooLarge);
    // Under the cap the same guide reads.
    scope.maxInflatedBytes = 8 * 1024 * 1024;
    EXPECT_EQ(readBytes(compressed, scope).report.result, g::ReadResult::Complete);
}

TEST(GuideRead, ACancelledReadSaysSo)
{
    QByteArray xml = fixtureBytes("guide.xml");
    // 2000 programmes for the unwanted channel x go before the first programme, so much input
    // remains once the read has started.
    QByteArray many;
    for (int i = 0; i < 2000; ++i)
        many += "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"x\"><title>t</title></programme>\n";
    xml.insert(xml.indexOf("<programme"), many);
    // The flag is already set before the read starts, and the read must answer Cancelled rather
    // than Complete.
    const std::atomic<bool> cancel{true};
    g::ReadScope scope = fixtureScope();
    scope.cancel = &cancel;
    EXPECT_EQ(readBytes(xml, scope).report.result, g::ReadResult::Cancelled);
}

// ---- Capped texts ------------------------------------------------------------------------

struct CapCase {
    // max is the cap in UTF-16 units, the ellipsis included; kept is the text that must come back.
    const char* name;
    QString input;
    qsizetype max;
    QString kept;
};

// Used to check that no cut leaves half of a surrogate pair behind.
const QString kSmile = QStringLiteral("\U0001F600");  // two UTF-16 units

// With a cap of 5, "abcdef" has one unit too many, so four are kept and the ellipsis makes five:
// "abcd…". In "abc defgh" the four kept units end in a space, which is dropped before the
// ellipsis. "abc" plus the smiley leaves a lone high surrogate at unit four, which is also
// dropped, while "ab" plus the smiley fits whole into four units. Trailing spaces never count
// toward the cap.
const CapCase kCapCases[] = {
    {"short text unchanged", QStringLiteral("News at Six"), 300, QStringLiteral("News at Six")},
    {"white space folded and trimmed", QStringLiteral("  News \n\t at  Six "), 300, QStringLiteral("News at Six")},
    {"exactly the cap", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
    {"one over the cap", QStringLiteral("abcdef"), 5, QStringLiteral("abcd\u2026")},
    {"trailing space beyond the cap is no cut", QStringLiteral("abcde   "), 5, QStringLiteral("abcde")},
    {"no space before the ellipsis", QStringLiteral("abc defgh"), 5, QStringLiteral("abc\u2026")},
    {"no half surrogate pair", QStringLiteral("abc") + kSmile + QStringLiteral("zz"), 5, QStringLiteral("abc\u2026")},
    {"a pair that fits stays whole", QStringLiteral("ab") + kSmile + QStringLiteral("zz"), 5,
     QStringLiteral("ab") + kSmile + QStringLiteral("\u2026")},
    {"empty", QString(), 5, QString()},
};

TEST(GuideText, CappedTextFoldsSpacesAndCutsWithAnEllipsis)
{
    for (const CapCase& c : kCapCases)
        EXPECT_EQ(g::cappedText(c.input, c.max), c.kept) << c.name;
    // In pieces as in one.
    g::CappedText pieces(5);
    for (const char* piece : {"ab", " ", " c", "defg"})
        pieces.append(QString::fromLatin1(piece));
    EXPECT_EQ(pieces.result(), QStringLiteral("ab c\u2026"));
}

// The capped text built character by character, the plain way: what the quicker one must
// give for any text, cap and split into pieces.
QString cappedOneByOne(const QStringList& pieces, qsizetype max)
{
    // The model holds a pending space instead of writing it, so leading and trailing white space
    // never enter the text.
    QString text;
    bool space = false, cut = false;
    for (const QString& piece : pieces) {
        for (qsizetype i = 0; i < piece.size() && !cut; ++i) {
            if (piece[i].isSpace()) {
                // A space only counts once something has been written, and any run of white space
                // becomes one pending space.
                space = !text.isEmpty();
                continue;
            }
            // A pending space costs a unit together with the character after it. The first
            // character that does not fit sets cut, and the inner loop's test then skips every
            // later piece too.
            if (text.size() + (space ? 2 : 1) > max) {
                cut = true;
                break;
            }
            if (space)
                text.append(u' ');
            space = false;
            text.append(piece[i]);
        }
    }
    if (!cut)
        return text;
    // Once cut, max - 1 units are kept to leave room for the ellipsis. With max 1 nothing is kept,
    // and the result is the ellipsis alone.
    QString out = text.left(std::max<qsizetype>(0, max - 1));
    // A trailing high surrogate would be half a pair, and a trailing space would stand before the
    // ellipsis. Both are chopped, as often as needed.
    while (!out.isEmpty() && (out.back().isHighSurrogate() || out.back() == u' '))
        out.chop(1);
    return out + u'\u2026';
}

TEST(GuideText, CappedTextInAnyPiecesGivesWhatOneCharacterAtATimeGives)
{
    // The texts mix tabs, newlines, a no-break space, surrogate pairs and a long repeat. Folding,
    // pairs and cuts each meet many caps.
    const QString texts[] = {
        QStringLiteral("  Heute im\tStudio:\n alles  über  \u00a0Köln "),
        QStringLiteral("one"),
        QStringLiteral("   "),
        QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" cd ") + QString::fromUcs4(U"\U0001F600"),
        QStringLiteral("word ") .repeated(12),
    };
    for (const QString& text : texts) {
        // Caps run from 1 to two past the length, so both cut and uncut results are covered.
        for (qsizetype max = 1; max <= text.size() + 2; ++max) {
            // Every split point is tried, including an empty first or second piece.
            for (qsizetype split = 0; split <= text.size(); ++split) {
                const QStringList pieces{text.left(split), text.mid(split)};
                g::CappedText capped(max);
                for (const QString& piece : pieces)
                    capped.append(piece);
                // ASSERT stops at the first difference; otherwise the nested loops could print
                // thousands of failures.
                ASSERT_EQ(capped.result(), cappedOneByOne(pieces, max))
                    << text.toStdString() << " max " << max << " split " << split;
            }
        }
    }
}

// Text cut where the reader sees it must still be well-formed XML: never inside an entity
// reference, nor inside a character's bytes; in UTF-16 the guide reads as in UTF-8.
TEST(GuideText, LongTextsAreCutCleanlyInEveryEncoding)
{
    // A three-byte euro alternates with a five-byte entity, so a cut by bytes would almost always
    // land inside a character or an entity reference.
    const QString euro = QStringLiteral("\u20ac");  // three bytes in UTF-8
    QByteArray xml = fixtureBytes("guide.xml");
    QByteArray longTitle;
    for (int i = 0; i < 40000; ++i)
        longTitle += i % 2 ? QByteArray("&amp;") : euro.toUtf8();
    // Makes sure the replace below finds its target, so that the long title really takes the place
    // of the short one.
    ASSERT_TRUE(xml.contains("<title lang=\"de\">Tagesschau &amp; Wetter</title>"));
    xml.replace("<title lang=\"de\">Tagesschau &amp; Wetter</title>", "<title>" + longTitle + "</title>");
    QString expected;
    // Even indexes are the euro and odd indexes the ampersand the entity reads as, for
    // kMaxTitleChars - 1 characters, then the ellipsis.
    for (int i = 0; i < g::kMaxTitleChars - 1; ++i)
        expected += i % 2 ? QStringLiteral("&") : euro;
    expected += u'\u2026';

    const Read utf8 = readBytes(xml);
    EXPECT_EQ(utf8.report.result, g::ReadResult::Complete) << utf8.report.message.toStdString();
    EXPECT_EQ(titles(utf8.data, "erste.de").value(0), expected);

    // The declaration is changed to UTF-16 so that it agrees with the bytes built below.
    const QString text = QString::fromUtf8(xml).replace(QStringLiteral("encoding=\"UTF-8\""),
                                                        QStringLiteral("encoding=\"UTF-16\""));
    // The string's UTF-16 code units are taken as raw bytes, with no byte order mark.
    QByteArray le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray be = le;
    // Swapping each byte pair gives the big-endian form.
    for (qsizetype i = 0; i + 1 < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    // (Qt's reader itself does not take UTF-16BE without its byte order mark.)
    for (const QByteArray& utf16 : {QByteArray("\xff\xfe") + le, le, QByteArray("\xfe\xff") + be}) {
        const Read r = readBytes(utf16);
        EXPECT_EQ(r.report.result, g::ReadResult::Complete) << r.report.message.toStdString();
        EXPECT_EQ(titles(r.data, "erste.de").value(0), expected);
        EXPECT_EQ(titles(r.data, "bbc1.uk"), (QStringList{"News at Six", "Evening Show"}));
    }
}

// ---- Hostile guides ---------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed blocks in quarantine, still resident.
constexpr qint64 kReadPeakBoundKiB = 256 * 1024;
#else
// The inflater's and the XML reader's buffers, one capped token and what is kept.
constexpr qint64 kReadPeakBoundKiB = 48 * 1024;
#endif
constexpr qint64 kMiB = 1024 * 1024;

struct HostileCase {
    // kind and size are handed to hostileGuide; result is the expected read result.
    const char* name;
    vistrelo::test::Hostile kind;
    qint64 size;
    g::ReadResult result;
    QString bigTitle;  // what is kept of big.tv's programme; empty: none
    bool goodKept;     // the harmless channel around it still reads
};

// What a title made only of x's becomes once capped: kMaxTitleChars - 1 of them, then the
// ellipsis.
const QString kCutTitle = QString(g::kMaxTitleChars - 1, u'x') + u'\u2026';

// Huge titles, as text or as CDATA, come back capped, and the read completes. A huge display name
// or a skipped description leaves the programme's title untouched. An oversized attribute or
// comment stops the read with MarkupTooLong, and then good.tv is not kept either.
const HostileCase kHostileCases[] = {
    // 46 KB compressed; 2.7 GiB before the depth cap.
    {"deep_nesting", vistrelo::test::Hostile::Deep, 15'700'000, g::ReadResult::TooDeep, {}, true},
    {"title_of_500_MB", vistrelo::test::Hostile::HugeTitle, 500 * kMiB, g::ReadResult::Complete, kCutTitle, true},
    {"cdata_title_of_100_MB", vistrelo::test::Hostile::HugeCDataTitle, 100 * kMiB, g::ReadResult::Complete,
     kCutTitle, true},
    {"display_name_of_450_MB", vistrelo::test::Hostile::HugeDisplayName, 450 * kMiB, g::ReadResult::Complete,
     QStringLiteral("Big Show"), true},
    {"skipped_description_of_480_MB", vistrelo::test::Hostile::HugeSkippedDesc, 480 * kMiB,
     g::ReadResult::Complete, QStringLiteral("Big Show"), true},
    {"attribute_of_100_MB", vistrelo::test::Hostile::HugeAttribute, 100 * kMiB, g::ReadResult::MarkupTooLong, {},
     false},
    {"comment_of_100_MB", vistrelo::test::Hostile::HugeComment, 100 * kMiB, g::ReadResult::MarkupTooLong, {}, false},
};

// Names the case in gtest's output instead of dumping the struct's bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileRead : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRead, IsBoundedInMemoryAndKeepsOnlyCappedText)
{
    const HostileCase& c = GetParam();
    const QByteArray compressed = vistrelo::test::hostileGuide(c.kind, c.size, fixtureNow());
    // The input stays under 2 MiB, so the growth measured below comes from reading rather than
    // from holding the input.
    ASSERT_LT(compressed.size(), 2 * kMiB);
    g::ReadScope scope = fixtureScope();
    // Both channels are wanted by id and by name, so the programmes of big.tv and good.tv are kept
    // if they are read.
    scope.wanted = g::WantedChannels::of({{QStringLiteral("big.tv"), QStringLiteral("Big")},
                                          {QStringLiteral("good.tv"), QStringLiteral("Good Channel")}});

    // The peak is reset just before the read where that is possible. The resident size taken now
    // is the base that VmHWM is compared with.
    const bool peakKnown = vistrelo::test::restartPeakResident();
    const qint64 residentBefore = vistrelo::test::procStatusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const Read r = readBytes(compressed, scope);
    const qint64 elapsedMs = clock.elapsed();
    // Peak growth is the high-water mark after the read minus the resident size before it, both in
    // KiB.
    const qint64 peakGrowthKiB = vistrelo::test::procStatusKiB("VmHWM") - residentBefore;

    EXPECT_EQ(r.report.result, c.result) << r.report.message.toStdString();
    const QStringList big = titles(r.data, "big.tv");
    EXPECT_EQ(big.value(0), c.bigTitle);
    EXPECT_EQ(titles(r.data, "good.tv"), c.goodKept ? QStringList{"Still Here"} : QStringList{});
    // When the peak could not be reset, VmHWM may still hold an earlier peak of the process, so
    // the bound is only logged.
    if (peakKnown)
        EXPECT_LE(peakGrowthKiB, kReadPeakBoundKiB) << "read in " << elapsedMs << " ms";
    else
        GTEST_LOG_(INFO) << "no peak resident size to measure here (clear_refs)";
    // Time and peak are printed whatever the outcome, so runs can be compared.
    std::cout << "[ measured ] " << c.name << ": " << elapsedMs << " ms, peak +" << peakGrowthKiB / 1024
              << " MiB\n";
}

// Each case is named after its row.
INSTANTIATE_TEST_SUITE_P(Guides, HostileRead, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Guides as the world writes them ------------------------------------------------------

// A programme as the banner shows it: "Now ..." with its sub-title and description lines,
// then "Next ...".
QString shown(const g::NowNext& n)
{
    // Sub-title and description each take their own line, indented by two spaces, and only when
    // they are not empty. The next programme follows without them.
    QStringList lines;
    if (n.now) {
        lines.append(g::formatNow(*n.now));
        if (!n.now->subTitle.isEmpty())
            lines.append(QStringLiteral("  ") + n.now->subTitle);
        if (!n.now->description.isEmpty())
            lines.append(QStringLiteral("  ") + n.now->description);
    }
    if (n.next)
        lines.append(g::formatNext(*n.next));
    return lines.join(u'\n');
}

QByteArray tv(const QByteArray& body)
{
    // Wraps a body in an XML declaration and the tv root, so each form below writes only its
    // channels and programmes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" + body + "</tv>\n";
}

// Times below are Berlin's (+0100); the test runs at 19:30 there (18:30 UTC).
struct GuideForm {
    // shown is the expected text at fixtureNow(). language goes into the scope, and icon is the
    // expected iconFor result, empty when the guide gives none.
    const char* name;
    QByteArray xml;
    g::ChannelKey channel;
    QString shown;  // at fixtureNow()
    QString language = QStringLiteral("en");
    QString icon = {};
};

// At 18:30 UTC, a programme without a stop ends where the next begins, and the last one runs on
// ("Next from 20:15"). Times without a zone, cut to minutes, hours or a date, are UTC, so
// "2026121319" is 19:00 UTC, shown as 20:00. A list name matches any display name, and the first
// icon belongs to the channel. A shift of +3 h turns 16:00 at +0100 into 18:00 UTC, shown as
// 19:00. The desktop language picks the texts, matched without case or region; without a match,
// the first non-empty text is used.
const GuideForm kGuideForms[] = {
    {"no_stop_lasts_until_the_next_and_the_last_runs_on",
     tv("<channel id=\"a\"><display-name>A</display-name></channel>\n"
        "<programme start=\"20261213180000 +0100\" channel=\"a\"><title>Early</title></programme>\n"
        "<programme start=\"20261213190000 +0100\" channel=\"a\"><title>Current</title></programme>\n"
        "<programme start=\"20261213201500 +0100\" stop=\"\" channel=\"a\"><title>Last</title></programme>\n"),
     {QStringLiteral("a"), QString()}, QStringLiteral("Now 19:00\u201320:15 Current\nNext from 20:15 Last")},
    {"current_without_stop_is_the_last",
     tv("<programme start=\"20261213183000 +0100\" stop=\"20261213190000 +0100\" channel=\"a\"><title>Before</title></programme>\n"
        "<programme start=\"20261213190000 +0100\" channel=\"a\"><title>Open</title></programme>\n"),
     {QStringLiteral("a"), QString()}, QStringLiteral("Now from 19:00 Open")},
    {"truncated_times_without_zone_are_utc",
     tv("<programme start=\"202612131800\" stop=\"2026121319\" channel=\"a\"><title>Minutes</title></programme>\n"
        "<programme start=\"20261213190000\" stop=\"20261214\" channel=\"a\"><title>Till midnight</title></programme>\n"),
     {QStringLiteral("a"), QString()}, QStringLiteral("Now 19:00\u201320:00 Minutes\nNext 20:00\u201301:00 Till midnight")},
    {"every_display_name_matches",
     tv("<channel id=\"daserste.de\"><display-name>ARD</display-name><display-name lang=\"de\">Das Erste</display-name>"
        "<display-name>Das Erste HD</display-name><icon src=\"http://127.0.0.1:9/erste.png\"/><icon src=\"http://127.0.0.1:9/2.png\"/></channel>\n"
        "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"daserste.de\"><title>Tagesschau</title></programme>\n"),
     {QString(), QStringLiteral("Das Erste;Germany")}, QStringLiteral("Now 19:00\u201320:00 Tagesschau"), QStringLiteral("en"),
     QStringLiteral("http://127.0.0.1:9/erste.png")},
    {"titles_in_two_languages_take_the_desktops",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n"
     "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"a\">\r\n"
     "  <title lang=\"en\">Evening News</title><title lang=\"de-DE\">Abendnachrichten</title>\r\n"
     "  <sub-title lang=\"en\">Part 1</sub-title><sub-title lang=\"DE\">Teil 1</sub-title>\r\n"
     "  <desc lang=\"en\">Today.</desc><desc lang=\"de\">\r\n\r\n  Heute  im\r\nStudio: alles.\r\nZweite Zeile</desc>\r\n"
     "</programme>\r\n</tv>\r\n",
     {QStringLiteral("a"), QString()}, QStringLiteral("Now 19:00\u201320:00 Abendnachrichten\n  Teil 1\n  Heute im"),
     QStringLiteral("de")},
    {"no_text_in_the_desktops_language_takes_the_first",
     tv("<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"a\">"
        "<title lang=\"fr\"></title><title lang=\"fr\">Le Journal</title><title lang=\"en\">The News</title>"
        "<desc lang=\"fr\">Une ligne</desc></programme>\n"),
     {QStringLiteral("a"), QString()}, QStringLiteral("Now 19:00\u201320:00 Le Journal\n  Une ligne"), QStringLiteral("de")},
    {"doctype_is_read",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>"
     "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"a\"><title>T\xE9l\xE9</title></programme></tv>",
     {QStringLiteral("a"), QString()}, QStringLiteral("Now 19:00\u201320:00 T\u00E9l\u00E9")},
    {"shifted_channel_reaches_past_the_kept_window",
     tv("<programme start=\"20261213160000 +0100\" stop=\"20261213170000 +0100\" channel=\"a\"><title>Three hours on</title></programme>\n"
        "<programme start=\"20261213170000 +0100\" stop=\"20261213173000 +0100\" channel=\"a\"><title>After</title></programme>\n"),
     {QStringLiteral("a"), QString(), 3 * 3600 * 1000}, QStringLiteral("Now 19:00\u201320:00 Three hours on\nNext 20:00\u201320:30 After")},
    {"negative_fractional_shift",
     tv("<programme start=\"20261213203000 +0100\" stop=\"20261213213000 +0100\" channel=\"a\"><title>Earlier here</title></programme>\n"),
     {QStringLiteral("a"), QString(), -90 * 60 * 1000}, QStringLiteral("Now 19:00\u201320:00 Earlier here")},
};

void PrintTo(const GuideForm& c, std::ostream* os)
{
    *os << c.name;
}

class GuideForms : public ::testing::TestWithParam<GuideForm> {};

TEST_P(GuideForms, ShowNowAndNextAsMeant)
{
    const GuideForm& form = GetParam();
    g::ReadScope scope = fixtureScope();
    // Only the row's channel is wanted, and the scope takes the row's language, so each form is
    // read as a desktop in that language would read it.
    scope.wanted = g::WantedChannels::of({form.channel});
    scope.language = form.language;
    const Read r = readBytes(form.xml, scope);
    EXPECT_EQ(r.report.result, g::ReadResult::Complete) << r.report.message.toStdString();
    // No form may be counted as skipped: programmes without a stop and shortened times are valid
    // input.
    EXPECT_EQ(r.report.skippedProgrammes, 0);
    EXPECT_EQ(shown(r.data.nowNext(form.channel, fixtureNow())), form.shown);
    // iconFor gives the channel's icon address, or an empty text for rows without an icon.
    EXPECT_EQ(r.data.iconFor(form.channel), form.icon);
}

INSTANTIATE_TEST_SUITE_P(Forms, GuideForms, ::testing::ValuesIn(kGuideForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuideRead, TheDesktopLanguageIsTheDefault)
{
    // The default locale is saved and put back afterwards, so later tests see the same language.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    // A default-constructed scope takes only the language part of the default locale, so German in
    // Austria gives "de".
    EXPECT_EQ(g::ReadScope().language, "de");
    QLocale::setDefault(before);
}

TEST(GuideRead, NothingADoctypeNamesIsFetched)
{
    // A local server listens at the address the DOCTYPE names. Any fetch of the DTD, the external
    // entity or the parameter entity would try to connect to it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray at = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv SYSTEM \"" + at + "/xmltv.dtd\" [\n"
                           "  <!ENTITY remote SYSTEM \"" + at + "/entity\">\n  <!ENTITY % params SYSTEM \"" + at + "/params\">\n"
                           "  %params;\n]>\n<tv>"
                           "<programme start=\"20261213190000 +0100\" channel=\"a\"><title>&remote;Kept</title></programme></tv>";
    g::ReadScope scope = fixtureScope();
    scope.wanted = g::WantedChannels::of({{QStringLiteral("a"), QString()}});
    const Read r = readBytes(xml, scope);
    // The external entity reads as nothing, so the title is just "Kept".
    EXPECT_EQ(titles(r.data, "a"), QStringList{"Kept"}) << r.report.message.toStdString();
    // A connection made during the read would wait in the listen queue.
    EXPECT_FALSE(server.waitForNewConnection(0));
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST(GuideShift, HoursAsPlaylistsWriteThem)
{
    // Hours become milliseconds: "2" is 7,200,000 and "-1.5" is -5,400,000. A comma may stand for
    // the decimal point, and a plus sign and surrounding spaces are allowed. Values beyond 24
    // hours and anything that is not a finite number give no shift.
    const struct {
        const char* text;
        qint64 ms;
    } cases[] = {{"2", 7200000}, {"-1.5", -5400000}, {"+0,5", 1800000}, {" 24 ", 86400000}, {"", 0},
                 {"25", 0},      {"abc", 0},         {"nan", 0},        {"inf", 0},          {"1e300", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(g::guideShiftMs(QString::fromLatin1(c.text)), c.ms) << c.text;
    // maxShiftMs is the largest shift in either direction: -1.5 h outweighs +1 h, giving
    // 5,400,000.
    EXPECT_EQ(g::WantedChannels::of({{"a", "A", -5400000}, {"b", "B", 3600000}}).maxShiftMs, 5400000);
}

TEST(GuideData, RepeatsAreDroppedAndAnOverrunEndsWhereTheNextProgrammeBegins)
{
    g::GuideData data;
    // The channel is added as "A", and programmes come under both "a" and "A". They end up in one
    // channel that is looked up as "a", so ids fold case.
    data.addChannel(QStringLiteral("A"), {QStringLiteral("Channel A")});
    data.addProgramme(QStringLiteral("a"), {utcMs(2026, 12, 13, 20, 0), utcMs(2026, 12, 13, 21, 0), "Second"});
    // "First" runs until 20:02, two minutes past the start of "Second"; after finish() it ends at
    // 20:00.
    data.addProgramme(QStringLiteral("A"), {utcMs(2026, 12, 13, 19, 0), utcMs(2026, 12, 13, 20, 2), "First"});
    // The same programme from a second guide.
    data.addProgramme(QStringLiteral("A"), {utcMs(2026, 12, 13, 19, 0), utcMs(2026, 12, 13, 20, 0), "Again"});
    // finish() orders the programmes by start and drops "Again", which was added after "First"
    // with the same start.
    data.finish();
    EXPECT_EQ(titles(data, "a"), (QStringList{"First", "Second"}));
    EXPECT_EQ(data.programmes(QStringLiteral("a"))->at(0).stop, utcMs(2026, 12, 13, 20, 0));
    // At 20:01 "Second" is now, which holds only because "First" was clipped. The key is found by
    // name, since "channel-a" normalises to "channela" just like "Channel A".
    EXPECT_EQ(data.nowNext({QString(), QStringLiteral("channel-a;X")}, utcMs(2026, 12, 13, 20, 1)).now->title,
              "Second");
    EXPECT_EQ(data.channelFor({QString(), QStringLiteral("channel-a;X")}), "a");
}

// Programmes are kept with their texts packed together: every text comes back as it went
// in, also once repeats were dropped from between them.
TEST(GuideData, TextsComeBackWholeAfterRepeatsAreDropped)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // kOpenEnd marks the last programme as open-ended. The texts mix scripts, a surrogate pair,
    // and empty sub-titles or descriptions.
    const g::Programme kept[] = {
        {utcMs(2026, 12, 13, 18, 0), utcMs(2026, 12, 13, 19, 0), QStringLiteral("Nachrichten & Wetter"),
         QStringLiteral("Teil 1"), QStringLiteral("Heute im Studio: Köln, Łódź, Zürich ") + smile},
        {utcMs(2026, 12, 13, 19, 0), utcMs(2026, 12, 13, 20, 0), QStringLiteral("Первый"), QString(),
         QStringLiteral("日本語の説明")},
        {utcMs(2026, 12, 13, 20, 0), g::kOpenEnd, QStringLiteral("Last"), QStringLiteral("x"), QString()},
    };
    // The first of each start is kept, whichever guide it came from; the repeats' texts go.
    g::GuideData data;
    // Programmes are added out of start order, with repeats in between. finish() must both sort
    // and drop them without disturbing the texts kept next to them.
    data.addProgramme(QStringLiteral("a"), kept[2]);
    data.addProgramme(QStringLiteral("a"), kept[0]);
    data.addProgramme(QStringLiteral("a"), {kept[0].start, kept[0].stop, QStringLiteral("A repeat, dropped"),
                                            QStringLiteral("long ") + QString(500, u'x'), QStringLiteral("gone")});
    data.addProgramme(QStringLiteral("a"), kept[1]);
    data.addProgramme(QStringLiteral("a"), {kept[1].start, kept[1].stop, QStringLiteral("Again"), {}, {}});
    data.finish();
    const std::optional<QList<g::Programme>> list = data.programmes(QStringLiteral("a"));
    ASSERT_TRUE(list.has_value());
    // Whole programmes compare equal, so every start, stop and text comes back exactly as it was
    // added.
    EXPECT_EQ(*list, (QList<g::Programme>{kept[0], kept[1], kept[2]}));
    // At 18:30 UTC the first programme runs and the second one follows.
    const g::NowNext n = data.nowNext({QStringLiteral("a"), QString()}, utcMs(2026, 12, 13, 18, 30));
    EXPECT_EQ(n.now, kept[0]);
    EXPECT_EQ(n.next, kept[1]);
}

// Programmes come channel by channel, and the reader keeps what it found out about the
// channel of the last one. A channel whose programmes come before it is declared, and
// channels taking turns, still read as the guide says.
TEST(GuideRead, ProgrammesReadWhateverOrderTheirChannelsComeIn)
{
    // "late" has a programme before its channel is declared. It is wanted by name only, so that
    // programme cannot be matched yet and is left out. "b", "B" and " b " read as one channel,
    // since ids are trimmed and folded.
    const QByteArray xml = tv(
        "<programme start=\"20261213180000 +0100\" stop=\"20261213190000 +0100\" channel=\"late\"><title>Before its channel</title></programme>\n"
        "<programme start=\"20261213180000 +0100\" stop=\"20261213190000 +0100\" channel=\"b\"><title>B1</title></programme>\n"
        "<channel id=\"late\"><display-name>Late Channel</display-name></channel>\n"
        "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"late\"><title>After its channel</title></programme>\n"
        "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"B\"><title>B2</title></programme>\n"
        "<programme start=\"20261213190000 +0100\" stop=\"20261213200000 +0100\" channel=\"other\"><title>Not wanted</title></programme>\n"
        "<programme start=\"20261213200000 +0100\" stop=\"20261213210000 +0100\" channel=\" b \"><title>B3</title></programme>\n");
    g::ReadScope scope = fixtureScope();
    scope.wanted = g::WantedChannels::of({{QString(), QStringLiteral("Late Channel;X")}, {QStringLiteral("b"), QString()}});
    const Read r = readBytes(xml, scope);
    EXPECT_EQ(r.report.result, g::ReadResult::Complete) << r.report.message.toStdString();
    EXPECT_EQ(titles(r.data, "late"), QStringList{"After its channel"});
    EXPECT_EQ(titles(r.data, "b"), (QStringList{"B1", "B2", "B3"}));
    // The programme of "other" between b's programmes does not break the run of b.
    EXPECT_FALSE(r.data.programmes(QStringLiteral("other")).has_value());
}

// Tags pass the reader's guard in one piece: a ">" or the other quote inside an attribute's
// quotes does not end them, wherever the guard's blocks of input happen to split them.
TEST(GuideRead, TagsWithQuotedMarkupReadAcrossEveryBlockBoundary)
{
    QByteArray body;
    int count = 0;
    // Programmes of growing size, over several blocks of 64 KiB, so that block boundaries
    // fall at every place in a tag.
    for (qint64 start = utcMs(2026, 12, 13, 0, 0); body.size() < 600 * 1024; start += 60 * 1000, ++count) {
        // Each programme starts one minute after the one before, from midnight UTC on the 13th,
        // until the body passes 600 KiB.
        const QByteArray stamp =
            QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        // The note attribute holds ">" and both kinds of quote. Its padding of count % 97 x's
        // shifts every later tag, so block boundaries fall at ever different places inside tags.
        // The title's x attribute holds both an entity and a bare ">".
        body += "<programme start='" + stamp + " +0000' note=\"a>b 'c' " + QByteArray(count % 97, 'x') +
                "\" channel=\"a\"><title lang='de' x=\"&gt;>\">T" + QByteArray::number(count) +
                "</title></programme>\n";
    }
    g::ReadScope scope = fixtureScope();
    scope.wanted = g::WantedChannels::of({{QStringLiteral("a"), QString()}});
    // Now lies at noon on the 13th, inside the span of generated starts.
    scope.nowMs = utcMs(2026, 12, 13, 12, 0);
    // Both keep bounds become 30 days, or 2,592,000,000 ms. The LL suffix is needed because that
    // value exceeds a 32-bit int.
    scope.keepBeforeMs = scope.keepAheadMs = 30LL * 24 * 3600 * 1000;
    const Read r = readBytes(tv(body), scope);
    EXPECT_EQ(r.report.result, g::ReadResult::Complete) << r.report.message.toStdString();
    const QStringList got = titles(r.data, "a");
    // Every programme must be kept, with none lost at a block boundary.
    ASSERT_EQ(got.size(), count);
    // Checking every 997th title and the last one samples the list along its whole length.
    for (int i = 0; i < count; i += 997)
        EXPECT_EQ(got[i], QStringLiteral("T%1").arg(i));
    EXPECT_EQ(got.back(), QStringLiteral("T%1").arg(count - 1));
}

}  // namespace
