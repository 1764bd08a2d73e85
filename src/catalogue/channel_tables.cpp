#include "catalogue/channel_tables.h"

#include "catalogue/catalogue_file.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <unordered_set>

namespace vistrelo::catalogue {
namespace {

QStringView trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// countryOf without a copy; a null view for a name field without a country.
QStringView countryViewOf(QStringView nameField)
{
    const qsizetype first = nameField.indexOf(u';');
    if (first < 0)
        return {};
    const qsizetype next = nameField.indexOf(u';', first + 1);
    const qsizetype length = next < 0 ? -1 : next - first - 1;
    return trimSpaces(nameField.mid(first + 1, length));
}

// A field as a row holds it. The markers a record repeats share one string each: a list of
// 100,000 records would otherwise allocate a character 100,000 times.
QString fieldText(QStringView field)
{
    if (field == kFavouriteMarker)
        return kFavouriteMarker;
    if (field == kNeverPlayedType)
        return kNeverPlayedType;
    return field.toString();
}

// The record's fields as split at "`", into the row: the first five, the rest left out, and
// the ones the record lacks empty.
void readFields(QStringView record, CatalogueRow& row)
{
    std::size_t c = 0;
    qsizetype start = 0;
    for (; c < row.size(); ++c) {
        const qsizetype end = record.indexOf(kFieldSeparator, start);
        row[c] = fieldText(record.sliced(start, (end < 0 ? record.size() : end) - start));
        if (end < 0)
            break;
        start = end + 1;
    }
    for (++c; c < row.size(); ++c)
        row[c] = QString();
}

// The countries of a first load, checked against a hash rather than the box: a catalogue of
// many countries would otherwise cost a scan of the box per record.
class CountryCollector {
public:
    explicit CountryCollector(const CountryBox& box)
    {
        for (int i = 0; i < box.count(); ++i)
            known_.insert(box.itemText(i));
        room_ = std::max(0, kMaxListGroups + 1 - box.count());  // " All" is no group
    }
    void note(QStringView country)
    {
        if (known_.find(country) != known_.end())
            return;
        if (added_.size() >= room_) {
            full_ = true;
            return;
        }
        known_.insert(country.toString());
        added_.append(country.toString());
    }
    const QStringList& added() const { return added_; }
    bool full() const { return full_; }

private:
    // Looked up by view: a load notes a country per record, and a copy of each to look it up
    // would cost an allocation per record.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(QStringView text) const { return qHash(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    std::unordered_set<QString, Hash, Equal> known_;
    QStringList added_;
    qsizetype room_ = 0;
    bool full_ = false;
};

}  // namespace

bool hasCountry(const QString& nameField)
{
    return nameField.contains(u';');
}

QString countryOf(const QString& nameField)
{
    const QStringView country = countryViewOf(nameField);
    return country.isNull() ? QString() : country.toString();
}

bool holdsChannel(const QString& catalogueText)
{
    for (QStringView record : QStringView(catalogueText).tokenize(kRecordSeparator)) {
        const qsizetype split = record.indexOf(kFieldSeparator);
        if (split < 0)
            continue;
        const QStringView name = record.left(split);
        QStringView address = record.mid(split + 1);
        address = address.left(address.indexOf(kFieldSeparator));  // -1: the rest
        if (!name.trimmed().isEmpty() && !address.trimmed().isEmpty())
            return true;
    }
    return false;
}

int fillMasterTable(const QString& catalogueText, CountryBox& box, MasterTable& table)
{
    return loadMasterTable(catalogueText, box, table).rows;
}

LoadCount loadMasterTable(const QString& catalogueText, CountryBox& box, MasterTable& table)
{
    const bool firstLoad = box.count() < 2;
    const QString selected = box.selectedText();
    const bool all = selected == kAllCountries;
    bool include = true;
    ListCaps capped;
    // Rows of an earlier load are not part of this catalogue: kept, they would be written
    // back at shutdown as if the list still held them.
    table.clear();
    std::optional<CountryCollector> countries;
    if (firstLoad)
        countries.emplace(box);

    // The country of the record before: lists come grouped, so most records name the one
    // before theirs, and noting a country again, or comparing it again, changes nothing.
    QStringView lastCountry;
    bool lastIncluded = true;
    // Record by record: a list of millions must not cost a view of each at once.
    for (QStringView record : QStringView(catalogueText).tokenize(kRecordSeparator)) {
        if (record.isEmpty())
            continue;
        const qsizetype nameEnd = record.indexOf(kFieldSeparator);
        const QStringView country = countryViewOf(nameEnd < 0 ? record : record.first(nameEnd));
        if (!country.isNull()) {
            if (lastCountry.isNull() || country != lastCountry) {
                lastCountry = country;
                if (firstLoad) {
                    if (int(table.size()) < kMaxListEntries)
                        countries->note(country);
                } else {
                    lastIncluded = all || selected == lastCountry;
                }
            }
            include = lastIncluded;
        }
        if (!include)
            continue;
        if (int(table.size()) >= kMaxListEntries) {
            capped.entries = true;
            break;
        }
        readFields(record, table.emplace_back());
    }
    if (countries && !countries->added().isEmpty())
        box.addItems(countries->added());
    capped.groups = countries && countries->full();
    return {int(table.size()), capped};
}

std::vector<int> countryRows(const MasterTable& table, const QString& country)
{
    std::vector<int> rows;
    const bool all = country == kAllCountries;
    if (all)
        rows.reserve(table.size());
    bool include = true;
    for (std::size_t r = 0; r < table.size(); ++r) {
        if (!all) {
            const QStringView named = countryViewOf(table[r][Column::Name]);
            if (!named.isNull())
                include = named == country;
        }
        if (all || include)
            rows.push_back(static_cast<int>(r));
    }
    return rows;
}

namespace {

// The record's length in the catalogue text.
qsizetype recordLength(const CatalogueRow& row)
{
    qsizetype length = 3;
    for (std::size_t c = 0; c < 4; ++c)
        length += row[c].size();
    if (!row[Column::Extras].isEmpty())
        length += 1 + row[Column::Extras].size();
    return length;
}

// Writes the record at `to`, recordLength(row) characters; returns where it ends.
QChar* writeRecord(QChar* to, const CatalogueRow& row)
{
    const auto put = [&](const QString& field) { to = std::copy(field.cbegin(), field.cend(), to); };
    put(row[Column::Name]);
    *to++ = kFieldSeparator;
    put(row[Column::Address]);
    *to++ = kFieldSeparator;
    put(row[Column::Type]);
    *to++ = kFieldSeparator;
    put(row[Column::Favourite]);
    if (!row[Column::Extras].isEmpty()) {
        *to++ = kFieldSeparator;
        put(row[Column::Extras]);
    }
    return to;
}

}  // namespace

QString composeCatalogue(const MasterTable& table, int rows)
{
    rows = std::clamp(rows, 1, std::max(1, int(table.size())));
    // Sized once and written through a pointer: the text of a big list grown piece by piece
    // would be copied over and over.
    const int held = std::min(rows, int(table.size()));
    qsizetype length = rows - 1 + 3 * (rows - held);
    for (int r = 0; r < held; ++r)
        length += recordLength(table[static_cast<std::size_t>(r)]);
    QString text(length, Qt::Uninitialized);
    QChar* to = text.data();
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            *to++ = kRecordSeparator;
        to = writeRecord(to, r < held ? table[static_cast<std::size_t>(r)] : CatalogueRow());
    }
    Q_ASSERT(to == text.constData() + length);
    return text;
}

QString composeCatalogue(const MasterTable& table)
{
    int rows = int(table.size());
    const auto blank = [](const CatalogueRow& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.isEmpty(); });
    };
    while (rows > 1 && blank(table[static_cast<std::size_t>(rows - 1)]))
        --rows;
    return composeCatalogue(table, rows);
}

QString listCapNotice(ListCaps capped, QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QStringList parts;
    if (capped.entries)
        parts.append(QStringLiteral("The list holds more than %1 channels: only the first %1 are kept.")
                         .arg(locale.toString(kMaxListEntries)));
    if (capped.groups)
        parts.append(QStringLiteral("The list holds more than %1 countries: the channels of the others are listed under All only.")
                         .arg(locale.toString(kMaxListGroups)));
    return parts.join(u' ');
}

ViewRow ViewTable::operator[](std::size_t row) const
{
    ViewRow shown;
    const int position = this->position(static_cast<int>(row));
    if (position < 0 || !master_ || position >= int(master_->size()))
        return shown;
    const CatalogueRow& from = (*master_)[static_cast<std::size_t>(position)];
    for (std::size_t c = 0; c < 4; ++c)
        shown[c] = from[c];
    shown[ViewColumn::MasterRow] = QString::number(position);
    return shown;
}

int ViewTable::rowOf(int position) const
{
    const auto at = std::lower_bound(positions_.begin(), positions_.end(), position);
    return at != positions_.end() && *at == position ? int(at - positions_.begin()) : -1;
}

void ViewTable::reset(const MasterTable& master)
{
    master_ = &master;
    positions_.clear();
}

int rebuildView(const MasterTable& master, int cntMaster, bool showFavorites, ViewTable& view)
{
    view.reset(master);
    const int rows = std::clamp(cntMaster, 0, int(master.size()));
    for (int i = 0; i < rows; ++i) {
        if (showFavorites && master[static_cast<std::size_t>(i)][Column::Favourite] != kFavouriteMarker)
            continue;
        view.append(i);
    }
    return view.size();
}

int rebuildView(const MasterTable& master, const std::vector<int>& rows, bool showFavorites, ViewTable& view)
{
    view.reset(master);
    for (const int i : rows) {
        if (i < 0 || i >= int(master.size()))
            continue;
        if (showFavorites && master[static_cast<std::size_t>(i)][Column::Favourite] != kFavouriteMarker)
            continue;
        view.append(i);
    }
    return view.size();
}

int scrollMaximum(int cnt)
{
    return cnt < kVisibleRows ? 0 : cnt - kVisibleRows;
}

}  // namespace vistrelo::catalogue
