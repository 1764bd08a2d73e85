#pragma once

#include "catalogue/channel_search.h"
#include "catalogue/channel_tables.h"
#include "catalogue/favourite_marks.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace vistrelo::channels {

// A channel as chosen: its whole record (extras included) and its place in the whole list.
struct Channel {
    catalogue::CatalogueRow record;
    int position = -1;

    bool valid() const { return position >= 0; }
    catalogue::ChannelIdentity identity() const { return catalogue::ChannelIdentity::of(record); }
    // A record of type "r" is chosen like any other, but the player is never given it.
    bool playable() const;
};

// How the rows shown move when a channel starts: not at all (a click), just enough to show
// it (a key), to show it first when hidden (a media key), or to show it first (resume).
enum class Reveal { Stay, Nearest, Top, First };

// The channel list: every record the catalogue holds (the whole list), the country chosen,
// the rows shown (the country's, the favourites, or a search's matches from the whole list),
// and the channel playing with the one before it. Every way of starting a channel goes
// through start().
class ChannelList : public QObject {
    Q_OBJECT

public:
    ChannelList();
    ~ChannelList() override;

    // --- The whole list, as the last load read it.
    // Reads every record (countries are collected on a first load) and chooses the country
    // the box has selected.
    catalogue::LoadCount load(const QString& catalogueText, catalogue::CountryBox& box);
    // Replaces the list with `rows` (the test channels of a missing file).
    void loadRows(const std::vector<catalogue::CatalogueRow>& rows);
    catalogue::MasterTable& master() { return *master_; }
    const catalogue::MasterTable& master() const { return *master_; }
    // Records of the country chosen (all of them for " All"); a reference, which the window
    // shows as it is.
    const int& masterRows() const { return groupRows_; }
    // The country chosen by the last load: " All" for none.
    const QString& country() const { return country_; }
    bool countryChosen() const { return country_ != catalogue::kAllCountries; }
    // Records in the whole list.
    int fullSize() const { return static_cast<int>(master_->size()); }
    const catalogue::CatalogueRow* record(int position) const;
    // The whole list's channel that `channel` names, preferring its own place; invalid for none.
    Channel find(const catalogue::ChannelIdentity& channel, int position = -1) const;
    // What the list says when it passed a bound; empty when it passed none.
    QString listNotice() const;

    // --- The rows shown.
    // Rebuilds them: the country's rows, its favourites alone when asked; while searching,
    // the matches from the whole list (favourites only when asked). Returns the rows shown.
    int showList(bool favourites);
    bool favouritesShown() const { return favourites_; }
    // The text searched for; empty ends the search. The caller shows the list again.
    void setSearchText(const QString& text);
    bool searching() const { return !searchText_.isEmpty(); }
    const catalogue::ViewTable& view() const { return *view_; }
    // Rows shown; a reference, which the window shows as it is.
    const int& rows() const { return rows_; }
    // The whole list's place of a row shown, or -1.
    int positionOf(int viewRow) const;
    const catalogue::CatalogueRow* recordOf(int viewRow) const;
    Channel channelOf(int viewRow) const;
    // The number a row's label shows: its place in the whole list + 1 while searching, the
    // row + 1 otherwise; 0 for none.
    int channelNumber(int viewRow) const;
    // The row whose label shows `number`, or -1.
    int viewRowOfNumber(int number) const;
    // The row showing `channel`, at its own place first; -1 when none does.
    int viewRowOf(const Channel& channel) const;
    // The scroll bar's tool tip.
    QString notice() const { return listNotice(); }

    // --- The channel playing.
    // The one way a channel starts. It becomes the channel playing, and the one playing until
    // now the channel before (unless the same channel starts again). Then started() tells
    // the player, the lit row, the favourites key, the saved last channel, the desktop and
    // the guide banner.
    void start(const Channel& channel, Reveal reveal);
    // Starts the channel a row shows; false for a row that shows none.
    bool startRow(int viewRow, Reveal reveal);
    // Starts the channel before, listed or not; false when there is none.
    bool startBefore(Reveal reveal);
    // The channel `delta` places from the one playing (Up is -1, Down +1): in the rows shown
    // while they hold it, else in the whole list. With none playing, one the list no longer
    // holds, or a search that does not list it, the row `firstShown` (the top of the rows in
    // view). Invalid past either end.
    Channel neighbour(int delta, int firstShown) const;
    // Starts that channel; false when there is none.
    bool step(int delta, int firstShown, Reveal reveal);
    const Channel& playing() const { return playing_; }
    const Channel& before() const { return before_; }
    // Until a channel starts in this run, the lit row is that of the channel played last
    // in the one before.
    void remember(const catalogue::ChannelIdentity& channel);
    // The row whose number is lit: the channel playing's (or the remembered one's); -1 when
    // the rows shown do not hold it.
    int litRow() const;

signals:
    void started(const vistrelo::channels::Channel& channel, vistrelo::channels::Reveal reveal);

private:
    Channel resolved(const Channel& channel) const;
    // Whether the whole list holds `channel` at its place.
    bool holds(const Channel& channel) const;
    // After a load: each channel kept moves to where the list now holds it.
    void relocate(Channel& channel) const;
    void loaded();

    std::unique_ptr<catalogue::MasterTable> master_;
    QString country_ = catalogue::kAllCountries;
    std::vector<int> countryRows_;  // the master rows of the country chosen
    int groupRows_ = 0;
    catalogue::ListCaps caps_;  // the bounds the last load passed
    std::unique_ptr<catalogue::ViewTable> view_;
    int rows_ = 0;
    bool favourites_ = false;
    QString searchText_;
    catalogue::SearchIndex index_;
    bool indexStale_ = true;
    Channel playing_;
    Channel before_;
    Channel remembered_;
};

}  // namespace vistrelo::channels
