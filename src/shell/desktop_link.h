#pragma once

#include "desktop/media_player_host.h"

#include <QDBusConnection>
#include <memory>

class Form1;

namespace vistrelo::desktop {
class MprisService;
class ScreenSaverInhibitor;
}  // namespace vistrelo::desktop

namespace vistrelo {

namespace channels {
class ChannelList;
}

// The main window as the desktop sees it: its media-player object on the session bus
// (media keys, sound menu) and the screen saver, held off while a channel plays with a
// picture. Without a session bus only the X11 screen saver is used, if there is one.
class DesktopLink final : public desktop::MediaPlayerHost {
public:
    DesktopLink(Form1& form, const QDBusConnection& bus);
    ~DesktopLink() override;

    // The channel, the list or the player changed: tells the desktop.
    void update();

    const desktop::MprisService& mpris() const { return *mpris_; }
    const desktop::ScreenSaverInhibitor& screenSaver() const { return *screenSaver_; }

    desktop::NowPlaying nowPlaying() const override;
    void next() override;
    void previous() override;
    void stop() override;
    void play() override;
    void raise() override;
    void quit() override;

private:
    // Plays the channel a row shows, scrolling the list to show it.
    void choose(int row);

    Form1& form_;
    channels::ChannelList& channels_;
    std::unique_ptr<desktop::ScreenSaverInhibitor> screenSaver_;
    std::unique_ptr<desktop::MprisService> mpris_;
};

}  // namespace vistrelo
