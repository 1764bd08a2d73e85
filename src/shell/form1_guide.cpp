// The main window's programme guide: which channels it reads guides for, the channel
// buttons' tool tips and the banner shown on a channel switch.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/channel_search.h"
#include "catalogue/m3u_playlist.h"
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "shell/channel_logos.h"
#include "playback/player.h"
#include "provider/provider_source.h"
#include "update/playlist_source.h"

namespace cat = vistrelo::catalogue;
namespace guide = vistrelo::guide;

void Form1::setUpGuide()
{
    guide_ = std::make_unique<guide::GuidePresenter>(this, ShockwaveFlash1);
    connect(guide_.get(), &guide::GuidePresenter::changed, this, &Form1::refreshGuideTips);
}

guide::ChannelKey Form1::guideChannel(const cat::CatalogueRow& record)
{
    guide::ChannelKey key;
    key.name = record[cat::Column::Name];
    // A playlist's record carries its extras (tvg-id among them) in a fifth column;
    // without one the guide matches by name.
    const cat::GuideExtras extras = cat::parseGuideExtras(record[cat::Column::Extras]);
    key.tvgId = extras.tvgId;
    key.shiftMs = guide::guideShiftMs(extras.tvgShift);
    return key;
}

guide::ChannelKey Form1::guideChannel(int position) const
{
    // A search lists records of every country.
    const cat::CatalogueRow* record = channels_->record(position);
    return record ? guideChannel(*record) : guide::ChannelKey();
}

void Form1::guideChannelsLoaded()
{
    // A provider's guide is named without its login, which is added here.
    guide_->guide().setHeaderSources(
        vistrelo::provider::resolvedGuideSources(vistrelo::update::readPlaylistGuideSetting()));
    QList<guide::ChannelKey> channels;
    // Every record of the whole list: a search, Up/Down and the media keys reach them all.
    const vistrelo::catalogue::MasterTable& records = channels_->master();
    channels.reserve(qsizetype(records.size()));
    for (const vistrelo::catalogue::CatalogueRow& record : records)
        channels.append(guideChannel(record));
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
            tip = guide_->toolTip(guideChannel(channels_->positionOf(viewRow)));
        button->setToolTipText(tip);
    }
    // The buttons' records or the guide's icons changed.
    logos_->rowsShown();
}

void Form1::showGuideBanner(const vistrelo::channels::Channel& channel, int viewRow)
{
    // A channel the rows shown do not hold has its number in the whole list.
    const int number = viewRow >= 0 ? channels_->channelNumber(viewRow) : channel.position + 1;
    guide_->showChannel(number, guideChannel(channel.record));
    showBannerLogo();
}
