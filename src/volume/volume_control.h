#pragma once

#include "volume/mixer.h"

#include <QtGlobal>
#include <optional>

namespace vistrelo::volume {

// Index of the volume buttons in their control array.
enum VolumeButton { Lower = 0, Raise = 1 };

// `value` of a control running from 0 to `lMaximum`, in whole percent, a tie going to
// the even neighbour; 0 when `lMaximum` is 0. Levels above the range (a sound server
// amplifying past 100 %) give more than 100.
qint16 percentOfLevel(quint32 value, quint32 lMaximum);

// The level for `percent` of `lMaximum`, a tie going to the even neighbour; the percent
// is held to 0..100 so the level always lies in the control's range.
quint32 levelOfPercent(int percent, quint32 lMaximum);

// What a volume button asks for at `current` percent: "-" five points less from 5 % up,
// "+" five points more but never past 100 %; nothing when the button has nothing to do
// ("+" above 100 % would otherwise lower the volume).
std::optional<qint16> volumeButtonTarget(qint16 current, int index);

// The mixer side of the volume panel. The control is looked up afresh before every
// read and every write, so a change of the default device is followed.
// NOLINTNEXTLINE(readability-identifier-naming): the window addresses it by this name.
class volumeControl {
public:
    explicit volumeControl(Mixer& mixer) : mixer_(mixer) {}

    // Fills `ctl` with the master volume control; clears it when there is none, so no
    // later write can land on a control that has gone.
    bool findVolumeControl(MixerControl& ctl);
    // The control's level; 0 when it cannot be read.
    quint32 readControlLevel(const MixerControl& ctl);
    // Sets the control to `value`; true on success.
    bool writeControlLevel(quint32 value, const MixerControl& ctl);

    // The master volume in percent; 0 when there is no mixer or no volume control.
    qint16 getMasterVolume();
    // Sets the master volume from a percentage, on the control the last getMasterVolume
    // found. A failed write is ignored: the next read shows what the mixer really has.
    void setMasterVolume(qint16 percent);

    // A click on volume button `index`: reads the level and steps it as the button asks.
    void pressVolumeButton(int index);

    MixerControl volumeCtl;

private:
    Mixer& mixer_;
};

}  // namespace vistrelo::volume
