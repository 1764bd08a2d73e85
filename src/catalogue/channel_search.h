#pragma once

#include "catalogue/channel_names.h"
#include "catalogue/channel_tables.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace vistrelo::catalogue {

// Whether a folded name holds the folded search text; an empty text matches every name.
bool matchesSearch(QStringView foldedName, QStringView foldedText);

// The whole list a load accepted, as the search sees it: the rows of the master table,
// numbered from 0 (a channel's position in the whole list). Each name is folded once per
// load, so a keystroke only compares.
class SearchIndex {
public:
    void rebuild(const MasterTable& master);
    void clear() { folded_.clear(); }
    int size() const { return int(folded_.size()); }
    const QString& foldedName(int position) const { return folded_[static_cast<size_t>(position)]; }

private:
    std::vector<QString> folded_;
};

// The record at `position` of the whole list; null past its end.
const CatalogueRow* recordAt(const MasterTable& master, int position);

// Rebuilds `view` from the channels of the whole list whose name contains `text` (folded
// by foldName here), in list order, favourites only when asked: every match. Column 4 of
// each view row holds the channel's position in the whole list. Returns the number of
// rows listed.
int rebuildSearchView(const MasterTable& master, const SearchIndex& index, QStringView text, bool favouritesOnly,
                      ViewTable& view);

}  // namespace vistrelo::catalogue
