#include "catalogue/channel_search.h"

#include "catalogue/channel_names.h"

#include <algorithm>

namespace vistrelo::catalogue {
bool matchesSearch(QStringView foldedName, QStringView foldedText)
{
    return foldedText.isEmpty() || foldedName.contains(foldedText);
}

void SearchIndex::rebuild(const MasterTable& master, int cntMaster, const OverflowRows& overflow)
{
    const int rows = std::clamp(cntMaster, 0, kTableRows);
    folded_.clear();
    folded_.reserve(static_cast<size_t>(rows) + overflow.size());
    for (int r = 0; r < rows; ++r)
        folded_.push_back(foldName(channelNameOf(master[static_cast<size_t>(r)][Column::Name])));
    for (const CatalogueRow& row : overflow)
        folded_.push_back(foldName(channelNameOf(row[Column::Name])));
}

const CatalogueRow* recordAt(const MasterTable& master, int cntMaster, const OverflowRows& overflow, int position)
{
    const int rows = std::clamp(cntMaster, 0, kTableRows);
    if (position < 0)
        return nullptr;
    if (position < rows)
        return &master[static_cast<size_t>(position)];
    const size_t past = static_cast<size_t>(position - rows);
    return past < overflow.size() ? &overflow[past] : nullptr;
}

int rebuildSearchView(const MasterTable& master, int cntMaster, const OverflowRows& overflow,
                      const SearchIndex& index, QStringView text, bool favouritesOnly, ViewTable& view,
                      int* matched)
{
    for (auto& row : view)
        row.fill(QString());
    const QString folded = foldName(text);
    int listed = 0;
    int found = 0;
    for (int p = 0; p < index.size(); ++p) {
        if (!matchesSearch(index.foldedName(p), folded))
            continue;
        const CatalogueRow* record = recordAt(master, cntMaster, overflow, p);
        if (!record)
            break;
        if (favouritesOnly && (*record)[Column::Favourite] != kFavouriteMarker)
            continue;
        ++found;
        if (listed >= kTableRows)
            continue;
        auto& row = view[static_cast<size_t>(listed)];
        for (size_t c = 0; c < 4; ++c)
            row[c] = (*record)[c];
        row[ViewColumn::MasterRow] = QString::number(p);
        ++listed;
    }
    if (matched)
        *matched = found;
    return listed;
}

QString searchOverflowNotice(int shown, int matched, QLocale locale)
{
    if (matched <= shown)
        return {};
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("Showing %1 of %2 matches: type more to narrow the search.")
        .arg(locale.toString(shown), locale.toString(matched));
}

}  // namespace vistrelo::catalogue
