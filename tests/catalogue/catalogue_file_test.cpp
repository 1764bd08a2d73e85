/*
 * Tests the catalogue file format through its read, check, encode and save functions.
 * readCatalogueItem is run on raw bytes to check where the first item starts and ends (leading
 * blanks, a byte-order mark, quotes, CR LF or a bare LF) and how each field is decoded as UTF-8 or
 * Latin-1. itemListsChannel must agree with holdsChannel applied to that decoded item, and
 * encodeCatalogueLine must give bytes that read back as the same text. Saving and loading run on
 * real files in a scoped folder: replacing contents, clearing a killed save's leftover, a
 * mixed-encoding round trip through fillMasterTable and composeCatalogue, and a missing file.
 */
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "support/message_recorder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

// One read case: the raw bytes and the exact text readCatalogueItem must return for them. The name
// is also the gtest case name, so it has to stay a unique identifier.
struct ItemCase {
    const char* name;
    QByteArray bytes;
    QString item;
};

// Each field is decoded on its own, as UTF-8 when valid and otherwise as Latin-1. That is why
// "sequence_cut_by_separator" gives Ã and ©: the lead byte and its continuation byte sit in
// different fields, and each is read as a single Latin-1 byte.
const ItemCase kItemCases[] = {
    {"zero_length_file", "", ""},
    {"only_line_end", "\r\n", ""},
    {"comma_in_address_keeps_the_rest", "A`http://cdn/a,b,c.m3u8``}B`http://b``1\r\n",
     "A`http://cdn/a,b,c.m3u8``}B`http://b``1"},
    {"leading_spaces_skipped", "   \tA`u``\r\n", "A`u``"},
    {"only_first_line", "A`u``\r\nB`v``\r\n", "A`u``"},
    {"bare_line_feed_ends_line", "A`u``\nB", "A`u``"},
    {"quoted_item_runs_to_next_quote", "\"A,x`u``\r\nmore\" trailing", "A,x`u``\r\nmore"},
    {"unterminated_quote_runs_to_end", "\"A`u``", "A`u``"},
    {"utf8_text", "Caf\xc3\xa9`u``\r\n", QString::fromUtf8("Café`u``")},
    {"single_byte_text_kept", "Caf\xe9`u``\r\n", QString::fromUtf8("Café`u``")},
    // Each field on its own, and the name apart from its country: one Latin-1 piece leaves
    // the UTF-8 ones as they are.
    {"mixed_fields", "Caf\xc3\xa9;Fran\xe7" "ais`http://a/\xc3\xa9``}R\xe9`u``\r\n",
     QString::fromUtf8("Café;Français`http://a/é``}Ré`u``")},
    {"sequence_cut_by_separator", "A\xc3`\xa9" "B``", QString::fromUtf8("AÃ`©B``")},
    {"latin1_name_utf8_country", "Cr\xe8me;\xc3\x96sterreich`u``", QString::fromUtf8("Crème;Österreich`u``")},
    {"latin1_field_then_utf8_field", "\xff\xfe`\xe2\x82\xac``", QString::fromUtf8("ÿþ`€``")},
    {"bom_inside_a_later_field_is_text", "\xe9`\xEF\xBB\xBFu``", QStringLiteral(u"\u00e9`\uFEFFu``")},
    // A UTF-8 byte-order mark, as editors put in front of a file, is not part of the item.
    {"bom_before_quoted_item", "\xEF\xBB\xBF\"A,x`u``\r\nB\"\r\n", "A,x`u``\r\nB"},
    {"bom_before_spaces", "\xEF\xBB\xBF  A`u``\r\n", "A`u``"},
    {"bom_inside_the_item_is_text", "\"\xEF\xBB\xBF" "A`u``\"\r\n", QStringLiteral(u"\uFEFFA`u``")},
};

// Lets gtest report a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class CatalogueItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(CatalogueItem, ReadsTheWholeFirstItem)
{
    // The whole returned string is compared, so an item cut short and one that runs on into the
    // next line both fail.
    EXPECT_EQ(cat::readCatalogueItem(GetParam().bytes), GetParam().item);
}

// Names each instance after ItemCase::name, so a failure shows as
// Cases/CatalogueItem.ReadsTheWholeFirstItem/only_first_line.
INSTANTIATE_TEST_SUITE_P(Cases, CatalogueItem, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The answer check reads a big list only as far as its first channel: it says what the
// whole item, decoded, says.
TEST(CatalogueFile, ListsAChannelAsTheWholeItemDoes)
{
    // Extra inputs aimed at the channel check: empty leading records, blank names and addresses, a
    // Latin-1 byte in an address, a quoted item across a line break, and a byte-order mark before
    // a quote.
    QByteArrayList files = {"A```}`u``}B`http://b``\r\n", "A```}\t`u``}  ` ``\r\n", "A```\r\nB`u``\r\n",
                            "\xe9```}\xe9`u\xff``", "\"A```\r\nB`u``\"", "}}}``}C`\xc3\xa9``", "\xEF\xBB\xBF \"}`u``}N`\""};
    // Every read case also goes through the check, so both functions see the same quoting and
    // encoding inputs.
    for (const ItemCase& c : kItemCases)
        files.append(c.bytes);
    for (const QByteArray& bytes : files)
        EXPECT_EQ(cat::itemListsChannel(bytes), cat::holdsChannel(cat::readCatalogueItem(bytes))) << bytes.toStdString();
    // These two pin the outcome. files[0] has the record B with both a name and an address, while
    // in files[1] every record has a blank name or a blank address. Without them, the loop could
    // pass even if both functions always answered false.
    EXPECT_TRUE(cat::itemListsChannel(files[0]));
    EXPECT_FALSE(cat::itemListsChannel(files[1]));
}

// One write case: the text to encode and the exact bytes encodeCatalogueLine must return, CR LF
// included.
struct LineCase {
    const char* name;
    QString text;
    QByteArray line;
};

// Non-ASCII text is written as UTF-8; "plain" shows é becoming two bytes, while commas and inner
// spaces need no quoting.
const LineCase kLineCases[] = {
    // Text that reads back as it is goes out unchanged.
    {"plain", QString::fromUtf8("A; France`http://a,b`r`1}Ré`u``"),
     "A; France`http://a,b`r`1}R\xc3\xa9`u``\r\n"},
    {"quote_and_spaces_inside", QStringLiteral("A \"B\"`u` `} C`v``"), "A \"B\"`u` `} C`v``\r\n"},
    {"bom_inside", QStringLiteral(u"A\uFEFF`u``"), "A\xEF\xBB\xBF`u``\r\n"},
    {"empty_table", QStringLiteral("```"), "```\r\n"},
    // Text the reader would change is put in quotes, the format's own way to keep it whole...
    {"leading_spaces", QStringLiteral("  A`u``"), "\"  A`u``\"\r\n"},
    {"leading_tab", QStringLiteral("\tA`u``"), "\"\tA`u``\"\r\n"},
    {"line_break", QStringLiteral("A`u``}B\r\nC`v``"), "\"A`u``}B\r\nC`v``\"\r\n"},
    {"leading_bom", QStringLiteral(u"\uFEFFA`u``"), "\"\xEF\xBB\xBF" "A`u``\"\r\n"},
    // ...or, when it holds a quote, behind an empty record.
    {"leading_quote", QStringLiteral("\"A`u``"), "}\"A`u``\r\n"},
    {"leading_space_and_quote", QStringLiteral(" A\"B`u``"), "} A\"B`u``\r\n"},
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CatalogueLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CatalogueLine, WritesTextSoThatItReadsBack)
{
    const QByteArray line = cat::encodeCatalogueLine(GetParam().text);
    EXPECT_EQ(line, GetParam().line);
    // An empty record in front is skipped by a load, so the records read back are the same.
    QString item = cat::readCatalogueItem(line);
    // The read keeps the empty record that the encoder puts in front of text holding a quote. The
    // test drops that one separator, unless the text itself began with a separator.
    if (item.startsWith(cat::kRecordSeparator) && !GetParam().text.startsWith(cat::kRecordSeparator))
        item.remove(0, 1);
    // Each case is therefore also a round trip: encoded text must read back unchanged.
    EXPECT_EQ(item, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The "<missing>" marker makes a missing file fail an equality check instead of comparing as empty
// bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper returns only from the helper, so a failed open skips the write but
// not the rest of the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(CatalogueFile, ReplacesAnExistingFileWithOneCrLfLine)
{
    vistrelo::test::ScopedWorkingFolder folder;
    const QString path = folder.file("uninit.dll");
    // The old contents are longer than the new line, so any old bytes left at the end would show
    // if the file were only overwritten in place.
    writeBytes(path, "old contents that are longer than the new ones\r\n");

    ASSERT_EQ(cat::replaceCatalogueFile(path, QString::fromUtf8("Ch;Fr`http://a,b``1}Ré`u``")),
              cat::SaveResult::Saved);
    // The file must hold exactly one CR LF line, with é as UTF-8 and the commas in the address
    // left bare.
    EXPECT_EQ(fileBytes(path), QByteArray("Ch;Fr`http://a,b``1}R\xc3\xa9`u``\r\n"));
    // The saved text reads back identical through the file reader.
    EXPECT_EQ(cat::readCatalogueFile(path), QString::fromUtf8("Ch;Fr`http://a,b``1}Ré`u``"));
}

// Of the names written here, only the catalogue name plus a dot and six letters or digits counts
// as a killed save's leftover. The kept names differ by a seven-character suffix, a hyphen, an
// extra leading letter, or being a plain .bak.
TEST(CatalogueFile, ASaveRemovesWhatAKilledSaveLeftBehindAndNothingElse)
{
    vistrelo::test::ScopedWorkingFolder folder;
    const QString path = folder.file("uninit.dll");
    writeBytes(path, "old\r\n");
    const QStringList kept = {"uninit.dll.bak", "uninit.dll.a1B2c3d", "uninit.dll.a1-2c3", "xuninit.dll.a1B2c3"};
    for (const QString& name : kept)
        writeBytes(folder.file(name), "keep");
    writeBytes(folder.file("uninit.dll.a1B2c3"), "whole catalogue of a killed save\r\n");

    ASSERT_EQ(cat::replaceCatalogueFile(path, QStringLiteral("A`u``")), cat::SaveResult::Saved);
    EXPECT_FALSE(QFile::exists(folder.file("uninit.dll.a1B2c3")));
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(folder.file(name))) << qPrintable(name);
}

TEST(CatalogueText, OnePieceDecodesAsUtf8OrElseLatin1)
{
    // One piece is decoded as a whole: valid UTF-8 gives é from two bytes, anything else is read
    // byte by byte as Latin-1, and empty input gives an empty string.
    EXPECT_EQ(cat::decodeCatalogueText("Caf\xc3\xa9"), QString::fromUtf8("Café"));
    EXPECT_EQ(cat::decodeCatalogueText("Caf\xe9"), QString::fromUtf8("Café"));
    EXPECT_EQ(cat::decodeCatalogueText(""), QString());
}

TEST(CatalogueFile, MixedEncodingKeepsEveryNameThroughALoadAndASave)
{
    vistrelo::test::ScopedWorkingFolder folder;
    const QString path = folder.file("uninit.dll");
    // UTF-8 throughout, but for one byte of one name, as a hand edit in a single-byte editor leaves.
    writeBytes(path, "Caf\xc3\xa9;Fran\xc3\xa7" "ais`http://a``1}Cr\xe8me;Fran\xc3\xa7" "ais`http://b``}"
                     "\xc3\x9c" "ber;\xc3\x96sterreich`http://c`r`\r\n");
    // Expected names per row: the second row's Latin-1 è and the UTF-8 ç next to it both come out
    // right, because each piece is decoded separately.
    const QStringList names = {QString::fromUtf8("Café;Français"), QString::fromUtf8("Crème;Français"),
                               QString::fromUtf8("Über;Österreich")};

    auto table = std::make_unique<cat::MasterTable>();
    cat::ListCountryBox box;
    // fillMasterTable returns the row count. An unreadable file becomes empty text through
    // value_or and would give 0 here.
    ASSERT_EQ(cat::fillMasterTable(cat::readCatalogueFile(path).value_or(QString()), box, *table), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ((*table)[r][cat::Column::Name], names[r]) << r;
    // The box starts with the all-countries entry and then lists each country once, in first-seen
    // order, so Français appears once although two rows carry it.
    EXPECT_EQ(box.items, QStringList({cat::kAllCountries, QString::fromUtf8("Français"), QString::fromUtf8("Österreich")}));

    // After saving the composed table, a second load must give identical rows, with every name now
    // stored as UTF-8.
    ASSERT_EQ(cat::replaceCatalogueFile(path, cat::composeCatalogue(*table)), cat::SaveResult::Saved);
    auto reread = std::make_unique<cat::MasterTable>();
    cat::ListCountryBox again;
    ASSERT_EQ(cat::fillMasterTable(cat::readCatalogueFile(path).value_or(QString()), again, *reread), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ((*reread)[r], (*table)[r]) << r;
    // The file holds exactly the composed text in UTF-8 plus one CR LF.
    EXPECT_EQ(fileBytes(path), cat::composeCatalogue(*table).toUtf8() + "\r\n");
}

// Reading a missing file gives no value, and a save into it reports Missing without creating the
// file.
TEST(CatalogueFile, MissingFileIsNeitherReadNorCreated)
{
    vistrelo::test::ScopedWorkingFolder folder;
    const QString path = folder.file("uninit.dll");
    EXPECT_FALSE(cat::readCatalogueFile(path).has_value());
    EXPECT_EQ(cat::replaceCatalogueFile(path, QStringLiteral("A`u``")), cat::SaveResult::Missing);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
