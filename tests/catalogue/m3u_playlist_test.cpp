// M3U playlists: reading every entry as the playlist wrote it, and converting it into
// catalogue records that the channel tables read back as they were meant.
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"

#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace cat = vistrelo::catalogue;

// Gives gtest a printer for QString, so a failed expectation shows the text in quotes rather than
// the object's raw bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One entry of the fixture: its lines as a public playlist writes them, and the record the
// conversion makes of it.
struct EntryCase {
    // Suffix of the parameterised test's name and what gets printed for the case; it must be
    // unique and made only of letters, digits and underscores, because gtest uses it as the
    // instance name.
    const char* name;
    // Raw bytes of each playlist line, without line ends. Single-entry tests join them with "\n",
    // and the whole fixture gives them cycling line ends.
    QByteArrayList lines;
    // Expected catalogue record, with fields split by '`': "name[;country or group]", address, a
    // flag that is "r" for the addresses the cases expect not to be played, an empty field, then
    // the percent-encoded extras when there are any.
    QString record;
};

// Order matters: the fixture test expects the records in exactly this order, and the header test
// reaches entries 7, 8 and 9 by index (the Cinema options, the suffixed address, the bare
// address). Adding or moving a case shifts those indices. In "reserved_characters", ';' in names
// becomes ',', '`' becomes '\'', and '}' becomes ')'. In the address they become %7D and %60.
const EntryCase kEntries[] = {
    {"comma_in_title",
     {"#EXTINF:-1 tvg-id=\"monde.fr\" tvg-country=\"FR\" group-title=\"News\",Le Monde, en direct",
      "http://127.0.0.1:9/monde/index.m3u8"},
     "Le Monde, en direct;France`http://127.0.0.1:9/monde/index.m3u8```tvg-id=monde.fr"},
    {"comma_in_quoted_attribute",
     {"#EXTINF:-1 tvg-name=\"Sport, Live\" group-title=\"Sports, Live\",Sport 1", "http://127.0.0.1:9/sport1.ts"},
     "Sport 1;Sports, Live`http://127.0.0.1:9/sport1.ts``"},
    {"unquoted_and_single_quoted_attributes",
     {"#EXTINF:0 tvg-id=kika.de tvg-logo='http://127.0.0.1:9/logo a.png' group-title=Kids,KiKA",
      "https://127.0.0.1:9/kika.m3u8"},
     "KiKA;Kids`https://127.0.0.1:9/kika.m3u8```tvg-id=kika.de&tvg-logo=http%3A%2F%2F127.0.0.1%3A9%2Flogo%20a.png"},
    {"several_country_codes_first_wins",
     {"#EXTINF:-1 tvg-country=\"US;CA\" group-title=\"News\",CNN", "http://127.0.0.1:9/cnn.m3u8"},
     "CNN;United States`http://127.0.0.1:9/cnn.m3u8``"},
    {"lower_case_uk_code", {"#EXTINF:-1 tvg-country=\"uk,ie\",BBC One", "http://127.0.0.1:9/bbc1.m3u8"},
     "BBC One;United Kingdom`http://127.0.0.1:9/bbc1.m3u8``"},
    {"unknown_country_code_falls_back_to_group",
     {"#EXTINF:-1 tvg-country=\"INT\" group-title=\"Music\",MTV", "http://127.0.0.1:9/mtv.m3u8"},
     "MTV;Music`http://127.0.0.1:9/mtv.m3u8``"},
    {"extgrp_sets_the_group", {"#EXTGRP:Radio", "#EXTINF:-1,Radio One", "http://127.0.0.1:9/r1.mp3"},
     "Radio One;Radio`http://127.0.0.1:9/r1.mp3``"},
    {"extvlcopt_headers",
     {"#EXTINF:-1 group-title=\"Movies\",Cinema", "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux)",
      "#EXTVLCOPT:http-referrer=http://127.0.0.1:9/page?a=1&b=2", "#EXTVLCOPT:network-caching=1000",
      "http://127.0.0.1:9/cinema.m3u8"},
     "Cinema;Movies`http://127.0.0.1:9/cinema.m3u8```user-agent=Mozilla%2F5.0%20%28X11%3B%20Linux%29"
     "&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fpage%3Fa%3D1%26b%3D2"},
    {"user_agent_suffix_on_the_address",
     {"#EXTINF:-1,Suffixed", "http://127.0.0.1:9/s.m3u8|User-Agent=VLC%2F3.0&Referer=http://127.0.0.1:9/"},
     "Suffixed`http://127.0.0.1:9/s.m3u8```user-agent=VLC%2F3.0&referrer=http%3A%2F%2F127.0.0.1%3A9%2F"},
    {"bare_address_named_after_its_path", {"http://127.0.0.1:9/live/bare%20one.ts?token=1"},
     "bare one.ts`http://127.0.0.1:9/live/bare%20one.ts?token=1``"},
    {"bare_address_without_path", {"http://127.0.0.1:9"}, "127.0.0.1:9`http://127.0.0.1:9``"},
    {"encoded_line_break_in_a_bare_address_name", {"http://127.0.0.1:9/a%0D%0Ab%09c.ts"},
     "a  b c.ts`http://127.0.0.1:9/a%0D%0Ab%09c.ts``"},
    {"reserved_characters",
     {"#EXTINF:-1 group-title=\"A}B;C\",Title; with `tick} and;", "http://127.0.0.1:9/x}y`z"},
     "Title, with 'tick) and,;A)B,C`http://127.0.0.1:9/x%7Dy%60z``"},
    {"tvg_name_when_the_title_is_empty",
     {"#EXTINF:-1 tvg-name=\"Named\" group-title=\"\",", "#KODIPROP:inputstream=x", "rtmp://127.0.0.1:9/live/n"},
     "Named`rtmp://127.0.0.1:9/live/n``"},
    {"non_playable_scheme_stays_listed", {"#EXTINF:-1 group-title=\"P2P\",Ace", "acestream://0123abcd"},
     "Ace;P2P`acestream://0123abcd`r`"},
    {"blank_inside_an_address_is_not_played", {"#EXTINF:-1,Blank", "http://127.0.0.1:9/a b.ts"},
     "Blank`http://127.0.0.1:9/a b.ts`r`"},
    {"upper_case_scheme_is_played", {"#EXTINF:-1,Upper", "HTTP://127.0.0.1:9/u.ts"}, "Upper`HTTP://127.0.0.1:9/u.ts``"},
    {"address_without_host_is_not_played", {"#EXTINF:-1,Hostless", "http:///u.ts"}, "Hostless`http:///u.ts`r`"},
    {"local_file_is_not_played", {"#EXTINF:-1,Local", "file:///etc/hostname"}, "Local`file:///etc/hostname`r`"},
    {"latin1_line", {"#EXTINF:-1 group-title=\"T\xE9l\xE9\",Cha\xEEne", "http://127.0.0.1:9/c.ts"},
     QStringLiteral("Cha\u00EEne;T\u00E9l\u00E9`http://127.0.0.1:9/c.ts``")},
    {"utf8_line", {"#EXTINF:-1 group-title=\"\xD0\xA0\xD0\xA4\",\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9",
                   "http://127.0.0.1:9/1tv.m3u8"},
     QStringLiteral("\u041F\u0435\u0440\u0432\u044B\u0439;\u0420\u0424`http://127.0.0.1:9/1tv.m3u8``")},
    // Blanks of every kind around a name go, control characters count as blanks; a name
    // of nothing else gives way to the next source of a name.
    {"names_trimmed_of_every_blank",
     {"#EXTINF:-1 tvg-name=\"\xC2\xA0Named\xE3\x80\x80\" group-title=\"\x01\",\x01\xC2\xA0 \x7F", "http://127.0.0.1:9/n.ts"},
     "Named`http://127.0.0.1:9/n.ts``"},
    {"attribute_names_in_any_case",
     {"#EXTINF:-1 TVG-ID=\"Up.de\" Group-Title=\"  \" TVG-COUNTRY=\"fr\",\xC2\x85" "Caf\xC3\xA9\xE2\x80\x83",
      "#EXTGRP:\xE2\x80\x83Kino", "http://127.0.0.1:9/c.ts"},
     QStringLiteral("Caf\u00E9;France`http://127.0.0.1:9/c.ts```tvg-id=Up.de")},
};

// Prints only the case name, so parameter dumps in gtest output stay readable instead of showing
// the byte lists.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Header shared by the fixture and the single-entry tests. It mixes a double-quoted, a
// single-quoted and an unquoted attribute so that all three quoting forms reach the header parser.
const QByteArray kHeader = "#EXTM3U url-tvg=\"http://127.0.0.1:9/guide.xml.gz\" x-tvg-url='http://127.0.0.1:9/g2.xml' refresh=3600";

// The whole fixture as big public lists come: a byte-order mark, the header, line ends of
// every kind, blank lines and comment lines between entries.
QByteArray fixture()
{
    // Line ends cycle per line across the whole fixture, including doubled ends that leave blank
    // lines between entries.
    static const char* const kLineEnds[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n"};
    // Starts with the UTF-8 byte-order mark and puts a comment line before the first entry, so
    // detection and parsing must skip both.
    QByteArray bytes = "\xEF\xBB\xBF" + kHeader + "\r\n# a comment line\r\n";
    // k counts lines, not entries, so one entry's lines usually get different ends. Entry 0 gets
    // "\r\n" then "\n", entry 1 gets "\r" then "\r\n\r\n", and entry 2 gets "\n\n" then "\r\n".
    int k = 0;
    for (const EntryCase& entry : kEntries) {
        // The last line also gets an end, so the fixture finishes with a line break.
        for (const QByteArray& line : entry.lines)
            bytes += line + kLineEnds[k++ % std::size(kLineEnds)];
    }
    return bytes;
}

// Expected conversion of the fixture: each case's record in table order, for comparing with the
// output split on '}'.
QStringList expectedRecords()
{
    QStringList records;
    for (const EntryCase& entry : kEntries)
        records << entry.record;
    return records;
}

// Runs both the conversion test and the reload test once for each element of kEntries.
class PlaylistEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PlaylistEntry, ConvertsToItsRecord)
{
    // Adds a trailing "\n" here, while the reload test adds none, so both endings of the final
    // address line are exercised.
    const QByteArray bytes = kHeader + "\n" + GetParam().lines.join("\n") + "\n";
    // convertM3u returns the records as one string; a single-entry playlist must give exactly one
    // record with no '}' separator.
    EXPECT_EQ(cat::convertM3u(bytes), GetParam().record);
}

// Checks that the converted text fills exactly one table row whose columns equal the record's
// backtick-separated fields.
TEST_P(PlaylistEntry, RecordLoadsBackAsMeant)
{
    // Each field reads back into its own column; the name's country is the one intended.
    const QStringList fields = GetParam().record.split(u'`');
    cat::ListCountryBox box;
    cat::MasterTable table;
    // fillMasterTable returns the number of rows it filled. Exactly one is required, so no record
    // may be split by a reserved character left in a field.
    ASSERT_EQ(cat::fillMasterTable(cat::convertM3u(kHeader + "\n" + GetParam().lines.join("\n")), box, table), 1);
    // The loop runs over the record's fields, so a record without extras compares four columns and
    // one with extras compares five.
    for (int c = 0; c < fields.size(); ++c)
        EXPECT_EQ(table[0][c], fields[c]) << "column " << c;
    // Only records whose name has a ';' part add a country or group to the box. For "CNN;United
    // States" the last box item must be "United States".
    if (fields[0].contains(u';')) {
        EXPECT_EQ(box.items.last(), fields[0].section(u';', 1));
    }
}

// Names each instance after its case, e.g.
// PlaylistEntry.ConvertsToItsRecord/Fixture/comma_in_title.
INSTANTIATE_TEST_SUITE_P(Fixture, PlaylistEntry, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Playlist, EveryEntryInPlaylistOrderWhateverTheLineEnds)
{
    // The whole fixture, with its byte-order mark, comments and mixed line ends, must convert to
    // the same records as the cases do one by one.
    const QString catalogue = cat::convertM3u(fixture());
    // Records are joined by '}' with no trailing separator; a trailing one would make split yield
    // an extra empty string.
    EXPECT_EQ(catalogue.split(u'}'), expectedRecords());
}

TEST(Playlist, HeaderAttributesAreKeptForTheProgrammeGuide)
{
    // parseM3u keeps the header attributes and the per-entry fields that convertM3u flattens into
    // records.
    const cat::M3uPlaylist playlist = cat::parseM3u(fixture());
    EXPECT_EQ(cat::m3uAttribute(playlist.header, u"url-tvg"), "http://127.0.0.1:9/guide.xml.gz");
    // The header was written with "x-tvg-url" in lower case, so the attribute lookup must ignore
    // case.
    EXPECT_EQ(cat::m3uAttribute(playlist.header, u"X-TVG-URL"), "http://127.0.0.1:9/g2.xml");
    // An unquoted header value is read up to the next blank.
    EXPECT_EQ(cat::m3uAttribute(playlist.header, u"refresh"), "3600");
    // One parsed entry per case: each case has exactly one address, and no blank or comment line
    // becomes an entry.
    ASSERT_EQ(playlist.entries.size(), std::size(kEntries));
    // Index 7 is the "extvlcopt_headers" case. Its network-caching option is not a header and must
    // not show up in either field.
    const cat::M3uEntry& cinema = playlist.entries[7];
    EXPECT_EQ(cinema.title, "Cinema");
    // The user agent keeps its blanks, parentheses and ';' unencoded here; percent-encoding
    // happens only when the record's extras are composed.
    EXPECT_EQ(cinema.userAgent, "Mozilla/5.0 (X11; Linux)");
    EXPECT_EQ(cinema.referrer, "http://127.0.0.1:9/page?a=1&b=2");
    // Headers belong to the entry they precede, not to the ones after it.
    EXPECT_TRUE(playlist.entries[8].referrer.startsWith("http://"));
    // Entry 9 is the bare address that follows the suffixed one. Its empty user agent shows that
    // neither the Cinema options nor the suffix leak forward.
    EXPECT_TRUE(playlist.entries[9].userAgent.isEmpty());

    // Conversion hands the guide addresses on; the catalogue text has no room for them.
    cat::M3uAttributes header;
    // The optional second argument receives the header attributes while the records are still
    // returned.
    EXPECT_FALSE(cat::convertM3u(fixture(), &header).isEmpty());
    // The guide addresses are joined with ',' in header order: url-tvg first, then x-tvg-url;
    // refresh is not included.
    EXPECT_EQ(cat::guideAddressesOf(header), "http://127.0.0.1:9/guide.xml.gz,http://127.0.0.1:9/g2.xml");
    // A header without guide attributes gives an empty string, not an error.
    EXPECT_EQ(cat::guideAddressesOf(cat::parseM3u("#EXTM3U\nhttp://127.0.0.1:9/a\n").header), "");
}

// Round trip: table, then composed catalogue, then encoded line, then read back, then table again.
// This must reproduce every row, including the reserved-character and non-ASCII cases.
TEST(Playlist, ConvertedFixtureSavesAndLoadsBackUnchanged)
{
    cat::ListCountryBox box;
    cat::MasterTable first;
    // The returned row count doubles as the number of rows composeCatalogue takes from the table.
    const int rows = cat::fillMasterTable(cat::convertM3u(fixture()), box, first);
    ASSERT_EQ(rows, int(std::size(kEntries)));
    const QByteArray line = cat::encodeCatalogueLine(cat::composeCatalogue(first, rows));
    cat::MasterTable again;
    // The same box is reused for the second load, so lands collected the first time are already
    // present.
    ASSERT_EQ(cat::fillMasterTable(cat::readCatalogueItem(line), box, again), rows);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(again[r], first[r]) << "row " << r;
}

// A byte string and whether looksLikeM3u is expected to accept it.
struct SniffCase {
    const char* name;
    QByteArray bytes;
    bool m3u;
};

// Only "#EXTM3U" in upper case, on the very first line, counts. A byte-order mark and spaces or
// tabs before it are allowed, but a blank line before it is not, and neither is a lower-case tag.
const SniffCase kSniffCases[] = {
    {"plain", "#EXTM3U\n#EXTINF:-1,A\nhttp://a\n", true},
    {"bom_and_spaces", "\xEF\xBB\xBF  \t#EXTM3U x-tvg-url=\"u\"\r\n", true},
    {"catalogue", "One;France`http://a``", false},
    {"empty", "", false},
    {"lower_case", "#extm3u\n", false},
    {"later_line", "\n#EXTM3U\n", false},
};

TEST(Playlist, RecognisedByItsFirstLine)
{
    // The case name is streamed into the failure message, since this loop is not parameterised.
    for (const SniffCase& c : kSniffCases)
        EXPECT_EQ(cat::looksLikeM3u(c.bytes), c.m3u) << c.name;
}

TEST(Playlist, EntriesWithoutAddressesAndEmptyPlaylistsGiveNothing)
{
    // Empty input gives empty text, not a single empty record.
    EXPECT_EQ(cat::convertM3u(""), "");
    // An information line whose only following lines are blank produces no record.
    EXPECT_EQ(cat::convertM3u("#EXTM3U\r\n#EXTINF:-1,No address\r\n\r\n"), "");
    // An information line without an address is replaced by the next one.
    EXPECT_EQ(cat::convertM3u("#EXTM3U\n#EXTINF:-1,Lost\n#EXTINF:-1,Kept\nhttp://127.0.0.1:9/k\n"),
              "Kept`http://127.0.0.1:9/k``");
}

TEST(Extras, RoundTripThroughTheField)
{
    // Every value carries characters that the catalogue or the extras format reserves: '`', '}',
    // ';', '&', '=', ':', ',' and blanks, plus a byte-order mark at the start of tvgId and
    // non-ASCII in tvgLogo.
    const cat::ChannelExtras extras{.userAgent = "Agent/1.0 (a&b=c)",
                                    .referrer = "http://127.0.0.1:9/?q=`}",
                                    .tvgId = QStringLiteral("\uFEFFid;1"),
                                    .tvgLogo = "http://l/\u00E9.png",
                                    .headers = {{"Cookie", "a=1; b=2:3, c"}, {"Origin", "http://127.0.0.1:9"}},
                                    .catchup = "append",
                                    .catchupSource = "?utc={utc}&lutc=${now}",
                                    .catchupDays = "7",
                                    .timeshift = "3",
                                    .tvgShift = "-1.5"};
    // The composed field must avoid every catalogue separator, so each value is percent-encoded
    // before it is joined with '&'.
    const QString field = cat::composeExtras(extras);
    // A space in the field would also break the record, so it must appear only as %20.
    for (QChar reserved : {u'`', u'}', u';', u' '})
        EXPECT_FALSE(field.contains(reserved)) << field.toStdString();
    // parseExtras must undo composeExtras exactly, including headers whose values contain ':' and
    // ';'.
    const cat::ChannelExtras back = cat::parseExtras(field);
    EXPECT_EQ(back.userAgent, extras.userAgent);
    EXPECT_EQ(back.referrer, extras.referrer);
    EXPECT_EQ(back.tvgId, extras.tvgId);
    EXPECT_EQ(back.tvgLogo, extras.tvgLogo);
    EXPECT_EQ(back.headers, extras.headers);
    EXPECT_EQ(back.catchup, extras.catchup);
    EXPECT_EQ(back.catchupSource, extras.catchupSource);
    EXPECT_EQ(back.catchupDays, extras.catchupDays);
    EXPECT_EQ(back.timeshift, extras.timeshift);
    EXPECT_EQ(back.tvgShift, extras.tvgShift);
    // The guide's own reading gives the same two values, plain or encoded.
    cat::ChannelExtras plain;
    plain.tvgId = "plain.id";
    plain.tvgShift = "2";
    // The guide parser reads only tvg-id and tvg-shift. Giving it both the fully encoded set and a
    // plain one checks that it decodes the same way parseExtras does.
    for (const cat::ChannelExtras& e : {extras, plain}) {
        const cat::GuideExtras guide = cat::parseGuideExtras(cat::composeExtras(e));
        EXPECT_EQ(guide.tvgId, e.tvgId);
        EXPECT_EQ(guide.tvgShift, e.tvgShift);
    }
    // Default extras compose to an empty field, which keeps records without extras ending after
    // the empty fourth field.
    EXPECT_TRUE(cat::composeExtras({}).isEmpty());
    // Every piece here is dropped: an unknown key, an empty pair, an empty key, a key with no '=',
    // a header without ':' and a header with an empty name. What remains parses as empty extras.
    EXPECT_TRUE(cat::parseExtras("unknown=1&&=x&novalue&http-header=nocolon&http-header=:v").isEmpty());
}

TEST(Extras, ValuesArePercentEncodedAsUrlsEncodeThem)
{
    // ASCII, letters outside it, a pair of surrogates and one alone, every byte value below 128.
    QString everyAscii;
    // Starts at 1, so NUL is left out; all 127 other ASCII codes are covered.
    for (char16_t c = 1; c < 128; ++c)
        everyAscii += QChar(c);
    // Covers the unreserved characters that stay as they are, every other ASCII code, two-byte and
    // Cyrillic letters, a surrogate pair, a lone high surrogate and a lone byte-order mark.
    const QString values[] = {"plain-._~09AZaz", everyAscii, QStringLiteral("Caf\u00E9 \u041C\u0443\u0437"),
                              QStringLiteral("\U0001F4FA tv"), QString(QChar(0xD800)) + "x", QStringLiteral("\uFEFF")};
    for (const QString& value : values) {
        cat::ChannelExtras logo;
        logo.tvgLogo = value;
        // The expected value is defined by QUrl::toPercentEncoding with default arguments, so
        // letters, digits, '-', '.', '_' and '~' stay literal and everything else becomes %XX of
        // its UTF-8 bytes.
        EXPECT_EQ(cat::composeExtras(logo), "tvg-logo=" + QString::fromLatin1(QUrl::toPercentEncoding(value)))
            << value.toStdString();
        cat::ChannelExtras header;
        header.headers = {{value, value}};
        // A header's name and value are encoded separately and joined by a literal ':'. This is
        // why a ':' inside either one arrives as %3A and the split point stays unambiguous.
        EXPECT_EQ(cat::composeExtras(header),
                  "http-header=" + QString::fromLatin1(QUrl::toPercentEncoding(value) + ':' + QUrl::toPercentEncoding(value)));
    }
}

// Playlists in the forms real lists and providers write them, each converted whole.
struct PlaylistForm {
    // Test name suffix, also printed by PrintTo.
    const char* name;
    // The whole playlist, with its own header and line ends.
    QByteArray bytes;
    // Expected records in order; an empty list means the text must be empty.
    QStringList records;
    // Base location for resolving relative addresses. When it is left empty, relative addresses
    // stay as written and are flagged "r".
    QUrl location = {};
    // Expected guide addresses; when null, the header is not checked.
    const char* guides = nullptr;  // the guide addresses of its header(s), when checked
};

const PlaylistForm kPlaylistForms[] = {
    {"decorative_lines_and_stray_text",
     "#EXTM3U\n========= NEWS =========\n#EXTINF:-1,A\nhttp://127.0.0.1:9/a\nstray text after an entry\n"
     "--------------------\n\n~~~ Sports ~~~\nhttp://127.0.0.1:9/b.ts\n",
     {"A`http://127.0.0.1:9/a``", "b.ts`http://127.0.0.1:9/b.ts``"}},
    {"two_lists_glued_together",
     "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"http://127.0.0.1:9/g1.xml\"\r\n#EXTINF:-1,One\r\nhttp://127.0.0.1:9/1\r\n"
     "#EXTVLCOPT:http-user-agent=Lost/1.0\r\n#EXTINF:-1,Dangling\r\n"
     "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://127.0.0.1:9/g2.xml\"\r\n# list two\r\nhttp://127.0.0.1:9/two.ts\r\n"
     "#EXTINF:-1,Three\r\nhttp://127.0.0.1:9/3\r\n",
     {"One`http://127.0.0.1:9/1``", "two.ts`http://127.0.0.1:9/two.ts``", "Three`http://127.0.0.1:9/3``"}, {},
     "http://127.0.0.1:9/g1.xml,http://127.0.0.1:9/g2.xml"},
    {"directives_are_never_entries",
     "#EXTM3U\n#EXTINF:-1,K\n#KODIPROP:inputstream.adaptive.manifest_type=mpd\n#EXTGRP:News\n"
     "#EXTVLCOPT:network-caching=1000\n\n#EXT-X-SESSION-DATA:x=1\nhttp://127.0.0.1:9/k.mpd\n#EXTGRP:Alone\n#PLAYLIST:Mine\n",
     {"K;News`http://127.0.0.1:9/k.mpd``"}},
    {"only_absolute_addresses_stand_alone",
     "#EXTM3U\nwww.example.com/live.ts\n/srv/tv/a.ts\nlive/b.ts\nNote: see http://127.0.0.1:9/c\nrtmp://127.0.0.1:9/live/d\n",
     {"d`rtmp://127.0.0.1:9/live/d``"}},
    {"line_after_information_is_the_address_whatever_it_is",
     "#EXTM3U\n#EXTINF:-1,Odd\n# comment\n\n===== odd =====\n", {"Odd`===== odd =====`r`"}},
    {"relative_addresses_from_an_address",
     "#EXTM3U\n#EXTINF:-1,Same\nlive/one.m3u8\n#EXTINF:-1,Up\n../two%20b.ts\n#EXTINF:-1,Root\n/three.ts?x=1\n"
     "#EXTINF:-1,Host\n//127.0.0.1:8/four.ts\n#EXTINF:-1,Spaced\nfive six.ts|User-Agent=R/1\n",
     {"Same`http://127.0.0.1:9/lists/live/one.m3u8``", "Up`http://127.0.0.1:9/two%20b.ts``",
      "Root`http://127.0.0.1:9/three.ts?x=1``", "Host`http://127.0.0.1:8/four.ts``",
      "Spaced`http://127.0.0.1:9/lists/five%20six.ts```user-agent=R%2F1"},
     QUrl("http://127.0.0.1:9/lists/tv.m3u?user=a&pass=b")},
    {"relative_addresses_from_a_file",
     "#EXTM3U\n#EXTINF:-1,Clip\nclips/a.ts\n#EXTINF:-1,Net\nhttp://127.0.0.1:9/n.ts\n",
     {"Clip`file:///home/me/tv/clips/a.ts`r`", "Net`http://127.0.0.1:9/n.ts``"}, QUrl::fromLocalFile("/home/me/tv/list.m3u")},
    {"relative_address_without_a_location_stays", "#EXTM3U\n#EXTINF:-1,Rel\nlive/one.m3u8\n", {"Rel`live/one.m3u8`r`"}},
    {"duplicates_are_kept",
     "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Twice\nhttp://127.0.0.1:9/t\n#EXTINF:-1 group-title=\"News\",Twice\n"
     "http://127.0.0.1:9/t\nhttp://127.0.0.1:9/t\nhttp://127.0.0.1:9/t\n",
     {"Twice;News`http://127.0.0.1:9/t``", "Twice;News`http://127.0.0.1:9/t``", "t`http://127.0.0.1:9/t``",
      "t`http://127.0.0.1:9/t``"}},
    {"headers_as_information_attributes",
     "#EXTM3U\n#EXTINF:-1 user-agent=\"Attr/1 (x; y)\" referrer=\"http://127.0.0.1:9/r\",A\nhttp://127.0.0.1:9/a\n"
     "#EXTINF:-1 HTTP-User-Agent='Attr/2' Http-Referrer=http://127.0.0.1:9/h,B\nhttp://127.0.0.1:9/b\n",
     {"A`http://127.0.0.1:9/a```user-agent=Attr%2F1%20%28x%3B%20y%29&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fr",
      "B`http://127.0.0.1:9/b```user-agent=Attr%2F2&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fh"}},
    {"headers_as_quoted_player_options_in_mixed_case",
     "#EXTM3U\r\n#EXTVLCOPT:HTTP-User-Agent=\"Opt/1.0 (\"q\")\"\r\n#extinf:-1,A\r\n#EXTVLCOPT:http-Referrer=\"http://127.0.0.1:9/o\"\r\n"
     "http://127.0.0.1:9/a\r\n",
     {"A`http://127.0.0.1:9/a```user-agent=Opt%2F1.0%20%28%22q%22%29&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fo"}},
    {"headers_as_address_suffix_in_any_case",
     "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1:9/a|user-agent=Suf%2F1&REFERRER=http%3A%2F%2F127.0.0.1%3A9%2Fs\n"
     "#EXTINF:-1,B\nhttp://127.0.0.1:9/b|Referer=http://127.0.0.1:9/b&Origin=http://127.0.0.1:9&Cookie=k%3Dv%3B%20j%3Dw\n",
     {"A`http://127.0.0.1:9/a```user-agent=Suf%2F1&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fs",
      "B`http://127.0.0.1:9/b```referrer=http%3A%2F%2F127.0.0.1%3A9%2Fb&http-header=Origin:http%3A%2F%2F127.0.0.1%3A9"
      "&http-header=Cookie:k%3Dv%3B%20j%3Dw"}},
    {"most_specific_header_place_wins",
     "#EXTM3U\n#EXTINF:-1 user-agent=\"Attr\" referrer=\"http://127.0.0.1:9/attr\",All\n#EXTVLCOPT:http-user-agent=Opt\n"
     "#EXTVLCOPT:http-referrer=http://127.0.0.1:9/opt\nhttp://127.0.0.1:9/all|User-Agent=Suffix\n"
     "#EXTINF:-1 http-user-agent=\"Attr\" http-referrer=\"http://127.0.0.1:9/attr\",Two\n#EXTVLCOPT:http-referrer=http://127.0.0.1:9/opt\n"
     "http://127.0.0.1:9/two\n",
     {"All`http://127.0.0.1:9/all```user-agent=Suffix&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fopt",
      "Two`http://127.0.0.1:9/two```user-agent=Attr&referrer=http%3A%2F%2F127.0.0.1%3A9%2Fopt"}},
    {"catch_up_and_guide_shift_kept",
     "#EXTM3U\n#EXTINF:-1 tvg-id=\"a.de\" tvg-shift=\"-1.5\" catchup=\"append\" catchup-days=\"7\" "
     "catchup-source=\"?utc={utc}&lutc={lutc}\" timeshift=\"3\",A\nhttp://127.0.0.1:9/a\n",
     {"A`http://127.0.0.1:9/a```tvg-id=a.de&catchup=append&catchup-source=%3Futc%3D%7Butc%7D%26lutc%3D%7Blutc%7D"
      "&catchup-days=7&timeshift=3&tvg-shift=-1.5"}},
};

// Prints the form's name instead of its bytes.
void PrintTo(const PlaylistForm& c, std::ostream* os)
{
    *os << c.name;
}

class PlaylistForms : public ::testing::TestWithParam<PlaylistForm> {};

TEST_P(PlaylistForms, ConvertsToItsRecords)
{
    const PlaylistForm& form = GetParam();
    cat::M3uAttributes header;
    // The header pointer and the location are passed together. In "two_lists_glued_together", a
    // second byte-order mark and header start a new list; the Dangling information line and the
    // Lost/1.0 option before it are dropped, and both guide addresses are collected.
    const QString text = cat::convertM3u(form.bytes, &header, form.location);
    // Empty text is mapped to an empty list, because splitting "" would give one empty string.
    EXPECT_EQ(text.isEmpty() ? QStringList() : text.split(u'}'), form.records);
    if (form.guides) {
        // fromLatin1 is enough here because every expected guide address is ASCII.
        EXPECT_EQ(cat::guideAddressesOf(header), QString::fromLatin1(form.guides));
    }
    // Each record loads back into one row: none split, none merged.
    cat::ListCountryBox box;
    cat::MasterTable table;
    // Every record must become exactly one row.
    ASSERT_EQ(cat::fillMasterTable(text, box, table), form.records.size());
    // composeCatalogue(table, 1 + r) composes the first r+1 rows. Section r of that text is row r
    // alone, so each row must recompose to its record.
    for (int r = 0; r < form.records.size(); ++r)
        EXPECT_EQ(cat::composeCatalogue(table, 1 + r).section(u'}', r, r), form.records[r]) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Forms, PlaylistForms, ::testing::ValuesIn(kPlaylistForms),
                         [](const auto& info) { return std::string(info.param.name); });

// A playlist of megabytes is read a part at a time; whatever the parts, every entry reads as
// it does alone: one whose lines lie on both sides of a cut, a part that is not UTF-8 among
// parts that are, line ends of every kind.
TEST(Playlist, LongPlaylistConvertsAsEachOfItsEntriesAlone)
{
    // Three endings, indexed by i % 3, so neighbouring entries differ and every part of the text
    // contains all three.
    static const char* const kLineEnds[] = {"\n", "\r\n", "\r"};
    QByteArrayList entries;
    // 6000 entries are enough to pass the 512 KiB asserted below, so the text is read in more than
    // one part.
    for (int i = 0; i < 6000; ++i) {
        const QByteArray n = QByteArray::number(i);
        const char* end = kLineEnds[i % 3];
        // Odd entries get "FR" and even ones an empty country. Entries with i % 500 == 250 (250,
        // 750, …, 5750, twelve in all) carry a Latin-1 name instead of UTF-8.
        QByteArray entry = "#EXTINF:-1 tvg-id=\"c" + n + ".fr\" tvg-country=\"" + (i % 2 ? "FR" : "") + "\" group-title=\"G"
                           + QByteArray::number(i % 7) + "\"," + (i % 500 == 250 ? "Cha\xEEne " : "Cha\xC3\xAEne ") + n + end;
        // Zero to 39 leading spaces come before "#EXTGRP", so directives must be recognised after
        // blanks, and a comment line follows.
        entry += QByteArray(std::size_t(i % 40), ' ') + "#EXTGRP:Group " + n + end + "# note" + end;
        // Every third entry adds quoted user-agent and referrer options.
        if (i % 3 == 0)
            entry += "#EXTVLCOPT:http-user-agent=\"Agent/" + n + "\"" + end + "#EXTVLCOPT:http-referrer=http://127.0.0.1:9/" + end;
        // Every eleventh entry adds a user-agent suffix to its address, which must win over the
        // option when both exist (i = 0, 33, 66, …).
        entry += "http://127.0.0.1:9/" + n + ".ts" + (i % 11 == 0 ? "|User-Agent=Suffix%2F" + n : QByteArray()) + end;
        entries.append(entry);
    }
    const QByteArray whole = "#EXTM3U\n" + entries.join();
    // Guards the premise: if the text shrank below this size, part boundaries would never fall
    // inside it.
    ASSERT_GT(whole.size(), 512 * 1024);

    // Each entry is converted alone, without "#EXTM3U", and the results are joined with '}' to
    // give what the whole playlist must produce.
    QStringList alone;
    for (const QByteArray& entry : entries)
        alone.append(cat::convertM3u(entry));
    EXPECT_EQ(cat::convertM3u(whole), alone.join(u'}'));

    // Checks that the parsed entry count matches as well as the text, so no entry is merged or
    // split at a part boundary.
    const std::vector<cat::M3uEntry> parsed = cat::parseM3u(whole).entries;
    ASSERT_EQ(parsed.size(), entries.size());
    // Sampling every 97th entry (0, 97, …, 5917, 62 in all) covers every line end, country parity
    // and option pattern without comparing all 6000.
    for (std::size_t i = 0; i < parsed.size(); i += 97) {
        // Each entry on its own must parse to exactly one entry.
        const cat::M3uEntry entry = cat::parseM3u(entries[qsizetype(i)]).entries.at(0);
        EXPECT_EQ(parsed[i].title, entry.title) << i;
        EXPECT_EQ(parsed[i].group, entry.group) << i;
        // Compares the raw attribute map too, so the quoted and empty tvg-country values survive
        // intact.
        EXPECT_EQ(parsed[i].attributes, entry.attributes) << i;
        EXPECT_EQ(parsed[i].userAgent, entry.userAgent) << i;
        EXPECT_EQ(parsed[i].address, entry.address) << i;
    }
}

// Suffix parsing: blanks around '|' and around each key and value are trimmed from the address and
// the headers.
TEST(Playlist, OtherHeadersOfTheSuffixReachTheEntry)
{
    // The suffix holds an empty key "=x" and an empty value "empty="; both are dropped.
    const cat::M3uPlaylist playlist = cat::parseM3u(
        "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1:9/a | origin = http://127.0.0.1:9 &X-Forwarded-For=1.2.3.4&=x&empty=\n");
    ASSERT_EQ(playlist.entries.size(), 1u);
    // The blank before '|' is not part of the address.
    EXPECT_EQ(playlist.entries[0].address, "http://127.0.0.1:9/a");
    // Headers that are neither user agent nor referrer keep their written case and order. Only
    // these two pairs are expected.
    const cat::M3uAttributes expected{{"origin", "http://127.0.0.1:9"}, {"X-Forwarded-For", "1.2.3.4"}};
    EXPECT_EQ(playlist.entries[0].headers, expected);
}

}  // namespace
