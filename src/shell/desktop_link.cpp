#include "shell/desktop_link.h"

#include "catalogue/channel_names.h"
#include "catalogue/channel_tables.h"
#include "catalogue/favourite_marks.h"
#include "channels/channel_list.h"
#include "catalogue/m3u_playlist.h"
#include "desktop/mpris_service.h"
#include "desktop/screen_saver.h"
#include "playback/player.h"
#include "shell/channel_logos.h"
#include "shell/form1.h"

#include <QTimer>

namespace cat = vistrelo::catalogue;

namespace vistrelo {

DesktopLink::DesktopLink(Form1& form, const QDBusConnection& bus)
    : form_(form),
      channels_(form.channels()),
      screenSaver_(desktop::makeScreenSaverInhibitor(bus)),
      mpris_(std::make_unique<desktop::MprisService>(*this, bus, QStringLiteral("vistrelo")))
{
    update();
}

DesktopLink::~DesktopLink() = default;

void DesktopLink::update()
{
    mpris_->refresh();
    const Player& player = *form_.ShockwaveFlash1;
    if (player.isPlaying() && !player.pictureSize().isEmpty())
        screenSaver_->inhibit();
    else
        screenSaver_->release();
}

desktop::NowPlaying DesktopLink::nowPlaying() const
{
    desktop::NowPlaying now;
    now.playing = form_.ShockwaveFlash1->isPlaying();
    const int row = channels_.litRow();
    // The channel playing, listed or not; before any in this run, the one lit.
    channels::Channel chosen = channels_.playing();
    if (!chosen.valid())
        chosen = channels_.channelOf(row);
    if (chosen.valid()) {
        // Its place in the list as shown, else in the whole list.
        now.channel = row >= 0 ? row : chosen.position;
        now.title = cat::channelNameOf(chosen.record[cat::Column::Name]).toString();
        // The logo's cached file once it is at hand; never the address the list names.
        if (const logos::LogoPictures* logo = form_.channelLogos().picturesOf(chosen.record))
            now.setLogo(logo->file);
    }
    // As Up and Down: from the channel playing, in the rows shown or else the whole list;
    // with none, the list's first channel.
    now.canGoNext = channels_.neighbour(+1, 0).valid();
    now.canGoPrevious = (chosen.valid() || row >= 0) && channels_.neighbour(-1, 0).valid();
    return now;
}

void DesktopLink::choose(int row)
{
    channels_.startRow(row, channels::Reveal::Top);
}

void DesktopLink::next()
{
    channels_.step(+1, 0, channels::Reveal::Top);
}

void DesktopLink::previous()
{
    if (channels_.playing().valid() || channels_.litRow() >= 0)
        channels_.step(-1, 0, channels::Reveal::Top);
}

void DesktopLink::stop()
{
    form_.ShockwaveFlash1->Stop();
}

void DesktopLink::play()
{
    const int row = channels_.litRow();
    choose(row >= 0 ? row : 0);
}

void DesktopLink::raise()
{
    if (form_.isMinimized())
        form_.showNormal();
    else
        form_.show();
    form_.raise();
    form_.activateWindow();
}

void DesktopLink::quit()
{
    // The ordinary close, which writes the channel list back; from the event loop, as this
    // link goes with it.
    QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace vistrelo
