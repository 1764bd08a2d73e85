#pragma once

#include "catalogue/channel_tables.h"
#include "logos/logos.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class lumoButtons_H;

namespace vistrelo {

namespace channels {
class ChannelList;
}

// The channel logos as the main window shows them: drawn on the seven channel buttons
// through the button's own picture feature, beside the caption, and handed to the banner
// and the desktop for the channel playing. Off when the settings say [Logos] Show=false;
// then nothing is fetched and every button looks as it does without a logo.
class ChannelLogos : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kButtons = 7;
    using Buttons = std::array<lumoButtons_H*, kButtons>;
    // The guide's icon address for a record; empty when the guide has none.
    using GuideIcon = std::function<QString(const catalogue::CatalogueRow&)>;

    ChannelLogos(const channels::ChannelList& channels, const Buttons& buttons, GuideIcon guideIcon,
                 QObject* parent = nullptr);
    ~ChannelLogos() override;

    // Read from the settings when first asked.
    bool enabled() const;

    // The buttons show other records (their Tags name view rows), or the guide changed:
    // each button gets the logo at hand or none, and the logos of the buttons shown, then of
    // the pages before and after, then of the channel playing are asked for, in that order.
    void rowsShown();

    // The logo of a record, once it is at hand; null otherwise.
    const logos::LogoPictures* picturesOf(const catalogue::CatalogueRow& record) const;
    // The record's logo address, if it has one.
    std::optional<QUrl> addressOf(const catalogue::CatalogueRow& record) const;

    // While one of these lives, the seven buttons draw nothing; when the last goes, each
    // draws once, caption and logo together. Held around changing the buttons' records.
    class DrawingHold {
    public:
        explicit DrawingHold(ChannelLogos& logos);
        ~DrawingHold();
        DrawingHold(const DrawingHold&) = delete;
        DrawingHold& operator=(const DrawingHold&) = delete;

    private:
        ChannelLogos& logos_;
    };
    [[nodiscard]] DrawingHold holdDrawing() { return DrawingHold(*this); }

    // Made on first use; null while off.
    logos::Logos* logos() const { return logos_.get(); }

signals:
    // The logo of the channel playing has arrived.
    void playingLogoArrived();

private:
    void arrived(const QUrl& address);
    void showOn(std::size_t button, const logos::LogoPictures* pictures);
    logos::Logos& ensureLogos();

    const channels::ChannelList& channels_;
    Buttons buttons_;
    GuideIcon guideIcon_;
    mutable std::optional<bool> enabled_;
    int holds_ = 0;
    // The logo address of a record's extras, by their text: a page turn asks for some twenty.
    mutable QHash<QString, std::optional<QUrl>> fromExtras_;
    std::unique_ptr<logos::Logos> logos_;
    // The logo each button should show, and the one it does show (by address).
    std::array<std::optional<QUrl>, kButtons> wanted_;
    std::array<QUrl, kButtons> shown_;
};

}  // namespace vistrelo
