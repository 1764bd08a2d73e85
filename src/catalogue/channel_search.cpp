/*
 * Serves the channel search: SearchIndex folds each master row's name once per load, and
 * rebuildSearchView folds the typed text and lists, in master order, the positions whose folded
 * name contains it, favourites only when asked. Positions are matched by number, so the index must
 * be rebuilt whenever the master table is reloaded.
 */
#include "catalogue/channel_search.h"

#include "catalogue/channel_names.h"

#include <algorithm>

namespace vistrelo::catalogue {
bool matchesSearch(QStringView foldedName, QStringView foldedText)
{
    return foldedText.isEmpty() || foldedName.contains(foldedText);
}

void SearchIndex::rebuild(const MasterTable& master)
{
    folded_.clear();
    folded_.reserve(master.size());
    for (const CatalogueRow& row : master)
        folded_.push_back(foldName(channelNameOf(row[Column::Name])));
}

const CatalogueRow* recordAt(const MasterTable& master, int position)
{
    if (position < 0 || position >= int(master.size()))
        return nullptr;
    return &master[static_cast<size_t>(position)];
}

int rebuildSearchView(const MasterTable& master, const SearchIndex& index, QStringView text, bool favouritesOnly,
                      ViewTable& view)
{
    view.reset(master);
    const QString folded = foldName(text);
    for (int p = 0; p < index.size(); ++p) {
        if (!matchesSearch(index.foldedName(p), folded))
            continue;
        // An index longer than the master table ends the scan here rather than reading past the
        // table.
        const CatalogueRow* record = recordAt(master, p);
        if (!record)
            break;
        if (favouritesOnly && (*record)[Column::Favourite] != kFavouriteMarker)
            continue;
        view.append(p);
    }
    return view.size();
}

}  // namespace vistrelo::catalogue
