// Hostile lists far past any real provider's: the conversion and the load keep what fits,
// say so, and stay within bounds of memory and time.
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"
#include "support/hostile_lists.h"
#include "support/memory_status.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

struct HostileList {
    const char* name;
    std::function<QByteArray()> make;
    bool playlist;       // converted first, as a playlist answer is
    int countries;       // items the box holds after " All"
    cat::ListCaps load;  // the bounds the load itself passed
};

#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kHostilePeakBoundKiB = 1536 * 1024;  // the sanitizer keeps freed blocks resident
#else
// The 16 MiB answer, its text decoded whole (32 MiB) and the kept half a million records.
constexpr qint64 kHostilePeakBoundKiB = 256 * 1024;
#endif
// Loose: it catches work that grows with the square of the list, not a slow machine.
constexpr qint64 kHostileTimeBoundMs = 60000;

const HostileList kHostileLists[] = {
    {"shortest_entries", vistrelo::test::shortestEntriesPlaylist, true, 0, {}},
    {"group_per_entry", vistrelo::test::groupPerEntryPlaylist, true, cat::kMaxListGroups, {.entries = false, .groups = true}},
    {"million_countries_catalogue", vistrelo::test::millionCountriesCatalogue, false, cat::kMaxListGroups,
     {.entries = true, .groups = true}},
    {"tiny_catalogue_records", vistrelo::test::tinyCatalogueRecords, false, 0, {.entries = true, .groups = false}},
};

class HostileListLoad : public ::testing::TestWithParam<HostileList> {};

TEST_P(HostileListLoad, KeepsWhatFitsWithinBoundsAndSaysSo)
{
    const HostileList& list = GetParam();
    QByteArray bytes = list.make();
    ASSERT_GT(bytes.size(), 8 * 1024 * 1024);
    const qint64 residentKiB = vistrelo::test::procStatusKiB("VmRSS");
    ASSERT_TRUE(vistrelo::test::restartPeakResident());
    QElapsedTimer clock;
    clock.start();

    bool conversionCapped = false;
    const QString text = list.playlist ? cat::convertM3u(bytes, nullptr, {}, &conversionCapped) : QString::fromLatin1(bytes);
    bytes = QByteArray();
    cat::ListCountryBox box;
    const auto table = std::make_unique<cat::MasterTable>();
    const cat::LoadCount count = cat::loadMasterTable(text, box, *table);

    const qint64 elapsedMs = clock.elapsed();
    const qint64 peakKiB = vistrelo::test::peakGrowthKiB(residentKiB);
    RecordProperty("peak_growth_kib", std::to_string(peakKiB));
    RecordProperty("elapsed_ms", std::to_string(elapsedMs));
    EXPECT_EQ(conversionCapped, list.playlist);
    EXPECT_EQ(count.rows, cat::kMaxListEntries);
    EXPECT_EQ(table->size(), std::size_t(cat::kMaxListEntries));
    EXPECT_EQ(box.count(), 1 + list.countries);
    EXPECT_EQ(count.capped.entries, list.load.entries);
    EXPECT_EQ(count.capped.groups, list.load.groups);
    EXPECT_LT(peakKiB, kHostilePeakBoundKiB);
    EXPECT_LT(elapsedMs, kHostileTimeBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileListLoad, ::testing::ValuesIn(kHostileLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListCaps, MillionsOfLinesThatAreNoEntriesGiveNothingWithinBounds)
{
    const QByteArray bytes = vistrelo::test::oneCharacterLinesPlaylist();
    const qint64 residentKiB = vistrelo::test::procStatusKiB("VmRSS");
    ASSERT_TRUE(vistrelo::test::restartPeakResident());
    bool capped = true;
    EXPECT_EQ(cat::convertM3u(bytes, nullptr, {}, &capped), "");
    EXPECT_FALSE(capped);
    EXPECT_LT(vistrelo::test::peakGrowthKiB(residentKiB), kHostilePeakBoundKiB);
}

TEST(ListCaps, CountriesPastTheCapAreListedUnderAllOnly)
{
    // Each record a country of its own; the last one returns to a country the box holds.
    QString text;
    for (int i = 0; i <= cat::kMaxListGroups; ++i)
        text += QStringLiteral("Ch%1;C%1`http://127.0.0.1:9/%1``}").arg(i);
    text += QStringLiteral("Again;C0`http://127.0.0.1:9/again``");
    cat::ListCountryBox box;
    auto table = std::make_unique<cat::MasterTable>();
    const cat::LoadCount first = cat::loadMasterTable(text, box, *table);
    EXPECT_EQ(first.rows, cat::kMaxListGroups + 2);
    EXPECT_TRUE(first.capped.groups);
    EXPECT_FALSE(first.capped.entries);
    ASSERT_EQ(box.count(), cat::kMaxListGroups + 1);
    EXPECT_EQ(box.items.last(), QStringLiteral("C%1").arg(cat::kMaxListGroups - 1));

    box.selected = 1;  // "C0"
    const cat::LoadCount later = cat::loadMasterTable(text, box, *table);
    EXPECT_EQ(later.rows, 2);
    EXPECT_EQ((*table)[1][cat::Column::Name], "Again;C0");
}

TEST(ListCaps, NoticeSaysWhichBoundTheListPassed)
{
    const QLocale english(QLocale::English);
    EXPECT_EQ(cat::listCapNotice({}, english), "");
    EXPECT_EQ(cat::listCapNotice({.entries = true, .groups = false}, english),
              "The list holds more than 500,000 channels: only the first 500,000 are kept.");
    EXPECT_EQ(cat::listCapNotice({.entries = false, .groups = true}, english),
              "The list holds more than 5,000 countries: the channels of the others are listed under All only.");
}

TEST(ListCaps, PlaylistOfExactlyTheCapIsWhole)
{
    QByteArray bytes = "#EXTM3U\n";
    for (int i = 0; i < cat::kMaxListEntries; ++i)
        bytes += "a://\n";
    bool capped = true;
    const QString text = cat::convertM3u(bytes, nullptr, {}, &capped);
    EXPECT_FALSE(capped);
    EXPECT_EQ(text.count(u'}'), cat::kMaxListEntries - 1);
}

}  // namespace
