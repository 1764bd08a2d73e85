#include "channels/channel_list.h"

#include <algorithm>

namespace cat = vistrelo::catalogue;

namespace vistrelo::channels {

bool Channel::playable() const
{
    return record[cat::Column::Type] != cat::kNeverPlayedType;
}

ChannelList::ChannelList()
    : master_(std::make_unique<cat::MasterTable>()), view_(std::make_unique<cat::ViewTable>())
{
}

ChannelList::~ChannelList() = default;

cat::LoadCount ChannelList::load(const QString& catalogueText, cat::CountryBox& box)
{
    const cat::LoadCount count = cat::fillMasterTable(catalogueText, box, *master_, overflow_);
    masterRows_ = static_cast<qint16>(count.rows);
    accepted_ = count.accepted;
    caps_ = count.capped;
    indexStale_ = true;
    return count;
}

void ChannelList::loadRows(const std::vector<cat::CatalogueRow>& rows)
{
    const std::size_t kept = std::min<std::size_t>(rows.size(), cat::kTableRows);
    for (std::size_t r = 0; r < cat::kTableRows; ++r) {
        if (r < kept)
            (*master_)[r] = rows[r];
        else
            (*master_)[r].fill(QString());
    }
    overflow_.clear();
    masterRows_ = static_cast<qint16>(kept);
    accepted_ = static_cast<int>(kept);
    caps_ = {};
    indexStale_ = true;
}

int ChannelList::fullSize() const
{
    return masterRows_ + static_cast<int>(overflow_.size());
}

const cat::CatalogueRow* ChannelList::record(int position) const
{
    return cat::recordAt(*master_, masterRows_, overflow_, position);
}

Channel ChannelList::find(const cat::ChannelIdentity& channel, int position) const
{
    if (const cat::CatalogueRow* at = record(position); at && cat::ChannelIdentity::of(*at) == channel)
        return {*at, position};
    for (int p = 0;; ++p) {
        const cat::CatalogueRow* row = record(p);
        if (!row)
            return {};
        if (cat::ChannelIdentity::of(*row) == channel)
            return {*row, p};
    }
}

QString ChannelList::listNotice() const
{
    // A list cut short says so before it says how much of the rest is shown.
    if (caps_.any())
        return cat::listCapNotice(caps_);
    return cat::overflowNotice(masterRows_, accepted_);
}

void ChannelList::favouritesChanged()
{
    for (int r = 0; r < rows_; ++r) {
        auto& row = (*view_)[static_cast<std::size_t>(r)];
        if (const cat::CatalogueRow* from = recordOf(r))
            row[cat::ViewColumn::Favourite] = (*from)[cat::Column::Favourite];
    }
}

int ChannelList::showList(bool favourites)
{
    favourites_ = favourites;
    if (!searching()) {
        matched_ = 0;
        rows_ = static_cast<qint16>(cat::rebuildView(*master_, masterRows_, favourites, *view_));
        return rows_;
    }
    if (indexStale_) {
        index_.rebuild(*master_, masterRows_, overflow_);
        indexStale_ = false;
    }
    rows_ = static_cast<qint16>(
        cat::rebuildSearchView(*master_, masterRows_, overflow_, index_, searchText_, favourites, *view_, &matched_));
    return rows_;
}

void ChannelList::setSearchText(const QString& text)
{
    searchText_ = text;
}

int ChannelList::positionOf(int viewRow) const
{
    if (viewRow < 0 || viewRow >= rows_ || viewRow >= cat::kTableRows)
        return -1;
    bool ok = false;
    const int position = (*view_)[static_cast<std::size_t>(viewRow)][cat::ViewColumn::MasterRow].toInt(&ok);
    return ok ? position : -1;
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
    for (int r = 0; r < rows_; ++r) {
        if (channelNumber(r) == number)
            return r;
    }
    return -1;
}

int ChannelList::viewRowOf(const Channel& channel) const
{
    if (!channel.valid())
        return -1;
    const cat::ChannelIdentity identity = channel.identity();
    const int rows = std::min<int>(rows_, cat::kTableRows);
    // Where it was, if the list has not changed; else wherever the list shows it now.
    const QString position = QString::number(channel.position);
    for (int r = 0; r < rows; ++r) {
        const cat::ViewRow& row = (*view_)[static_cast<std::size_t>(r)];
        if (row[cat::ViewColumn::MasterRow] == position && cat::ChannelIdentity::of(row) == identity)
            return r;
    }
    return cat::viewRowOf(*view_, rows, identity);
}

QString ChannelList::notice() const
{
    return searching() ? cat::searchOverflowNotice(rows_, matched_) : listNotice();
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
    remembered_.reset();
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

int ChannelList::litRow() const
{
    if (playing_.valid())
        return viewRowOf(playing_);
    if (remembered_)
        return cat::viewRowOf(*view_, std::min<int>(rows_, cat::kTableRows), *remembered_);
    return -1;
}

}  // namespace vistrelo::channels
