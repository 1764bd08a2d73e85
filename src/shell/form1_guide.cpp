// The main window's programme guide: which channels it reads guides for, the channel
// buttons' tool tips and the banner shown on a channel switch.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/channel_search.h"
#include "catalogue/m3u_playlist.h"
#include "guide/guide_presenter.h"
#include "playback/player.h"
#include "shell/search_panel.h"
#include "update/playlist_source.h"

namespace cat = vistrelo::catalogue;
namespace guide = vistrelo::guide;

void Form1::setUpGuide()
{
    guide_ = std::make_unique<guide::GuidePresenter>(this, ShockwaveFlash1);
    connect(guide_.get(), &guide::GuidePresenter::changed, this, &Form1::refreshGuideTips);
}

guide::ChannelKey Form1::guideChannel(int masterRow) const
{
    guide::ChannelKey key;
    // A search lists records past the table's last row too.
    const cat::CatalogueRow* record = cat::recordAt(*master_, cntMaster, overflow_, masterRow);
    if (!record)
        return key;
    const auto& row = *record;
    key.name = row[cat::Column::Name];
    // A playlist's record carries its extras (tvg-id among them) in a fifth column;
    // without one the guide matches by name.
    const cat::ChannelExtras extras = cat::parseExtras(row[cat::Column::Extras]);
    key.tvgId = extras.tvgId;
    key.shiftMs = guide::guideShiftMs(extras.tvgShift);
    return key;
}

void Form1::guideChannelsLoaded()
{
    guide_->guide().setHeaderSources(vistrelo::update::readPlaylistGuideSetting());
    QList<guide::ChannelKey> channels;
    channels.reserve(cntMaster);
    for (int i = 0; i < cntMaster; ++i)
        channels.append(guideChannel(i));
    guide_->setChannels(channels);
}

void Form1::refreshGuideTips()
{
    if (!guide_)
        return;
    for (auto* button : lumoButtons_H1) {
        bool ok = false;
        const int viewRow = button->Tag().toInt(&ok);
        QString tip;
        if (ok && viewRow >= 0 && viewRow < cnt)
            tip = guide_->toolTip(guideChannel((*view_)[static_cast<std::size_t>(viewRow)][cat::ViewColumn::MasterRow].toInt()));
        button->setToolTipText(tip);
    }
}

void Form1::showGuideBanner(int viewRow)
{
    if (viewRow < 0 || viewRow >= cnt)
        return;
    guide_->showChannel(search_->channelNumber(viewRow), guideChannel((*view_)[static_cast<std::size_t>(viewRow)][cat::ViewColumn::MasterRow].toInt()));
}
