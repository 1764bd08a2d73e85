#include "shell/desktop_link.h"

#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"
#include "desktop/mpris_service.h"
#include "desktop/screen_saver.h"
#include "playback/player.h"
#include "shell/form1.h"

#include <QTimer>

namespace cat = vistrelo::catalogue;

namespace vistrelo {

DesktopLink::DesktopLink(Form1& form, const QDBusConnection& bus)
    : form_(form),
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

int DesktopLink::chosenRow() const
{
    bool ok = false;
    const int row = form_.VScroll1->Tag.toInt(&ok);
    return ok && row >= 0 && row < form_.cnt ? row : -1;
}

desktop::NowPlaying DesktopLink::nowPlaying() const
{
    desktop::NowPlaying now;
    now.playing = form_.ShockwaveFlash1->isPlaying();
    now.channel = chosenRow();
    if (now.channel >= 0) {
        // The name field may carry a country after ";": the channel's name is what comes before.
        const auto& viewRow = form_.viewTable()[static_cast<std::size_t>(now.channel)];
        now.title = viewRow[cat::ViewColumn::Name].section(u';', 0, 0).trimmed();
        // A playlist's record carries its logo among the extras of its master row.
        bool ok = false;
        const int masterRow = viewRow[cat::ViewColumn::MasterRow].toInt(&ok);
        if (ok && masterRow >= 0 && masterRow < cat::kTableRows) {
            const QString logo = cat::parseExtras(form_.masterTable()[static_cast<std::size_t>(masterRow)][cat::Column::Extras]).tvgLogo;
            if (!logo.isEmpty())
                now.setLogo(logo);
        }
    }
    now.canGoNext = now.channel + 1 < form_.cnt;
    now.canGoPrevious = now.channel > 0;
    return now;
}

void DesktopLink::choose(int row)
{
    if (row < 0 || row >= form_.cnt)
        return;
    QScrollBar& list = *form_.VScroll1;
    if (row < list.value() || row >= list.value() + cat::kVisibleRows)
        list.setValue(std::min(row, list.maximum()));
    const QString tag = QString::number(row);
    form_.playChannel(tag);
    form_.VScroll1->Tag = tag;
    form_.highlightPlaying();
    update();
}

void DesktopLink::next()
{
    choose(chosenRow() + 1);
}

void DesktopLink::previous()
{
    const int row = chosenRow();
    if (row > 0)
        choose(row - 1);
}

void DesktopLink::stop()
{
    form_.ShockwaveFlash1->Stop();
}

void DesktopLink::play()
{
    const int row = chosenRow();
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
