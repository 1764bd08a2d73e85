// The main window's channel logos: the buttons', the banner's and the desktop's.
#include "shell/form1.h"

#include "guide/guide.h"
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "shell/channel_logos.h"
#include "shell/desktop_link.h"

void Form1::setUpLogos()
{
    auto guideIcon = [this](const vistrelo::catalogue::CatalogueRow& record) {
        const std::shared_ptr<const vistrelo::guide::GuideData> programmes = guide_ ? guide_->guide().data() : nullptr;
        return programmes ? programmes->iconFor(guideChannel(record)) : QString();
    };
    logos_ = std::make_unique<vistrelo::ChannelLogos>(*channels_, lumoButtons_H1, guideIcon);
    connect(logos_.get(), &vistrelo::ChannelLogos::playingLogoArrived, this, [this] {
        showBannerLogo();
        if (desktop_)
            desktop_->update();
    });
}

void Form1::showBannerLogo()
{
    const vistrelo::channels::Channel& playing = channels_->playing();
    const vistrelo::logos::LogoPictures* pictures = playing.valid() ? logos_->picturesOf(playing.record) : nullptr;
    guide_->banner()->setLogo(pictures ? pictures->banner : QImage());
    // Not at hand: asked for (the channel playing comes after the buttons shown).
    if (playing.valid() && !pictures)
        logos_->rowsShown();
}
