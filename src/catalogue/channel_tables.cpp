#include "catalogue/channel_tables.h"

#include "catalogue/catalogue_file.h"

#include <QList>
#include <QSet>
#include <algorithm>
#include <optional>

namespace vistrelo::catalogue {
namespace {

QString trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin).toString();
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
    void note(const QString& country)
    {
        if (known_.contains(country))
            return;
        if (added_.size() >= room_) {
            full_ = true;
            return;
        }
        known_.insert(country);
        added_.append(country);
    }
    const QStringList& added() const { return added_; }
    bool full() const { return full_; }

private:
    QSet<QString> known_;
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
    const qsizetype first = nameField.indexOf(u';');
    if (first < 0)
        return {};
    const qsizetype next = nameField.indexOf(u';', first + 1);
    const qsizetype length = next < 0 ? -1 : next - first - 1;
    return trimSpaces(QStringView(nameField).mid(first + 1, length));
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
    OverflowRows overflow;
    return fillMasterTable(catalogueText, box, table, overflow).rows;
}

LoadCount fillMasterTable(const QString& catalogueText, CountryBox& box, MasterTable& table, OverflowRows& overflow)
{
    const bool firstLoad = box.count() < 2;
    const bool all = box.selectedText() == kAllCountries;
    bool include = true;
    int accepted = 0;
    ListCaps capped;
    overflow.clear();
    std::optional<CountryCollector> countries;
    if (firstLoad)
        countries.emplace(box);

    // Record by record: a list of millions must not cost a view of each at once.
    for (QStringView record : QStringView(catalogueText).tokenize(kRecordSeparator)) {
        if (record.isEmpty())
            continue;
        const QList<QStringView> fields = record.split(kFieldSeparator);
        const QString name = fields[0].toString();
        if (hasCountry(name)) {
            const QString country = countryOf(name);
            if (firstLoad) {
                if (accepted < kMaxListEntries)
                    countries->note(country);
            } else {
                include = all || box.selectedText() == country;
            }
        }
        if (!include)
            continue;
        if (accepted >= kMaxListEntries) {
            capped.entries = true;
            break;
        }
        CatalogueRow& row = accepted < kTableRows ? table[static_cast<std::size_t>(accepted)] : overflow.emplace_back();
        for (int c = 0; c < int(row.size()); ++c)
            row[static_cast<std::size_t>(c)] = c < fields.size() ? fields[c].toString() : QString();
        ++accepted;
    }
    if (countries && !countries->added().isEmpty())
        box.addItems(countries->added());
    capped.groups = countries && countries->full();
    // Rows of an earlier, longer load are not part of this catalogue: left in place, they
    // would be written back at shutdown as if the list still held them.
    for (int r = accepted; r < kTableRows; ++r)
        table[static_cast<std::size_t>(r)].fill(QString());
    return {std::min(accepted, kTableRows), accepted, capped};
}

namespace {

void appendRecord(QString& text, const CatalogueRow& row)
{
    text += row[Column::Name] + kFieldSeparator + row[Column::Address] + kFieldSeparator + row[Column::Type] + kFieldSeparator
            + row[Column::Favourite];
    if (!row[Column::Extras].isEmpty())
        text += kFieldSeparator + row[Column::Extras];
}

}  // namespace

QString composeCatalogue(const MasterTable& table, int rows, const OverflowRows& overflow)
{
    rows = std::clamp(rows, 1, kTableRows);
    QString text;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            text += kRecordSeparator;
        appendRecord(text, table[static_cast<std::size_t>(r)]);
    }
    for (const CatalogueRow& row : overflow) {
        text += kRecordSeparator;
        appendRecord(text, row);
    }
    return text;
}

QString composeCatalogue(const MasterTable& table)
{
    int rows = kTableRows;
    const auto blank = [](const CatalogueRow& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.isEmpty(); });
    };
    while (rows > 1 && blank(table[static_cast<std::size_t>(rows - 1)]))
        --rows;
    return composeCatalogue(table, rows);
}

QString overflowNotice(int shown, int accepted, QLocale locale)
{
    if (accepted <= shown)
        return {};
    // The C locale leaves groups out by default; the notice always groups.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("Showing %1 of %2 channels: choose a country to see the others.")
        .arg(locale.toString(shown), locale.toString(accepted));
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

int rebuildView(const MasterTable& master, int cntMaster, bool showFavorites, ViewTable& view)
{
    for (auto& row : view)
        row.fill(QString());
    int k = 0;
    const int rows = std::clamp(cntMaster, 0, kTableRows);
    for (int i = 0; i < rows; ++i) {
        const CatalogueRow& from = master[static_cast<std::size_t>(i)];
        if (showFavorites && from[Column::Favourite] != kFavouriteMarker)
            continue;
        auto& to = view[static_cast<std::size_t>(k)];
        for (std::size_t c = 0; c < 4; ++c)
            to[c] = from[c];
        to[ViewColumn::MasterRow] = QString::number(i);
        ++k;
    }
    return k;
}

int scrollMaximum(int cnt)
{
    return cnt < kVisibleRows ? 0 : cnt - kVisibleRows;
}

}  // namespace vistrelo::catalogue
