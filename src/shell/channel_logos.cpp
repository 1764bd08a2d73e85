/*
 * Decides which logo each of the seven channel buttons shows and which logos to fetch. rowsShown
 * reads each button's Tag as a view row, finds the record's logo address through addressOf, shows
 * what the Logos cache already holds and asks for the rest, then for the neighbouring pages and
 * the playing channel. arrived draws each logo as it comes in. The Logos object is made only when
 * first needed, and DrawingHold with holds_ lets several button changes end in one drawing each.
 */
#include "shell/channel_logos.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/m3u_playlist.h"
#include "channels/channel_list.h"
#include "logos/logo_address.h"
#include "settings/settings.h"

namespace cat = vistrelo::catalogue;

namespace vistrelo {
namespace {

// The largest picture size of the button (16, 24 or 32) that leaves its margins free.
int pictureSizeFor(const lumoButtons_H& button)
{
    // Returns an index, 0, 1 or 2, for 16, 24 or 32 pixels once 8 pixels of margin are taken off:
    // a 36-pixel button leaves 28 and gets 1.
    const int room = button.height() - 8;
    return room >= 32 ? 2 : room >= 24 ? 1 : 0;
}

}  // namespace

ChannelLogos::ChannelLogos(const channels::ChannelList& channels, const Buttons& buttons, GuideIcon guideIcon,
                           QObject* parent)
    : QObject(parent),
      channels_(channels),
      buttons_(buttons),
      guideIcon_(std::move(guideIcon))
{
}

bool ChannelLogos::enabled() const
{
    // Read once and kept in the mutable cache, so a later change to the setting is not seen by
    // this object.
    if (!enabled_)
        enabled_ = settings::read(settings::kLogosShow, true);
    return *enabled_;
}

ChannelLogos::~ChannelLogos() = default;

ChannelLogos::DrawingHold::DrawingHold(ChannelLogos& logos) : logos_(logos)
{
    // Holds nest: only the first stops the buttons drawing, and only the last one's destructor
    // lets them draw again.
    if (logos_.holds_++ == 0) {
        for (lumoButtons_H* button : logos_.buttons_)
            button->DelayDrawing(true);
    }
}

ChannelLogos::DrawingHold::~DrawingHold()
{
    if (--logos_.holds_ == 0) {
        for (lumoButtons_H* button : logos_.buttons_)
            button->DelayDrawing(false);
    }
}

logos::Logos& ChannelLogos::ensureLogos()
{
    // Made only here, so no logos thread exists until something is wanted; arrived relies on this,
    // since it is connected only once the object exists.
    if (!logos_) {
        logos_ = std::make_unique<logos::Logos>(logos::Logos::Options{});
        connect(logos_.get(), &logos::Logos::ready, this, &ChannelLogos::arrived);
    }
    return *logos_;
}

std::optional<QUrl> ChannelLogos::addressOf(const cat::CatalogueRow& record) const
{
    const QString& extras = record[cat::Column::Extras];
    // Most records carry no extras: nothing to parse.
    if (!extras.isEmpty()) {
        auto known = fromExtras_.constFind(extras);
        if (known == fromExtras_.cend()) {
            // The cache is emptied whole at 4096 entries, which keeps its size bounded.
            if (fromExtras_.size() >= 4096)
                fromExtras_.clear();
            known = fromExtras_.insert(extras, logos::usableLogoAddress(cat::parseExtras(extras).tvgLogo));
        }
        // Extras without a usable logo are cached too, as an empty result, and fall through to the
        // guide's icon.
        if (*known)
            return *known;
    }
    return guideIcon_ ? logos::usableLogoAddress(guideIcon_(record)) : std::nullopt;
}

const logos::LogoPictures* ChannelLogos::picturesOf(const cat::CatalogueRow& record) const
{
    if (!logos_)
        return nullptr;
    const std::optional<QUrl> address = addressOf(record);
    return address ? logos_->find(*address) : nullptr;
}

void ChannelLogos::rowsShown()
{
    if (!enabled())
        return;
    QList<QUrl> wanted;
    auto want = [&](const cat::CatalogueRow* record) {
        if (!record)
            return;
        if (std::optional<QUrl> address = addressOf(*record))
            wanted.append(*address);
    };
    int first = -1;
    for (std::size_t i = 0; i < kButtons; ++i) {
        bool ok = false;
        const int row = buttons_[i]->Tag().toInt(&ok);
        // A Tag that is not a number, or a row past the end of the view, leaves the button without
        // a record.
        const cat::CatalogueRow* record = ok && row < channels_.rows() ? channels_.recordOf(row) : nullptr;
        if (i == 0 && ok)
            first = row;
        wanted_[i] = record ? addressOf(*record) : std::nullopt;
        const logos::LogoPictures* pictures = wanted_[i] && logos_ ? logos_->find(*wanted_[i]) : nullptr;
        showOn(i, pictures);
        if (wanted_[i] && !pictures)
            wanted.append(*wanted_[i]);
    }
    if (first >= 0) {
        const int page = int(kButtons);
        // With seven buttons and the first showing row 10, rows 3 to 9 and then 17 to 23 (cut at
        // the list's end) are asked for after the buttons' own.
        for (int row = std::max(0, first - page); row < first; ++row)
            want(channels_.recordOf(row));
        for (int row = first + page; row < std::min<int>(first + 2 * page, channels_.rows()); ++row)
            want(channels_.recordOf(row));
    }
    if (channels_.playing().valid())
        want(&channels_.playing().record);
    // Nothing wanted and nothing asked for yet: no logos' thread is needed. (Logos itself
    // keeps an empty list from waking its thread twice.)
    if (wanted.isEmpty() && !logos_)
        return;
    ensureLogos().want(wanted);
}

void ChannelLogos::showOn(std::size_t i, const logos::LogoPictures* pictures)
{
    lumoButtons_H& button = *buttons_[i];
    // Without pictures the address is empty, so a button whose logo is missing is cleared once and
    // then left alone.
    const QUrl address = pictures && wanted_[i] ? *wanted_[i] : QUrl();
    if (address == shown_[i])
        return;
    shown_[i] = address;
    if (!pictures) {
        button.setPicture(buttons::Picture());
        return;
    }
    const int size = pictureSizeFor(button);
    // One drawing for all of it; none while the rows change (that hold ends with one).
    if (holds_ == 0)
        button.DelayDrawing(true);
    // Size and place are set only when they differ.
    if (button.PictureSize() != size || button.PictureAlign() != buttons::PicturePlace::Left) {
        button.setPictureAlign(buttons::PicturePlace::Left);
        button.setPictureSize(size);
    }
    // Drawn with its own transparency: the plate stays, the face shows around it.
    button.setPicture(buttons::Picture(pictures->button, buttons::Picture::Kind::Icon));
    if (holds_ == 0)
        button.DelayDrawing(false);
}

void ChannelLogos::arrived(const QUrl& address)
{
    const logos::LogoPictures* pictures = logos_->find(address);
    for (std::size_t i = 0; i < kButtons; ++i) {
        // Every button wanting this address is updated, so buttons sharing one logo all get it.
        if (wanted_[i] == address)
            showOn(i, pictures);
    }
    if (channels_.playing().valid() && addressOf(channels_.playing().record) == address)
        emit playingLogoArrived();
}

}  // namespace vistrelo
