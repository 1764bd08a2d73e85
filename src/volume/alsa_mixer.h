#pragma once

#include "volume/mixer.h"

#include <QtGlobal>
#include <string>

namespace vistrelo::volume {

// The ALSA simple mixer: playback volume of one element of one control device. Every
// call opens the device, finds the element and closes again, so nothing is held
// between calls and a change of the default device is followed.
class AlsaMixer final : public Mixer {
public:
    explicit AlsaMixer(std::string device = "default", std::string element = "Master");

    bool findControl(MixerControl& ctl) override;
    std::optional<quint32> readLevel(const MixerControl& ctl) override;
    bool writeLevel(quint32 level, const MixerControl& ctl) override;

    // Keeps alsa-lib's error messages off stderr on the calling thread: a missing mixer is
    // an ordinary state here, not worth a line every second.
    static void silenceErrorsOnThisThread();

private:
    std::string device_;
    std::string element_;
};

// A raw mixer value on the scale [rawMinimum, rawMinimum + lMaximum] as a level counted
// from 0; values outside the scale are held to 0 below and to 32 bits above.
quint32 levelOfRaw(long raw, qint64 rawMinimum);

}  // namespace vistrelo::volume
