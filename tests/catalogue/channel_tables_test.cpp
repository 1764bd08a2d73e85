/*
 * Tests how catalogue text loads into a MasterTable and how it is saved back by composeCatalogue.
 * In that text, records are split by '}' and fields by '`'. On a first load, fillMasterTable
 * collects each record's country into the box; once the box holds countries, later loads keep only
 * the selected country's records. The load and names helpers wrap that call and read back the Name
 * column of the rows it reported. Parameterised suites cover channel detection, country filtering,
 * field splitting, and file bytes that must reload into the same rows after encodeCatalogueLine
 * and readCatalogueItem. The last tests cover the view table built from the master and its scroll
 * range.
 */
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

// Pairs the row count fillMasterTable returned with the table it filled; names() reads only that
// many rows.
struct Loaded {
    int rows;
    std::unique_ptr<cat::MasterTable> table;
};

// Each call builds a fresh table, so no rows carry over between calls. The box is the caller's, so
// countries from an earlier call stay in it and turn the next load into a filtered one.
Loaded load(const QString& text, cat::ListCountryBox& box)
{
    auto table = std::make_unique<cat::MasterTable>();
    const int rows = cat::fillMasterTable(text, box, *table);
    return {rows, std::move(table)};
}

// Gathers the Name column of the first rows reported by the load, the form the filter tests
// compare against.
QStringList names(const Loaded& loaded)
{
    QStringList out;
    for (int i = 0; i < loaded.rows; ++i)
        out << (*loaded.table)[i][cat::Column::Name];
    return out;
}

// Two records. The first is name "One; France" (country padded with a space), address, an empty
// field and "1". The second is name "Two;Italy;x" (country between two ';'), address, "r" and an
// empty fourth field.
const QString kTwoCountries = QStringLiteral("One; France`http://one``1}Two;Italy;x`http://two`r`");

TEST(MasterTable, FirstLoadCollectsCountriesInOrderAndLoadsEveryRecord)
{
    cat::ListCountryBox box;
    const Loaded loaded = load(kTwoCountries, box);
    // " All" comes first, then the countries in first-seen order, with the space around " France"
    // trimmed away.
    EXPECT_EQ(box.items, (QStringList{cat::kAllCountries, "France", "Italy"}));
    ASSERT_EQ(loaded.rows, 2);
    const auto& t = *loaded.table;
    // The name field is stored untouched, country and spaces included; only the box gets the
    // trimmed country.
    EXPECT_EQ(t[0], (cat::CatalogueRow{"One; France", "http://one", "", "1"}));
    EXPECT_EQ(t[1], (cat::CatalogueRow{"Two;Italy;x", "http://two", "r", ""}));
}

// Counts how the load hands countries over: a widget box redraws per call.
class CountingCountryBox final : public cat::CountryBox {
public:
    // Holds the items for real; the two counters record whether the load handed them over one by
    // one or as a batch.
    cat::ListCountryBox inner;
    int singleAdds = 0;
    int batchAdds = 0;

    int count() const override { return inner.count(); }
    QString itemText(int index) const override { return inner.itemText(index); }
    void addItem(const QString& text) override
    {
        ++singleAdds;
        inner.addItem(text);
    }
    void addItems(const QStringList& texts) override
    {
        ++batchAdds;
        inner.addItems(texts);
    }
    QString selectedText() const override { return inner.selectedText(); }
};

TEST(MasterTable, ManyCountriesAreCollectedOnceEachInOrderInOneStep)
{
    // As many distinct countries as a list may hold, each named twice, the second time with
    // spaces around it.
    QStringList records;
    QStringList expected{cat::kAllCountries};
    // Exactly kMaxListGroups countries, so none falls past the group cap.
    constexpr int kCountries = cat::kMaxListGroups;
    for (int i = 0; i < kCountries; ++i) {
        // Counts down, so the expected first-seen order is not the ascending one a sort would
        // give.
        const QString country = QStringLiteral("Land %1").arg(kCountries - i);
        expected << country;
        // The padded second mention must trim to the same country and add no second item.
        records << QStringLiteral("A;%1`http://a``").arg(country) << QStringLiteral("B; %1 `http://b``").arg(country);
    }
    CountingCountryBox box;
    auto table = std::make_unique<cat::MasterTable>();
    // A first load keeps every record, two per country.
    EXPECT_EQ(cat::fillMasterTable(records.join(u'}'), box, *table), 2 * kCountries);
    EXPECT_EQ(box.inner.items, expected);
    // A single addItems call and no addItem: the whole list arrives in one step.
    EXPECT_EQ(box.batchAdds, 1);
    EXPECT_EQ(box.singleAdds, 0);

    // A later load neither adds nor repeats: the box already holds more than " All".
    box.inner.selected = 2;
    // Index 2 is the second country collected, "Land kCountries-1"; only its A and B records pass,
    // giving 2.
    EXPECT_EQ(cat::fillMasterTable(records.join(u'}'), box, *table), 2);
    EXPECT_EQ(box.inner.items.size(), kCountries + 1);
    EXPECT_EQ(box.batchAdds, 1);
}

// A text given to holdsChannel and whether it should be reported as holding a channel.
struct ChannelCase {
    const char* name;
    QString text;
    bool holds;
};

const ChannelCase kChannelCases[] = {
    {"empty", "", false},
    {"spaces", "   ", false},
    {"html_error_page", "<html><head><title>502 Bad Gateway</title></head>", false},
    {"separators_only", "}}}```}", false},
    {"name_without_address", "One``r`1}Two`", false},
    {"address_without_name", "`http://a``}  `http://b``", false},
    {"blank_address", "One`   ``1", false},
    {"one_channel", "One`http://a``", true},
    {"two_fields_are_enough", "One`http://a", true},
    {"channel_after_empty_records", "}}Two;Italy`http://b`r`", true},
    {"channel_after_bad_records", "<html>}`x``}A`http://a``", true},
};

// Lets gtest print the case name rather than a byte dump of the struct in failure messages.
void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class HoldsChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(HoldsChannel, OnlyWhenARecordHasANameAndAnAddress)
{
    EXPECT_EQ(cat::holdsChannel(GetParam().text), GetParam().holds);
}

// Each instance is named from its case name, so names must stay letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HoldsChannel, ::testing::ValuesIn(kChannelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MasterTable, LaterLoadKeepsOnlyTheSelectedCountryAndLeavesTheBoxAlone)
{
    cat::ListCountryBox box;
    load(kTwoCountries, box);
    // The box now holds " All", France and Italy from the first load.
    box.selected = 2;  // Italy
    const Loaded loaded = load(kTwoCountries, box);
    // The filtered load keeps only the Italy record, and the box keeps its three items.
    EXPECT_EQ(names(loaded), QStringList{"Two;Italy;x"});
    EXPECT_EQ(box.items.size(), 3);
}

struct FilterCase {
    const char* name;
    QString selected;
    QString catalogue;
    QStringList expected;
};

// A record with no country goes with the country of the record before it. In the first case, A
// (France) is kept and B follows it; C (Italy) is dropped and D follows it out. Records before any
// country are always kept. Matching trims spaces but keeps case, so "france" does not match
// "France".
const FilterCase kFilterCases[] = {
    {"record_without_country_follows_an_accepted_one", "France",
     "A;France`u``}B`u``}C;Italy`u``}D`u``", {"A;France", "B"}},
    {"trimmed_country_matches", "France", "A; France `u``}B;france`u``", {"A; France "}},
    {"all_selected_takes_everything", " All", "A;France`u``}B;Italy`u``}C`u``", {"A;France", "B;Italy", "C"}},
    {"leading_records_without_country_are_kept", "Italy", "A`u``}B;France`u``}C`u``", {"A"}},
};

class CountryFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CountryFilter, SelectsRecords)
{
    cat::ListCountryBox box;
    box.items = {cat::kAllCountries, "France", "Italy"};
    // Turns the case's country into its box index, with " All" at 0.
    box.selected = int(box.items.indexOf(GetParam().selected));
    EXPECT_EQ(names(load(GetParam().catalogue, box)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountryFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// How one record splits into the row's columns (the fifth holds extras) and the country of a
// first load.
struct SplitCase {
    const char* name;
    QString record;
    cat::CatalogueRow row;
    QStringList countries;  // the box after a first load, " All" first
};

// The country is the text after the first ';' up to the next ';', trimmed, and inner spaces are
// kept. Missing trailing fields become empty, a fifth field is stored, and a sixth ("y") is
// dropped. Fields other than the name keep their spaces.
const SplitCase kSplitCases[] = {
    {"empty_middle_field", "Plain``r`1", {"Plain", "", "r", "1"}, {cat::kAllCountries}},
    {"empty_last_field", "Plain`http://a`r`", {"Plain", "http://a", "r", ""}, {cat::kAllCountries}},
    {"country_padded_with_spaces", "News;  Spain  `http://a``", {"News;  Spain  ", "http://a", "", ""},
     {cat::kAllCountries, "Spain"}},
    {"country_with_a_space_inside", "News; Costa Rica `http://a``", {"News; Costa Rica ", "http://a", "", ""},
     {cat::kAllCountries, "Costa Rica"}},
    {"name_with_two_semicolons", "Sport; Chile ;HD`http://a``1", {"Sport; Chile ;HD", "http://a", "", "1"},
     {cat::kAllCountries, "Chile"}},
    {"other_fields_keep_their_spaces", "Plain` http://a ` r ` 1 ", {"Plain", " http://a ", " r ", " 1 "},
     {cat::kAllCountries}},
    {"three_fields", "Short;Peru`http://a`r", {"Short;Peru", "http://a", "r", ""}, {cat::kAllCountries, "Peru"}},
    {"six_fields", "Long;Peru`http://a`r`1`x`y", {"Long;Peru", "http://a", "r", "1", "x"}, {cat::kAllCountries, "Peru"}},
};

class FieldSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FieldSplit, FillsTheRowAndTheCountries)
{
    cat::ListCountryBox box;
    const Loaded loaded = load(GetParam().record, box);
    ASSERT_EQ(loaded.rows, 1);
    EXPECT_EQ((*loaded.table)[0], GetParam().row);
    EXPECT_EQ(box.items, GetParam().countries);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MasterTable, OddRecordsLoadWithoutLoss)
{
    cat::ListCountryBox box;
    // Empty records are skipped; short records get empty fields; the fifth is kept, later ones are ignored.
    const Loaded loaded = load(QStringLiteral("}A}}B`u`t`1`extra`more}"), box);
    ASSERT_EQ(loaded.rows, 2);
    EXPECT_EQ((*loaded.table)[0], (cat::CatalogueRow{"A", "", "", ""}));
    EXPECT_EQ((*loaded.table)[1], (cat::CatalogueRow{"B", "u", "t", "1", "extra"}));
    // Empty text loads zero rows.
    EXPECT_EQ(load(QString(), box).rows, 0);
}

TEST(MasterTable, ShorterLoadLeavesNothingOfTheLongerOneBehind)
{
    cat::ListCountryBox box;
    cat::MasterTable table;
    // The same table is reused across loads to show a shorter load replaces the rows of a longer
    // one.
    ASSERT_EQ(cat::fillMasterTable(QStringLiteral("A`a``}B`b``}C`c``"), box, table), 3);
    ASSERT_EQ(cat::fillMasterTable(QStringLiteral("D`d``"), box, table), 1);
    // Only D is saved, so B and C from the three-row load are gone.
    EXPECT_EQ(cat::composeCatalogue(table), "D`d``");
    EXPECT_EQ(cat::fillMasterTable(QString(), box, table), 0);
    // An empty table saves as one record of four empty fields, the same as a never-filled table
    // does.
    EXPECT_EQ(cat::composeCatalogue(table), "```");
}

TEST(MasterTable, RowsPastTheOldTableSizeAreKept)
{
    QStringList records;
    // 2500 records; rows past index 2000 are checked by name below.
    for (int i = 0; i < 2500; ++i)
        records << QStringLiteral("C%1`http://h/%1``").arg(i);
    cat::ListCountryBox box;
    const Loaded loaded = load(records.join(u'}'), box);
    EXPECT_EQ(loaded.rows, 2500);
    ASSERT_EQ(loaded.table->size(), 2500u);
    EXPECT_EQ((*loaded.table)[2000][cat::Column::Name], "C2000");
    EXPECT_EQ((*loaded.table)[2499][cat::Column::Name], "C2499");
}

// A row without a name is a record all the same: a save that stopped there lost every
// record after it.
TEST(MasterTable, SaveKeepsRowsWithoutNames)
{
    // Row 3 has no name and row 4 carries a fifth field.
    cat::MasterTable table(5);
    table[0] = {"A", "u0", "", ""};
    table[1] = {"B", "u1", "r", "1"};
    table[2] = {"C", "", "", ""};
    table[3] = {"", "u3", "", ""};
    table[4] = {"E", "u4", "", "", "user-agent=x"};
    // Rows are joined by '}' and fields by '`'; the nameless row is still written, and the fifth
    // field follows one more '`'.
    EXPECT_EQ(cat::composeCatalogue(table), "A`u0``}B`u1`r`1}C```}`u3``}E`u4```user-agent=x");
    // The second argument limits how many rows are written: 5 covers them all, and 2 writes the
    // first two.
    EXPECT_EQ(cat::composeCatalogue(table, 5), cat::composeCatalogue(table));
    EXPECT_EQ(cat::composeCatalogue(table, 2), "A`u0``}B`u1`r`1");

    cat::MasterTable empty;
    EXPECT_EQ(cat::composeCatalogue(empty), "```");
    EXPECT_EQ(cat::composeCatalogue(empty, 0), "```");
}

TEST(MasterTable, EveryRecordIsKeptInOrderAndSavedAsRead)
{
    QStringList records;
    // Record i names country Land(i/1000), giving Land0 to Land10: 11 countries plus " All" make
    // 12. Land10 holds i = 10000 to 10872, which is 873 records. Odd records get "1" in the fourth
    // field.
    for (int i = 0; i < 10873; ++i)
        records << QStringLiteral("C%1;Land%2`http://h/%1``%3").arg(i).arg(i / 1000).arg(i % 2 ? "1" : "");
    // Record 5000 gets a fifth field, which must survive the load and the save.
    records[5000] += QStringLiteral("`tvg-id=x");
    const QString text = records.join(u'}');
    cat::ListCountryBox box;
    cat::MasterTable table;
    const cat::LoadCount count = cat::loadMasterTable(text, box, table);
    EXPECT_EQ(count.rows, 10873);
    ASSERT_EQ(table.size(), 10873u);
    EXPECT_EQ(table[2001][cat::Column::Name], "C2001;Land2");
    EXPECT_EQ(table[5000][cat::Column::Extras], "tvg-id=x");
    // Countries come from every record.
    EXPECT_EQ(box.items.size(), 12);
    EXPECT_EQ(box.items.last(), "Land10");
    // The save reproduces the input byte for byte, with and without a row count.
    EXPECT_EQ(cat::composeCatalogue(table, count.rows), text);
    EXPECT_EQ(cat::composeCatalogue(table), text);

    // A filter reaches the end of the list, and chooses what countryRows() chooses.
    const std::vector<int> land10 = cat::countryRows(table, "Land10");
    box.selected = box.items.indexOf("Land10");
    cat::MasterTable filtered;
    EXPECT_EQ(cat::loadMasterTable(text, box, filtered).rows, 873);
    EXPECT_EQ(filtered[0][cat::Column::Name], "C10000;Land10");
    ASSERT_EQ(land10.size(), 873u);
    EXPECT_EQ(land10.front(), 10000);
    EXPECT_EQ(cat::countryRows(table, cat::kAllCountries).size(), 10873u);
}

// A record naming no country goes with the one before it, as a filtered load takes it.
TEST(MasterTable, CountryRowsFollowTheLoadsFilter)
{
    // Lead has no country before it, so every selection keeps it. Plain follows France and After
    // follows Z;France, so France takes five records, Italy takes Lead and Y, and Spain takes only
    // Lead.
    const QString text = QStringLiteral("Lead`a``}X;France`b``}Plain`c``}Y;Italy`d``}Z;France`e``}After`f``");
    cat::ListCountryBox all;
    cat::MasterTable whole;
    ASSERT_EQ(cat::fillMasterTable(text, all, whole), 6);
    for (const char* name : {"France", "Italy", "Spain"}) {
        const QString country = QString::fromLatin1(name);
        cat::ListCountryBox box;
        // The box is built by hand without " All", so index 0 is France; because it already holds
        // items, the load filters instead of collecting.
        box.items << "France" << "Italy" << "Spain";
        box.selected = int(box.items.indexOf(country));
        cat::MasterTable filtered;
        cat::fillMasterTable(text, box, filtered);
        QStringList expected, got;
        for (const auto& row : filtered)
            expected << row[cat::Column::Name];
        for (const int r : cat::countryRows(whole, country))
            got << whole[std::size_t(r)][cat::Column::Name];
        EXPECT_EQ(got, expected) << country.toStdString();
    }
}

TEST(MasterTable, SavedCatalogueLoadsBackIntoTheSameRows)
{
    cat::ListCountryBox box;
    // Padded country, a comma in an address, and an rtsp address, all of which must survive
    // saving.
    const QString original = QStringLiteral("A; France `http://a,1`r`1}B`http://b``}C;Italy`rtsp://c``1");
    const Loaded first = load(original, box);
    // Saves, encodes as a file line and reads it back as a file item would be read.
    const QString saved = cat::readCatalogueItem(cat::encodeCatalogueLine(cat::composeCatalogue(*first.table)));
    const Loaded again = load(saved, box);
    ASSERT_EQ(again.rows, first.rows);
    for (int i = 0; i < first.rows; ++i)
        EXPECT_EQ((*again.table)[i], (*first.table)[i]) << "row " << i;
}

// Catalogue files whose rows a save used to change: the item was quoted, or began with an
// empty record, and the plain line written back read differently.
struct FileCase {
    const char* name;
    QByteArray bytes;
};

// Bytes read as a file: quoted text with spaces or line breaks inside, quotes or spaces after an
// empty record, and a UTF-8 byte order mark after an empty record or inside quotes.
const FileCase kSavedFileCases[] = {
    {"quoted_with_leading_spaces", "\"  A;France`u``1}B`v``\"\r\n"},
    {"quoted_with_line_break", "\"A`u``}B\r\nC`v`r`\"\r\n"},
    {"quoted_with_carriage_return_at_end", "\"A`u``\r\""},
    {"quote_after_empty_record", "}\"A`u``}B`v\"``\r\n"},
    {"spaces_and_quote_after_empty_record", "}}  A`\"u``\r\n"},
    {"bom_after_empty_record", "}\xEF\xBB\xBF" "A`u``\r\n"},
    {"bom_then_quoted_bom", "\xEF\xBB\xBF\"\xEF\xBB\xBF" "A\r\n`u``\""},
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(SavedFile, LoadsBackIntoTheSameRows)
{
    cat::ListCountryBox box;
    // The file bytes must yield at least one row for the round trip to mean anything.
    const Loaded first = load(cat::readCatalogueItem(GetParam().bytes), box);
    ASSERT_GT(first.rows, 0);
    // The line a save would write; it is shown on failure to make the difference visible.
    const QByteArray line = cat::encodeCatalogueLine(cat::composeCatalogue(*first.table));
    const Loaded again = load(cat::readCatalogueItem(line), box);
    ASSERT_EQ(again.rows, first.rows) << line.toStdString();
    for (int i = 0; i < first.rows; ++i)
        EXPECT_EQ((*again.table)[i], (*first.table)[i]) << "row " << i << " of " << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedFile, ::testing::ValuesIn(kSavedFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewTable, ListsRowsWithTheirMasterNumbers)
{
    // Five rows, with the odd ones (1 and 3) carrying the favourite marker "1".
    cat::MasterTable master(5);
    for (std::size_t i = 0; i < 5; ++i)
        master[i] = {QString::number(i), "u", "", i % 2 ? "1" : ""};
    auto view = std::make_unique<cat::ViewTable>();

    // With false every row is listed, and each view row's MasterRow gives its master index as
    // text.
    EXPECT_EQ(cat::rebuildView(master, 5, false, *view), 5);
    EXPECT_EQ((*view)[4][cat::ViewColumn::MasterRow], "4");
    // View rows past the count are blank.
    EXPECT_TRUE((*view)[9][0].isEmpty());

    // With true only the marked rows 1 and 3 are listed, so view row 1 is master row 3.
    EXPECT_EQ(cat::rebuildView(master, 5, true, *view), 2);
    EXPECT_EQ((*view)[1][cat::ViewColumn::Name], "3");
    EXPECT_EQ((*view)[1][cat::ViewColumn::MasterRow], "3");
    // Row 2, filled by the previous build, is blanked rather than left stale.
    EXPECT_TRUE((*view)[2][cat::ViewColumn::Name].isEmpty());
}

TEST(ViewTable, ScrollMaximumKeepsSevenRowsInView)
{
    // The maximum is the row count minus seven, never below zero: 30 gives 23, and 7 or fewer
    // gives 0.
    EXPECT_EQ(cat::scrollMaximum(0), 0);
    EXPECT_EQ(cat::scrollMaximum(5), 0);
    EXPECT_EQ(cat::scrollMaximum(7), 0);
    EXPECT_EQ(cat::scrollMaximum(30), 23);
}

}  // namespace
