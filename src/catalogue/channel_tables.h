#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace vistrelo::catalogue {

// The rows the list was once cut to. A list this long or shorter behaves as it always did;
// a longer one is held and shown whole.
inline constexpr int kTableRows = 2001;
inline constexpr int kVisibleRows = 7;

// Bounds on one list, far above any real provider's: past them a hostile list costs no more
// than one of this size. A load keeps what fits and says so.
inline constexpr int kMaxListEntries = 500000;
inline constexpr int kMaxListGroups = 5000;

// The fields of a catalogue record, in the order the file holds them. The fifth holds the
// record's extras (request headers, guide id, logo: see m3u_playlist.h).
enum class Column : std::size_t { Name, Address, Type, Favourite, Extras };
// The fields of a listed row: the record's first four, then the master row number.
enum class ViewColumn : std::size_t { Name, Address, Type, Favourite, MasterRow };

// The type of a record that is listed but never handed to the player: a RealMedia stream,
// or a playlist entry whose address the player would not open.
inline const QString kNeverPlayedType = QStringLiteral("r");
// The favourite field of a favourite.
inline const QString kFavouriteMarker = QStringLiteral("1");

// Five text fields, read by the column names of `C` (or by number, to copy them).
template <typename C>
struct Fields : std::array<QString, 5> {
    using std::array<QString, 5>::operator[];
    QString& operator[](C column) { return std::array<QString, 5>::operator[](static_cast<std::size_t>(column)); }
    const QString& operator[](C column) const
    {
        return std::array<QString, 5>::operator[](static_cast<std::size_t>(column));
    }
};

// One record as loaded: name, address, type, favourite marker, extras.
using CatalogueRow = Fields<Column>;
// Every record a load accepted, in catalogue order: one row each.
using MasterTable = std::vector<CatalogueRow>;
// One listed row: the four record fields and the master row number.
using ViewRow = Fields<ViewColumn>;

// The rows listed: the master rows they show, in list order. A row is read from its record
// when asked for, so a list of any length costs one number per row, and a favourite marker
// set on a record shows at once.
class ViewTable {
public:
    // The row as the table shows it: the record's four fields and the master row number;
    // empty past the last row listed.
    ViewRow operator[](std::size_t row) const;
    // The master row that `row` shows, or -1.
    int position(int row) const
    {
        return row >= 0 && row < size() ? positions_[static_cast<std::size_t>(row)] : -1;
    }
    int size() const { return static_cast<int>(positions_.size()); }
    // The row that shows master row `position`, or -1. The rows are in master order.
    int rowOf(int position) const;

    // Empties the table, which lists rows of `master` from now on.
    void reset(const MasterTable& master);
    void append(int position) { positions_.push_back(position); }

private:
    const MasterTable* master_ = nullptr;
    std::vector<int> positions_;
};

inline const QString kAllCountries = QStringLiteral(" All");

// What a load needs of the country box: its items and the selected one.
class CountryBox {
public:
    virtual ~CountryBox() = default;
    virtual int count() const = 0;
    virtual QString itemText(int index) const = 0;
    virtual void addItem(const QString& text) = 0;
    // Many at once: a widget then updates once instead of once per item.
    virtual void addItems(const QStringList& texts)
    {
        for (const QString& text : texts)
            addItem(text);
    }
    virtual QString selectedText() const = 0;
};

// A country box kept in memory, for loads without a window.
class ListCountryBox final : public CountryBox {
public:
    QStringList items{kAllCountries};
    int selected = 0;  // -1: nothing selected

    int count() const override { return int(items.size()); }
    QString itemText(int index) const override { return items.at(index); }
    void addItem(const QString& text) override { items.append(text); }
    void addItems(const QStringList& texts) override { items.append(texts); }
    QString selectedText() const override
    {
        return selected < 0 || selected >= items.size() ? QString() : items.at(selected);
    }
};

// The country a name field carries: the text between its first ";" and the next one,
// spaces trimmed; empty when the field holds no ";".
QString countryOf(const QString& nameField);
bool hasCountry(const QString& nameField);

// Whether the catalogue text lists at least one channel: a record with both a name and a
// stream address that are more than blanks. An error page or a blank answer lists none.
bool holdsChannel(const QString& catalogueText);

// Fills `table` from the catalogue text, collecting countries on a first load (when the
// box holds " All" alone; each new country once, in the order of first appearance, added
// in one step) and filtering by the selected one on later loads. The table holds the
// accepted records, every one, and nothing else. Returns their number.
int fillMasterTable(const QString& catalogueText, CountryBox& box, MasterTable& table);

// Which bounds a list passed.
struct ListCaps {
    bool entries = false;  // records past kMaxListEntries were left out
    bool groups = false;   // countries past kMaxListGroups were not added to the box
    bool any() const { return entries || groups; }
};

struct LoadCount {
    int rows = 0;  // accepted, and written to the table
    ListCaps capped;
};
// The same, telling which bounds the list passed. At most kMaxListEntries records are
// accepted and kMaxListGroups countries collected; a record whose country did not fit is
// listed under " All" only.
LoadCount loadMasterTable(const QString& catalogueText, CountryBox& box, MasterTable& table);

// The master rows a later load with `country` selected would accept, in order: a record
// naming a country is taken when it is that one (every record when it is " All"), and one
// naming none goes with the record before it (taken when it is the first).
std::vector<int> countryRows(const MasterTable& table, const QString& country);

// What the list says when it passed a bound; empty when it passed none.
QString listCapNotice(ListCaps capped, QLocale locale = QLocale());

// The catalogue text of rows 0 to `rows` - 1 (row 0 at least, empty fields when the table
// has none): fields joined by "`", the fifth only when it holds something, and rows by "}".
// Rows without a name are written too: a record is never dropped for what its name lacks.
QString composeCatalogue(const MasterTable& table, int rows);
// Every row up to the last one that holds anything.
QString composeCatalogue(const MasterTable& table);

// Rebuilds `view` from the first `cntMaster` rows of `master`, favourites only when
// asked; returns the number of listed rows.
int rebuildView(const MasterTable& master, int cntMaster, bool showFavorites, ViewTable& view);
// The same over the master rows `rows` (a country's), in their order.
int rebuildView(const MasterTable& master, const std::vector<int>& rows, bool showFavorites, ViewTable& view);

// The scroll range for `cnt` listed rows: the last position still shows seven rows.
int scrollMaximum(int cnt);

}  // namespace vistrelo::catalogue
