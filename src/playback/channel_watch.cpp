#include "playback/channel_watch.h"

namespace vistrelo::playback {

void ChannelWatch::refused()
{
    wanted_ = 0;
    current_ = 0;
    playing_ = false;
    unavailable_ = true;
    expansions_ = 0;
}

void ChannelWatch::requested(qint64 entry)
{
    // The notice of the channel left behind stays until this one plays.
    wanted_ = entry;
    current_ = 0;
    playing_ = false;
    expansions_ = 0;
}

void ChannelWatch::started(qint64 entry)
{
    if (ours(entry))
        current_ = entry;
}

void ChannelWatch::playbackRestarted()
{
    if (!ours(current_))
        return;
    playing_ = true;
    unavailable_ = false;
}

bool ChannelWatch::ended(qint64 entry, StreamEnd how, bool recording)
{
    if (!ours(entry))
        return false;
    const bool wasPlaying = playing_ && entry == current_;
    if (entry == current_) {
        current_ = 0;
        playing_ = false;
    }
    switch (how) {
    case StreamEnd::Stopped:
        return false;
    case StreamEnd::Expanded:
        if (++expansions_ <= kMaxPlaylistNesting)
            return false;
        unavailable_ = true;
        return true;
    case StreamEnd::Failed:
        unavailable_ = true;
        return true;
    case StreamEnd::Finished:
        // A recording that played to its end is over; a live channel that ends has died.
        if (wasPlaying && recording)
            return false;
        unavailable_ = true;
        return true;
    }
    return false;
}

bool ChannelWatch::stalled()
{
    if (!playing_)
        return false;
    // The stalled entry is stopped, and its end must not count as another loss.
    wanted_ = current_ + 1;
    current_ = 0;
    playing_ = false;
    unavailable_ = true;
    return true;
}

}  // namespace vistrelo::playback
