/*
 * Records when either of the core's two positions last moved. playing() starts the clock,
 * position() moves it on each gained or changed value, and remaining() and stalled() measure the
 * time since then against kLimit.
 */
#include "playback/stall_watch.h"

namespace vistrelo::playback {

void StallWatch::playing(Clock::time_point now)
{
    watching_ = true;
    lastMove_ = now;
    // Cleared, so the first position reported after this counts as a move.
    positions_ = {};
}

void StallWatch::stopped()
{
    watching_ = false;
    positions_ = {};
}

void StallWatch::position(Position which, std::optional<double> seconds, Clock::time_point now)
{
    std::optional<double>& last = positions_[static_cast<std::size_t>(which)];
    // A position that is lost has not moved; one that is gained has.
    if (seconds && (!last || *seconds != *last))
        lastMove_ = now;
    last = seconds;
}

std::optional<std::chrono::milliseconds> StallWatch::remaining(Clock::time_point now) const
{
    if (!watching_)
        return std::nullopt;
    // Example: 5200 ms since the last move gives -200 ms, which stalled() counts as stalled.
    return kLimit - std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMove_);
}

bool StallWatch::stalled(Clock::time_point now) const
{
    const std::optional<std::chrono::milliseconds> left = remaining(now);
    return left && left->count() <= 0;
}

}  // namespace vistrelo::playback
