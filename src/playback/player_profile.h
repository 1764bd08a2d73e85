#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vistrelo::playback {

// One option of the player profile that may be handed to the player core.
struct ProfileOption {
    int line = 0;  // 1-based
    QByteArray name;
    QByteArray value;
};

// A line of the profile that must not reach the core, and why.
struct ProfileRefusal {
    int line = 0;  // 1-based
    QString text;  // the line as written, without its end
    QString reason;
};

struct PlayerProfile {
    QList<ProfileOption> options;
    QList<ProfileRefusal> refused;
};

// Reads the player profile "player.conf". We read it ourselves rather than handing it to
// the core's config loader, which would also run scripts, include other files, start IPC
// sockets, record streams and switch profiles on conditions.
//
// Format: one `option=value` a line; blank lines and lines starting with "#" are skipped,
// a "#" after the value starts a comment, blanks around the name and the value are dropped
// and a value may be put in double quotes (then "#" is part of it). Only the tuning options
// of `allowedProfileOptions()` pass; everything else is refused, every line after a section
// header ("[name]") too, since those belong to another profile of the core.
PlayerProfile readPlayerProfile(const QByteArray& text);

// The options a profile may set: cache, demuxer, network time-out, picture output, decoding
// and audio tuning. Sorted.
const QList<QByteArray>& allowedProfileOptions();

// The audio outputs a profile may name in `ao` or as the driver part of `audio-device`:
// those that only play sound (no file writers).
const QList<QByteArray>& allowedAudioOutputs();

}  // namespace vistrelo::playback
