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
// then the records past its last row, numbered from 0 in that order (a channel's position
// in the full list). Each name is folded once per load, so a keystroke only compares.
class SearchIndex {
public:
    void rebuild(const MasterTable& master, int cntMaster, const OverflowRows& overflow);
    void clear() { folded_.clear(); }
    int size() const { return int(folded_.size()); }
    const QString& foldedName(int position) const { return folded_[static_cast<size_t>(position)]; }

private:
    std::vector<QString> folded_;
};

// The record at `position` of the full list (master rows first, then `overflow`); null
// past its end.
const CatalogueRow* recordAt(const MasterTable& master, int cntMaster, const OverflowRows& overflow, int position);

// Rebuilds `view` from the channels of the full list whose name contains `text` (folded
// by foldName here), in list order, favourites only when asked. Column 4 of each view row holds the
// channel's position in the full list, which is its master row for the rows of the table.
// At most the view's kTableRows rows are filled; `matched`, when given, receives how many
// channels matched in all. Returns the number of rows listed.
int rebuildSearchView(const MasterTable& master, int cntMaster, const OverflowRows& overflow,
                      const SearchIndex& index, QStringView text, bool favouritesOnly, ViewTable& view,
                      int* matched = nullptr);

// What a search that found more channels than the list can show says about it: "Showing
// 2,001 of 5,322 matches: type more to narrow the search.", grouped as `locale` groups
// digits. Empty when every match is listed.
QString searchOverflowNotice(int shown, int matched, QLocale locale = QLocale());

}  // namespace vistrelo::catalogue
