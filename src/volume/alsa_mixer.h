#pragma once

#include "volume/mixer.h"

#include <QtGlobal>
#include <memory>
#include <string>

namespace vistrelo::volume {

struct OpenElement;

// The ALSA simple mixer: playback volume of one element of one control device. Every
// lookup opens the device and finds the element afresh, so a change of the default
// device is followed; the device stays open only from a lookup to the read or write
// that follows it, since opening it through a sound server costs a connection each time.
class AlsaMixer final : public Mixer {
public:
    explicit AlsaMixer(std::string device = "default", std::string element = "Master");
    ~AlsaMixer() override;

    bool findControl(MixerControl& ctl) override;
    std::optional<quint32> readLevel(const MixerControl& ctl) override;
    bool writeLevel(quint32 level, const MixerControl& ctl) override;

    // Keeps alsa-lib's error messages off stderr on the calling thread: a missing mixer is
    // an ordinary state here, not worth a line every second.
    static void silenceErrorsOnThisThread();

private:
    std::string device_;
    std::string element_;
    // The device as the last lookup left it open; taken by the next read or write.
    std::unique_ptr<OpenElement> opened_;
};

// A raw mixer value on the scale [rawMinimum, rawMinimum + lMaximum] as a level counted
// from 0; values outside the scale are held to 0 below and to 32 bits above.
quint32 levelOfRaw(long raw, qint64 rawMinimum);

}  // namespace vistrelo::volume
