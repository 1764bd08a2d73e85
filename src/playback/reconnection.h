#pragma once

#include <array>
#include <chrono>
#include <optional>

namespace vistrelo::playback {

// When a live channel that was playing drops (the server restarts, the network hiccups)
// while the user stays on it, the player opens it again after waits of 1, 2, 4 and 8 s, and
// gives up only when the last try fails too. A channel that never played is not retried:
// it is unavailable at once, as before.
class Reconnection {
public:
    static constexpr std::array<std::chrono::milliseconds, 4> kWaits{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8)};

    // The user chose a channel (or one was refused): whatever was being retried is left.
    void cancel();
    // The channel plays (again): a later drop starts from the first wait.
    void playing();
    // The channel's stream was lost without the user's doing; `wasPlaying` tells whether it
    // was playing when it ended. The wait before the next try, or nothing: give up (then the
    // channel is unavailable) and start afresh on the next drop.
    std::optional<std::chrono::milliseconds> lost(bool wasPlaying);

    // Between a drop and the channel playing again or the last try failing.
    bool active() const { return active_; }
    // Tries begun since the drop.
    int tries() const { return tries_; }

private:
    bool active_ = false;
    int tries_ = 0;
};

}  // namespace vistrelo::playback
