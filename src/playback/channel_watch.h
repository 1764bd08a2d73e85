#pragma once

#include <QtGlobal>

namespace vistrelo::playback {

// How a stream ended, as the player core reports it.
enum class StreamEnd {
    Stopped,   // replaced or stopped
    Expanded,  // a playlist, handed on to its entries
    Finished,  // the source reached its end
    Failed,    // could not be opened, or broke off with an error
};

// How many playlists deep a channel may lead before it counts as unavailable. Real lists
// name a stream, or a playlist that names one; a playlist that names itself would
// otherwise be fetched again and again, as fast as its server answers.
inline constexpr int kMaxPlaylistNesting = 4;

// Follows the channel the user asked for through the player core's events, and decides
// when the player area must say that the channel is unavailable: from a refusal, a
// failure or the end of a live stream until another channel starts playing.
//
// The core numbers its playlist entries in increasing order and a channel replaces the
// whole list, so entries numbered below the latest request belong to channels already
// left behind; their events arrive late and are ignored.
class ChannelWatch {
public:
    // The address was not handed to the core.
    void refused();
    // The address was handed to the core as playlist entry `entry`.
    void requested(qint64 entry);
    // The core began opening `entry`.
    void started(qint64 entry);
    // Playback of the entry being opened began (or resumed after a seek).
    void playbackRestarted();
    // `entry` ended; `recording` tells whether the source was a recording (it could be
    // sought in) rather than a live channel. True when this end lost the channel asked for
    // (it failed, a live stream ended, or playlists led deeper than kMaxPlaylistNesting),
    // which makes it unavailable.
    bool ended(qint64 entry, StreamEnd how, bool recording);
    // The entry playing stands still (see StallWatch): it counts as lost, and whatever the
    // core says of it later is ignored. True when something was playing.
    bool stalled();

    bool unavailable() const { return unavailable_; }
    bool playing() const { return playing_; }

private:
    bool ours(qint64 entry) const { return wanted_ > 0 && entry >= wanted_; }

    qint64 wanted_ = 0;
    qint64 current_ = 0;
    bool playing_ = false;
    bool unavailable_ = false;
    int expansions_ = 0;  // playlists the channel asked for led through
};

}  // namespace vistrelo::playback
