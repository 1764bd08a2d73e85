#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vistrelo::desktop {

// What the desktop is told about the channel: the one selected in the list, and whether
// it plays.
struct NowPlaying {
    bool playing = false;
    // The channel's place in the list as shown, from 0, or in the whole list when the list
    // shown does not hold it (another country); -1 when none has been chosen.
    int channel = -1;
    QString title;
    // The channel's logo as a file of the logo cache; empty when there is none at hand.
    QUrl logo;
    bool canGoNext = false;
    bool canGoPrevious = false;

    // Takes the logo's cached file, if any. Only files the program wrote itself into its
    // logo cache are passed on: a path or address a list names could be anything (a device,
    // a secret, a tracker), and is dropped, not handed to the desktop.
    void setLogo(const std::optional<QString>& file);

    bool operator==(const NowPlaying&) const = default;
};

// What the program offers the desktop's media controls. Implemented by the main window.
class MediaPlayerHost {
public:
    virtual ~MediaPlayerHost() = default;

    virtual NowPlaying nowPlaying() const = 0;
    // The channel after / before the chosen one in the list as shown.
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void stop() = 0;
    // Plays the chosen channel again, or the first one when none has been chosen.
    virtual void play() = 0;
    // Brings the main window to the front.
    virtual void raise() = 0;
    // Ends the program the ordinary way, writing the channel list back.
    virtual void quit() = 0;
};

}  // namespace vistrelo::desktop
