#include "channels/channel_list.h"

#include <algorithm>

namespace cat = vistrelo::catalogue;

namespace vistrelo::channels {
namespace {

// The real box as a whole-list load sees it: its countries, and " All" selected, so that
// every record is read whichever country the user chose.
class WholeListBox final : public cat::CountryBox {
public:
    explicit WholeListBox(cat::CountryBox& box) : box_(box) {}
    int count() const override { return box_.count(); }
    QString itemText(int index) const override { return box_.itemText(index); }
    void addItem(const QString& text) override { box_.addItem(text); }
    void addItems(const QStringList& texts) override { box_.addItems(texts); }
    QString selectedText() const override { return cat::kAllCountries; }

private:
    cat::CountryBox& box_;
};

}  // namespace

bool Channel::playable() const
{
    return record[cat::Column::Type] != cat::kNeverPlayedType;
}

ChannelList::ChannelList()
    : master_(std::make_unique<cat::MasterTable>()), view_(std::make_unique<cat::ViewTable>())
{
    view_->reset(*master_);
}

ChannelList::~ChannelList() = default;

cat::LoadCount ChannelList::load(const QString& catalogueText, cat::CountryBox& box)
{
    // A first load lists every record, whatever is selected.
    const bool firstLoad = box.count() < 2;
    WholeListBox whole(box);
    const cat::LoadCount count = cat::loadMasterTable(catalogueText, whole, *master_);
    country_ = firstLoad ? cat::kAllCountries : box.selectedText();
    caps_ = count.capped;
    loaded();
    return {groupRows_, count.capped};
}

void ChannelList::loadRows(const std::vector<cat::CatalogueRow>& rows)
{
    *master_ = rows;
    country_ = cat::kAllCountries;
    caps_ = {};
    loaded();
}

void ChannelList::loaded()
{
    countryRows_ = cat::countryRows(*master_, country_);
    groupRows_ = static_cast<int>(countryRows_.size());
    indexStale_ = true;
    // The rows shown until the caller lists the new ones: none, rather than other channels
    // at the old rows' places.
    view_->reset(*master_);
    rows_ = 0;
    relocate(playing_);
    relocate(before_);
    relocate(remembered_);
}

const cat::CatalogueRow* ChannelList::record(int position) const
{
    return cat::recordAt(*master_, position);
}

Channel ChannelList::find(const cat::ChannelIdentity& channel, int position) const
{
    if (const cat::CatalogueRow* at = record(position); at && cat::ChannelIdentity::of(*at) == channel)
        return {*at, position};
    for (int p = 0; p < fullSize(); ++p) {
        const cat::CatalogueRow& row = (*master_)[static_cast<std::size_t>(p)];
        if (cat::ChannelIdentity::of(row) == channel)
            return {row, p};
    }
    return {};
}

bool ChannelList::holds(const Channel& channel) const
{
    const cat::CatalogueRow* at = record(channel.position);
    return at && cat::ChannelIdentity::of(*at) == channel.identity();
}

void ChannelList::relocate(Channel& channel) const
{
    if (!channel.valid() || holds(channel))
        return;
    // Not in the new list: it keeps its record, and a place past the list's end, where no
    // row shows it.
    const Channel now = find(channel.identity());
    channel.position = now.valid() ? now.position : std::max(fullSize(), channel.position);
}

QString ChannelList::listNotice() const
{
    return cat::listCapNotice(caps_);
}

int ChannelList::showList(bool favourites)
{
    favourites_ = favourites;
    if (!searching()) {
        rows_ = cat::rebuildView(*master_, countryRows_, favourites, *view_);
        return rows_;
    }
    if (indexStale_) {
        index_.rebuild(*master_);
        indexStale_ = false;
    }
    rows_ = cat::rebuildSearchView(*master_, index_, searchText_, favourites, *view_);
    return rows_;
}

void ChannelList::setSearchText(const QString& text)
{
    searchText_ = text;
}

int ChannelList::positionOf(int viewRow) const
{
    return viewRow < rows_ ? view_->position(viewRow) : -1;
}

const cat::CatalogueRow* ChannelList::recordOf(int viewRow) const
{
    return record(positionOf(viewRow));
}

Channel ChannelList::channelOf(int viewRow) const
{
    const int position = positionOf(viewRow);
    const cat::CatalogueRow* row = record(position);
    return row ? Channel{*row, position} : Channel{};
}

int ChannelList::channelNumber(int viewRow) const
{
    if (viewRow < 0)
        return 0;
    if (!searching())
        return viewRow + 1;
    const int position = positionOf(viewRow);
    return position < 0 ? 0 : position + 1;
}

int ChannelList::viewRowOfNumber(int number) const
{
    if (number < 1)
        return -1;
    if (!searching())
        return number <= rows_ ? number - 1 : -1;
    return view_->rowOf(number - 1);
}

int ChannelList::viewRowOf(const Channel& channel) const
{
    if (!channel.valid())
        return -1;
    // Where it was, if the list has not changed; else wherever the list holds it now.
    if (holds(channel))
        return view_->rowOf(channel.position);
    const Channel now = find(channel.identity());
    return now.valid() ? view_->rowOf(now.position) : -1;
}

Channel ChannelList::resolved(const Channel& channel) const
{
    // A load since it was chosen may have moved it, or filtered it out: then it keeps the
    // record it was chosen with, and plays all the same.
    const Channel now = find(channel.identity(), channel.position);
    if (!now.valid())
        return channel;
    // The record as chosen: its own extras, though the list may hold a like-named copy.
    return {channel.record, now.position};
}

void ChannelList::start(const Channel& channel, Reveal reveal)
{
    if (!channel.valid())
        return;
    const Channel now = resolved(channel);
    // The channel playing started again keeps the one before it.
    if (!playing_.valid() || playing_.identity() != now.identity())
        before_ = playing_;
    playing_ = now;
    remembered_ = {};
    emit started(playing_, reveal);
}

bool ChannelList::startRow(int viewRow, Reveal reveal)
{
    const Channel channel = channelOf(viewRow);
    if (!channel.valid())
        return false;
    start(channel, reveal);
    return true;
}

bool ChannelList::startBefore(Reveal reveal)
{
    if (!before_.valid())
        return false;
    start(before_, reveal);
    return true;
}

Channel ChannelList::neighbour(int delta, int firstShown) const
{
    const int lit = litRow();
    if (lit >= 0)
        return channelOf(lit + delta);
    // Playing, but not in the rows shown: its neighbour in the whole list. A search's
    // matches are browsed from the first in view instead.
    if (playing_.valid() && holds(playing_) && !searching()) {
        const int position = playing_.position + delta;
        const cat::CatalogueRow* row = record(position);
        return row ? Channel{*row, position} : Channel{};
    }
    return channelOf(firstShown);
}

bool ChannelList::step(int delta, int firstShown, Reveal reveal)
{
    const Channel channel = neighbour(delta, firstShown);
    if (!channel.valid())
        return false;
    start(channel, reveal);
    return true;
}

void ChannelList::remember(const cat::ChannelIdentity& channel)
{
    remembered_ = find(channel);
}

int ChannelList::litRow() const
{
    if (playing_.valid())
        return holds(playing_) ? view_->rowOf(playing_.position) : -1;
    if (remembered_.valid() && holds(remembered_))
        return view_->rowOf(remembered_.position);
    return -1;
}

}  // namespace vistrelo::channels
