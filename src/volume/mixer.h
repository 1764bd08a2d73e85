#pragma once

#include <QtGlobal>
#include <optional>

namespace vistrelo::volume {

// The master volume control as the last lookup found it. Levels run from 0 to
// `lMaximum`; `rawMinimum` is where the mixer's own scale starts, so that a device whose
// range does not begin at 0 still maps 0 % to its quietest setting.
struct MixerControl {
    bool found = false;
    quint32 lMaximum = 0;
    qint64 rawMinimum = 0;

    friend bool operator==(const MixerControl&, const MixerControl&) = default;
};

// The system's audio mixer, reduced to its master volume control.
class Mixer {
public:
    virtual ~Mixer() = default;

    // Looks the control up afresh and describes it in `ctl`; false when there is none.
    virtual bool findControl(MixerControl& ctl) = 0;
    // The control's level (the loudest channel's), or nothing when it cannot be read.
    virtual std::optional<quint32> readLevel(const MixerControl& ctl) = 0;
    // Sets every channel to `level`; false when the control is gone or has changed shape
    // since `ctl` was found, or the mixer refused.
    virtual bool writeLevel(quint32 level, const MixerControl& ctl) = 0;
    // The next lookup asks the system itself rather than what this mixer may keep: a
    // step is taken from the level as it is now, even one changed a moment ago elsewhere.
    virtual void lookUpAtTheSourceNext() {}
};

}  // namespace vistrelo::volume
