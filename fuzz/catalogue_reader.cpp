// The channel database reader on raw file bytes: the item read, the answer check, a first
// load that collects countries, a later load filtered by one of them, and the save/re-read
// round trip.
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "fuzz_support.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

// Tables kept from one input to the next, as the main window keeps its list between loads.
cat::MasterTable& table(int which)
{
    static std::unique_ptr<cat::MasterTable> tables[3];
    auto& t = tables[which];
    if (!t)
        t = std::make_unique<cat::MasterTable>();
    return *t;
}

// The rows a save writes: row 0, then every row up to the last that holds anything.
int savedRows(const cat::MasterTable& t)
{
    int n = int(t.size());
    while (n > 1 && std::all_of(t[std::size_t(n - 1)].begin(), t[std::size_t(n - 1)].end(),
                                [](const QString& c) { return c.isEmpty(); }))
        --n;
    return std::max(n, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = cat::readCatalogueItem(bytes);

    cat::ListCountryBox box;
    cat::MasterTable& all = table(0);
    const int rows = cat::fillMasterTable(text, box, all);
    FUZZ_CHECK(rows >= 0 && rows <= cat::kMaxListEntries && std::size_t(rows) == all.size());
    FUZZ_CHECK(box.items.first() == cat::kAllCountries);
    QStringList distinct = box.items;
    FUZZ_CHECK(distinct.removeDuplicates() == 0);

    // A loaded row with a name and an address is a channel the answer check must see.
    const bool holds = cat::holdsChannel(text);
    for (int i = 0; i < rows && !holds; ++i)
        FUZZ_CHECK(all[i][cat::Column::Name].trimmed().isEmpty() || all[i][cat::Column::Address].trimmed().isEmpty());

    // A later load keeps a subsequence of the rows, and never a row of another country.
    if (box.items.size() > 1) {
        box.selected = 1 + int(size % std::size_t(box.items.size() - 1));
        const QString country = box.items.at(box.selected);
        cat::MasterTable& some = table(1);
        const int kept = cat::fillMasterTable(text, box, some);
        FUZZ_CHECK(kept <= rows);
        int at = 0;
        for (int i = 0; i < kept; ++i) {
            const QString& name = some[i][cat::Column::Name];
            FUZZ_CHECK(!cat::hasCountry(name) || cat::countryOf(name) == country);
            while (at < rows && all[at] != some[i])
                ++at;
            FUZZ_CHECK(at < rows);
            ++at;
        }
    }

    // What saveToFile writes, loadChannelsFromFile reads back into the same rows.
    const QString saved = cat::composeCatalogue(all);
    const QString reread = cat::readCatalogueItem(cat::encodeCatalogueLine(saved));
    cat::ListCountryBox freshBox;
    cat::MasterTable& again = table(2);
    const int n = savedRows(all);
    const int reloaded = cat::fillMasterTable(reread, freshBox, again);
    // An empty table is saved as one record of empty fields.
    if (reloaded != n)
        vistrelo::fuzz::fail("saved rows do not load back", QStringLiteral("%1 of %2").arg(reloaded).arg(n));
    for (int i = 0; i < n; ++i) {
        if (again[std::size_t(i)] != (std::size_t(i) < all.size() ? all[std::size_t(i)] : cat::CatalogueRow()))
            vistrelo::fuzz::fail("a saved row loads back changed", QString::number(i));
    }
    return 0;
}
