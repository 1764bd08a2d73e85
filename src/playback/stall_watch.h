#pragma once

#include <array>
#include <chrono>
#include <optional>

namespace vistrelo::playback {

// A live channel can go on playing with nothing coming: its server keeps the connection open
// and sends nothing more, or its playlist stops advancing. The core then waits for data a
// long while (or, for a playlist, for ever) with the last frame standing and nothing said.
// The watch tells when a channel that plays has moved neither its picture nor its sound for
// kLimit; the player then counts it as dropped and opens it again.
//
// Either the picture or the sound moving is enough: a channel that stays on its sound alone
// for a while (a radio channel, or a TV channel between two programmes) still plays.
class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Chosen from measurement: a healthy live stream with 6 s segments (HLS, from our own
    // server on loopback, under load) never stood still for more than a fraction of this;
    // see the README.
    static constexpr std::chrono::milliseconds kLimit{5000};
    // How often the player asks the core for its positions; a stall is seen at most this
    // much (and the time for an answer) after the limit.
    static constexpr std::chrono::milliseconds kPoll{500};

    // The core's two positions: of playback as a whole (it moves with each new frame shown,
    // or without a picture with the sound) and of the sound played.
    enum class Position { Playback, Sound };

    // The channel began to play (or played again after a drop) at `now`; whatever positions
    // were known are forgotten.
    void playing(Clock::time_point now);
    // It stopped, ended, dropped or was replaced: nothing to watch.
    void stopped();
    // The core's position `which` changed to `seconds` at `now`; nullopt when it has none
    // (none yet, or gone).
    void position(Position which, std::optional<double> seconds, Clock::time_point now);

    bool watching() const { return watching_; }
    // Until the channel counts as stalled unless it moves; zero or less when it does,
    // nullopt when nothing is watched.
    std::optional<std::chrono::milliseconds> remaining(Clock::time_point now) const;
    bool stalled(Clock::time_point now) const;

private:
    bool watching_ = false;
    Clock::time_point lastMove_{};
    std::array<std::optional<double>, 2> positions_{};
};

}  // namespace vistrelo::playback
