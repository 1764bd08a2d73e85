/*
 * Holds the retry state of a dropped channel: lost() hands out the waits of kWaits in order, and
 * cancel() or playing() clears it.
 */
#include "playback/reconnection.h"

namespace vistrelo::playback {

void Reconnection::cancel()
{
    active_ = false;
    tries_ = 0;
}

void Reconnection::playing()
{
    cancel();
}

std::optional<std::chrono::milliseconds> Reconnection::lost(bool wasPlaying)
{
    // A loss while no retry is running starts one, but only for a channel that was playing.
    if (!active_) {
        if (!wasPlaying)
            return std::nullopt;
        active_ = true;
        tries_ = 0;
    }
    // The fifth loss in a row, after all four waits were used, gives up and resets.
    if (tries_ >= static_cast<int>(kWaits.size())) {
        cancel();
        return std::nullopt;
    }
    return kWaits[static_cast<std::size_t>(tries_++)];
}

}  // namespace vistrelo::playback
