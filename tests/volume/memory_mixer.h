#pragma once

#include "volume/mixer.h"

#include <condition_variable>
#include <mutex>

namespace vistrelo::test {

// A master volume control held in memory. Safe to use from the mixer thread and the
// test at once. Like ALSA, it refuses levels outside its range and writes on a control
// whose shape changed since the lookup.
class MemoryMixer final : public volume::Mixer {
public:
    explicit MemoryMixer(quint32 lMaximum = 65536, quint32 level = 0) : maximum_(lMaximum), level_(level) {}

    void setLevel(quint32 level);
    // Sets the level to `percent` of the range (no rounding surprises: use ranges that divide).
    void setPercent(int percent);
    void setMaximum(quint32 lMaximum);
    // Without a control, lookups fail; an unreadable control fails reads only.
    void setPresent(bool present);
    void setReadable(bool readable);

    quint32 level() const;
    int finds() const;
    int writes() const;

    // Holds every call until release(), as a stalled sound server does.
    void stall();
    void release();
    // Whether a call is being held right now.
    bool holding() const;

    bool findControl(volume::MixerControl& ctl) override;
    std::optional<quint32> readLevel(const volume::MixerControl& ctl) override;
    bool writeLevel(quint32 level, const volume::MixerControl& ctl) override;

private:
    void waitWhileStalled(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    quint32 maximum_;
    quint32 level_;
    bool present_ = true;
    bool readable_ = true;
    bool stalled_ = false;
    int holding_ = 0;
    int finds_ = 0;
    int writes_ = 0;
};

}  // namespace vistrelo::test
