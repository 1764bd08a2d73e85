#pragma once

#include "volume/mixer.h"

#include <QtGlobal>
#include <memory>
#include <string>

namespace vistrelo::volume {

struct OpenElement;

// The ALSA simple mixer: playback volume of one element of one control device. Every
// lookup finds the element afresh in the device's current element list. The device itself
// stays open between lookups, since opening it through a sound server costs a connection
// and threads of its own (most of the idle program's CPU, once a second); it is opened
// afresh when it fails, when the element is gone, and every kLookupsPerConnection lookups,
// so that a changed mixer configuration or default device is followed within seconds.
// (Through PulseAudio or PipeWire the open device follows the default sink by itself.)
// An open device learns of changes made elsewhere a moment late; a volume step opens it
// afresh (lookUpAtTheSourceNext) so that it steps from the level the system has now.
class AlsaMixer final : public Mixer {
public:
    explicit AlsaMixer(std::string device = "default", std::string element = "Master");
    ~AlsaMixer() override;

    bool findControl(MixerControl& ctl) override;
    std::optional<quint32> readLevel(const MixerControl& ctl) override;
    bool writeLevel(quint32 level, const MixerControl& ctl) override;
    void lookUpAtTheSourceNext() override;

    // Keeps alsa-lib's error messages off stderr on the calling thread: a missing mixer is
    // an ordinary state here, not worth a line every second.
    static void silenceErrorsOnThisThread();

    static constexpr int kLookupsPerConnection = 10;

private:
    std::string device_;
    std::string element_;
    // The device as the last lookup left it open, with the element it found.
    std::unique_ptr<OpenElement> opened_;
    int lookupsOnConnection_ = 0;
};

// A raw mixer value on the scale [rawMinimum, rawMinimum + lMaximum] as a level counted
// from 0; values outside the scale are held to 0 below and to 32 bits above.
quint32 levelOfRaw(long raw, qint64 rawMinimum);

}  // namespace vistrelo::volume
