/*
 * Tests name folding, name extraction and search over a loaded catalogue. foldName lower-cases a
 * name and strips its accents and compatibility forms, and matchesSearch checks whether the folded
 * typed text occurs in a folded name. channelNameOf, ChannelIdentity::of and
 * SearchIndex::foldedName must agree on the trimmed name before the first semicolon. LoadedList
 * calls fillMasterTable, then SearchIndex::rebuild, before rebuildSearchView fills a ViewTable.
 * The checks cover which rows are listed, their positions in the master table, and the emptying of
 * rows left past the result.
 */
#include "catalogue/channel_search.h"
#include "catalogue/channel_tables.h"
#include "catalogue/favourite_marks.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

// One folding case: a label for failures, the input text, and the exact folded output.
struct FoldCase {
    const char* what;
    const char16_t* text;
    const char16_t* folded;
};

// Folding is more than removing accents. ß and ẞ become "ss", Æ, Ł and Œ map to plain letters, the
// ﬁ ligature and full-width letters take their plain forms, and Greek and Cyrillic are lower-cased
// with their marks dropped, so Й becomes и.
const FoldCase kFoldCases[] = {
    {"plain ASCII only lower-cased", u"BBC One HD", u"bbc one hd"},
    {"acute accent dropped", u"Café", u"cafe"},
    {"upper case with accents", u"CAFÉ TÉLÉ", u"cafe tele"},
    {"several marks on one letter", u"Việt Nam", u"viet nam"},
    {"sharp s spelt out", u"Straße", u"strasse"},
    {"capital sharp s", u"STRAẞE", u"strasse"},
    {"letters without decomposition", u"Ærø Łódź Œuvre", u"aero lodz oeuvre"},
    {"dotted capital I", u"İstanbul", u"istanbul"},
    {"ligature spelt out", u"\uFB01lm", u"film"},
    {"full-width letters", u"\uFF22\uFF22\uFF23", u"bbc"},
    {"Greek lower-cased, tonos dropped", u"ΕΡΤ Ελληνικά", u"ερτ ελληνικα"},
    {"Cyrillic lower-cased", u"Россия 24", u"россия 24"},
    {"Cyrillic letters with marks fold like Latin ones", u"Ёлка Йошкар", u"елка иошкар"},
    {"characters outside the basic plane kept", u"TV \U0001F4FA", u"tv \U0001F4FA"},
    {"empty", u"", u""},
};

TEST(SearchFolding, FoldsCaseAccentsAndCompatibilityForms)
{
    for (const FoldCase& c : kFoldCases)
        EXPECT_EQ(cat::foldName(QStringView(c.text)), QString::fromUtf16(c.folded)) << c.what;
}

TEST(SearchFolding, TextAndNameFoldAlike)
{
    // The typed text goes through the same folding as the names: "Café" typed finds "CAFE".
    EXPECT_TRUE(cat::matchesSearch(cat::foldName(u"CAFE"), cat::foldName(u"Café")));
    // Ø folds to o, so "ORS" is found inside "Ørsted"; the first argument is the name and the
    // second the typed text.
    EXPECT_TRUE(cat::matchesSearch(cat::foldName(u"Ørsted"), cat::foldName(u"ORS")));
    // Empty text matches every name, but an empty name matches no non-empty text.
    EXPECT_TRUE(cat::matchesSearch(u"anything", u""));
    EXPECT_FALSE(cat::matchesSearch(u"", u"a"));
}

// Name fields where the search (untrimmed) and the favourites, guide and media title
// (trimmed) used to disagree: every reader now takes the trimmed name.
struct NameFieldCase {
    const char* what;
    const char16_t* field;
    const char16_t* name;
};

// Only the part before the first semicolon is the name, trimmed of blanks, tabs and no-break
// spaces. A field that is all country or all blanks therefore gives an empty name.
const NameFieldCase kNameFieldCases[] = {
    {"country dropped", u"Rai 1;Italy", u"Rai 1"},
    {"no country", u"Rai 1", u"Rai 1"},
    {"blank before the country", u"Rai 1 ;Italy", u"Rai 1"},
    {"blanks and a tab round the name", u"  Rai 1\t;Italy", u"Rai 1"},
    {"no-break spaces round the name", u"\u00A0Rai 1\u00A0", u"Rai 1"},
    {"blanks, no country", u"  Rai 1  ", u"Rai 1"},
    {"only the first semicolon counts", u"Rai 1;Italy;x", u"Rai 1"},
    {"country only", u";Italy", u""},
    {"blank name", u"   ;Italy", u""},
    {"empty", u"", u""},
};

TEST(ChannelNames, EveryReaderTakesTheTrimmedNameBeforeTheCountry)
{
    // One row per case, in case order, so row i is checked against case i; each row gets its own
    // address.
    auto master = std::make_unique<cat::MasterTable>(std::size(kNameFieldCases));
    int rows = 0;
    for (const NameFieldCase& c : kNameFieldCases) {
        (*master)[static_cast<std::size_t>(rows)][cat::Column::Name] = QString::fromUtf16(c.field);
        (*master)[static_cast<std::size_t>(rows)][cat::Column::Address] = QStringLiteral("http://tv.example/%1").arg(rows);
        ++rows;
    }
    cat::SearchIndex index;
    // The index takes its folded names from the rows, so it is rebuilt only after they are filled.
    index.rebuild(*master);
    for (int i = 0; i < rows; ++i) {
        const NameFieldCase& c = kNameFieldCases[i];
        const QString name = QString::fromUtf16(c.name);
        // The three readers are checked in turn: the free function on the raw field, the identity
        // built from a whole row, and the folded name the index stored.
        EXPECT_EQ(cat::channelNameOf(QString::fromUtf16(c.field)), name) << c.what;
        EXPECT_EQ(cat::ChannelIdentity::of((*master)[static_cast<std::size_t>(i)]).name, name) << c.what;
        EXPECT_EQ(index.foldedName(i), cat::foldName(name)) << c.what;
    }
}

// A loaded list: the master table and the folded index.
struct LoadedList {
    std::unique_ptr<cat::MasterTable> master = std::make_unique<cat::MasterTable>();
    int rows = 0;
    cat::SearchIndex index;
    std::unique_ptr<cat::ViewTable> view = std::make_unique<cat::ViewTable>();

    LoadedList(const QString& text, cat::ListCountryBox& box)
    {
        // The box's selected country decides which records are loaded, and rows holds how many
        // were. The index is then rebuilt from the filled table.
        rows = cat::fillMasterTable(text, box, *master);
        index.rebuild(*master);
    }

    // The names listed for `text`, each with its position in the full list.
    QStringList search(const QString& text, bool favouritesOnly = false)
    {
        // rebuildSearchView returns how many view rows it filled, and only those are read.
        const int listed = cat::rebuildSearchView(*master, index, text, favouritesOnly, *view);
        QStringList out;
        for (int r = 0; r < listed; ++r)
            out << (*view)[size_t(r)][cat::ViewColumn::Name] + u'@' + (*view)[size_t(r)][cat::ViewColumn::MasterRow];
        return out;
    }
};

// Six records separated by '}', with fields separated by backticks: name;country, address, type
// and favourite mark. Rows 1 and 3 carry the mark "1".
const QString kCatalogue = QStringLiteral(
    "Café Télé;France`http://127.0.0.1:9/0``}"
    "BBC One;UK`http://127.0.0.1:9/1``1}"
    "CAFE TV;Italy`http://127.0.0.1:9/2`r`}"
    "Rai Cafè;Italy`http://127.0.0.1:9/3``1}"
    "France 24;UK`http://127.0.0.1:9/4``}"
    "Straße TV;Germany`http://127.0.0.1:9/5``");

struct SearchCase {
    const char* what;
    const char* country;  // selected for a later load; nullptr: the whole list
    const char16_t* text;
    bool favouritesOnly;
    QStringList expected;
};

TEST(ChannelSearch, ListsTheMatchingChannelsWithTheirPositionInTheFullList)
{
    // With a country selected, only its records load and positions restart at 0. "france" finds
    // only France 24 because the country after the semicolon is not searched. "e" with
    // favouritesOnly keeps just the two marked rows.
    const SearchCase cases[] = {
        {"any case", nullptr, u"bbc", false, {"BBC One;UK@1"}},
        {"accents ignored both ways", nullptr, u"cafe", false,
         {"Café Télé;France@0", "CAFE TV;Italy@2", "Rai Cafè;Italy@3"}},
        {"accented text finds plain names", nullptr, u"CAFÉ", false,
         {"Café Télé;France@0", "CAFE TV;Italy@2", "Rai Cafè;Italy@3"}},
        {"spelt-out letters", nullptr, u"strasse", false, {"Straße TV;Germany@5"}},
        {"the country part is not the name", nullptr, u"france", false, {"France 24;UK@4"}},
        {"with a country: its channels only, numbered in its list", "Italy", u"cafe", false,
         {"CAFE TV;Italy@0", "Rai Cafè;Italy@1"}},
        {"with a country that has no match", "Germany", u"cafe", false, {}},
        {"no match", nullptr, u"zzz", false, {}},
        {"empty text lists everything", "UK", u"", false, {"BBC One;UK@0", "France 24;UK@1"}},
        {"favourites only", nullptr, u"e", true, {"BBC One;UK@1", "Rai Cafè;Italy@3"}},
    };
    for (const SearchCase& c : cases) {
        cat::ListCountryBox box;
        if (c.country) {
            // A later load: the box already holds the countries of the first.
            box.items << "France" << "UK" << "Italy" << "Germany";
            box.selected = int(box.items.indexOf(QString::fromLatin1(c.country)));
        }
        // Each case gets a fresh box and list, so one case's selection cannot carry into the next.
        LoadedList list(kCatalogue, box);
        EXPECT_EQ(list.search(QString::fromUtf16(c.text), c.favouritesOnly), c.expected) << c.what;
    }
}

TEST(ChannelSearch, ReachesPastTheOldTablesLastRowAndKeepsTheRowsWhole)
{
    QStringList records;
    // Type "t" and no favourite mark for the filler rows; the one record replaced at 2300 differs
    // in every field, so the view's columns can be told apart.
    for (int i = 0; i < 2500; ++i)
        records << QStringLiteral("C%1`http://127.0.0.1:9/%1`t`").arg(i);
    records[2300] = QStringLiteral("Zébra;Kenya`http://127.0.0.1:9/zebra`x`1`tvg-id=zebra.ke");
    cat::ListCountryBox box;
    LoadedList list(records.join(u'}'), box);
    ASSERT_EQ(list.rows, 2500);

    // The single match is listed with its position in the full list.
    EXPECT_EQ(list.search(QStringLiteral("ZEBRA")), QStringList{"Zébra;Kenya@2300"});
    // The view row carries the record's address, type and favourite mark, not only its name.
    const cat::ViewRow row = (*list.view)[0];
    EXPECT_EQ(row[cat::ViewColumn::Address], "http://127.0.0.1:9/zebra");
    EXPECT_EQ(row[cat::ViewColumn::Type], "x");
    EXPECT_EQ(row[cat::ViewColumn::Favourite], "1");
    // The record behind a position, with its extras.
    const cat::CatalogueRow* record = cat::recordAt(*list.master, 2300);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ((*record)[cat::Column::Extras], "tvg-id=zebra.ke");
    EXPECT_EQ(cat::recordAt(*list.master, 2500), nullptr);
    EXPECT_EQ(cat::recordAt(*list.master, -1), nullptr);
    // Rows left from a longer search are emptied.
    EXPECT_TRUE((*list.view)[1][cat::ViewColumn::Name].isEmpty());
}

TEST(ChannelSearch, ListsEveryMatch)
{
    // 3000 names all containing "chan" check that the listing is not capped: every row comes back,
    // the last one at its own position.
    QStringList records;
    for (int i = 0; i < 3000; ++i)
        records << QStringLiteral("Channel %1`http://127.0.0.1:9/%1``").arg(i);
    cat::ListCountryBox box;
    LoadedList list(records.join(u'}'), box);
    const QStringList listed = list.search(QStringLiteral("chan"));
    EXPECT_EQ(listed.size(), 3000);
    EXPECT_EQ(listed.last(), "Channel 2999@2999");
    // The space is part of the search text, so the full name narrows the result to one row.
    EXPECT_EQ(list.search(QStringLiteral("channel 2999")), QStringList{"Channel 2999@2999"});
}

TEST(ChannelSearch, AnEmptyIndexListsNothing)
{
    cat::SearchIndex index;
    auto master = std::make_unique<cat::MasterTable>();
    auto view = std::make_unique<cat::ViewTable>();
    // With nothing loaded, an empty search text lists 0 rows.
    EXPECT_EQ(cat::rebuildSearchView(*master, index, u"", false, *view), 0);
    EXPECT_EQ(view->size(), 0);
    EXPECT_TRUE((*view)[0][cat::ViewColumn::Name].isEmpty());
}

}  // namespace
