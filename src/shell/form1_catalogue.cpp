// The main window's channel list: loading and saving the catalogue, the seven-button
// view over it, selection and the country filter.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/m3u_playlist.h"
#include "playback/player.h"
#include "provider/provider_source.h"
#include "shell/channel_keyboard.h"
#include "shell/channel_logos.h"
#include "shell/desktop_link.h"
#include "shell/combo_country_box.h"
#include "shell/search_panel.h"
#include "support/messages.h"
#include "update/list_source.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

namespace cat = vistrelo::catalogue;

namespace {

const QString kTitle = QStringLiteral("Vistrelo");
const QString kVendorSite = QStringLiteral("https://www.vistrelo.example/");
const QColor kPlayingColour(128, 255, 128);
const QColor kListedColour(128, 128, 128);

// A channel name is shown as it is: an "&" in it is not an access key.
QString channelCaption(const QString& name)
{
    // Returns a copy because the name is const; "Rock & Roll" becomes "Rock && Roll", which the
    // button shows with a single ampersand.
    return QString(name).replace(u'&', QStringLiteral("&&"));
}

QString catalogueFile()
{
    return QString::fromLatin1(cat::kCatalogueFileName);
}

// An empty label where the channel list gives no number above zero for the row.
QString numberText(const vistrelo::channels::ChannelList& channels, int viewRow)
{
    const int number = channels.channelNumber(viewRow);
    return number > 0 ? QString::number(number) : QString();
}

}  // namespace

void Form1::loadChannelsFromFile()
{
    // Marked as loaded before the read, and cleared again only when another source has delivered
    // nothing; the debug list counts as loaded.
    catalogueLoaded_ = true;
    for (auto* button : lumoButtons_H1)
        button->setEnabled(true);

    // Wraps the country combo so that loading the catalogue can fill the country filter.
    vistrelo::ComboCountryBox box(*Combo1);
    if (const std::optional<QString> text = cat::readCatalogueFile(catalogueFile())) {
        channels_->load(*text, box);
        // Applied after the load so the marks land on the master rows just read.
        applyFavouriteMarks();
    } else if (vistrelo::update::otherSourceConfigured()) {
        // The user's own source has not delivered a list yet (a first start, or it could
        // not be read): nothing to list, and nothing to write back.
        channels_->loadRows({});
        catalogueLoaded_ = false;
    } else {
        vistrelo::showMessage(
            QStringLiteral("Vistrelo is running in debug mode, if you believe this shouldn't be the case "
                           "please reinstall the program from ") + kVendorSite,
            vistrelo::MessageIcon::None, kTitle);
        channels_->loadRows({{QStringLiteral("Test Channel 1"), QStringLiteral("rtsp://media.vistrelo.example/test.rm"),
                              cat::kNeverPlayedType, QString()},
                             {QStringLiteral("Test Channel 2"), QStringLiteral("http://media.vistrelo.example/test.wmv"),
                              QString(), QString()}});
    }

    // Only buttons with a record behind them stay enabled. With cntMaster 3, buttons 3 to 6 are
    // disabled. With an empty list, all seven are.
    for (int i = cntMaster; i < int(lumoButtons_H1.size()); ++i)
        lumoButtons_H1[static_cast<std::size_t>(i)]->setEnabled(false);
    guideChannelsLoaded();
    VScroll1->setToolTip(listNotice());
    // The search is told the chosen country, or an empty string when no country is chosen.
    search().countryChosen(channels_->countryChosen() ? channels_->country() : QString());
}

QString Form1::listNotice() const
{
    return channels_->listNotice();
}

void Form1::saveToFile()
{
    QString error;
    // The whole master table is composed, up to fullSize, not just the rows in view. So a
    // favourites or country view saves everything.
    switch (cat::replaceCatalogueFile(catalogueFile(),
                                      cat::composeCatalogue(channels_->master(), channels_->fullSize()),
                                      &error)) {
    case cat::SaveResult::Saved:
        break;
    case cat::SaveResult::Missing:
        vistrelo::showMessage(QStringLiteral("Unable to update your favorites. User file not found."),
                              vistrelo::MessageIcon::None, kTitle);
        break;
    case cat::SaveResult::Failed:
        vistrelo::showMessage(QStringLiteral("Unable to update your favorites. ") + error,
                              vistrelo::MessageIcon::Warning, kTitle);
        break;
    }
}

void Form1::loadChannels(bool showFavorites)
{
    // Each button draws once, caption and logo together.
    const auto drawOnce = logos_->holdDrawing();
    favouritesViewShown(showFavorites);
    Combo1->setEnabled(!showFavorites);
    lumoButtons_H8->setEnabled(!showFavorites);
    // Back to the top before the rows are rebuilt, so the loop below can fill the buttons from
    // view rows 0 to 6 directly.
    VScroll1->setValue(0);

    channels_->showList(showFavorites);
    // cnt is the channel list's row count, so the maximum is read only after showList has rebuilt
    // the view.
    VScroll1->setMaximum(cat::scrollMaximum(cnt));

    const auto& view = channels_->view();
    for (int i = 0; i < cat::kVisibleRows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        lumoButtons_H1[at]->setCaption(channelCaption(view[at][cat::ViewColumn::Name]));
        // The Tag holds the button's view row. The click handler and the colouring read it back.
        lumoButtons_H1[at]->setTag(QString::number(i));
        Label1[at]->setText(numberText(*channels_, i));
    }
    // The number lit is that of the channel playing, wherever the new list shows it.
    showPlaying();
    if (desktop_)
        desktop_->update();
    refreshGuideTips();
    markFavouriteButtons();
}

void Form1::showListFrom(int firstRow)
{
    {
        // One redraw of the seven buttons below, whatever the scroll bar does here.
        const QSignalBlocker quiet(VScroll1);
        VScroll1->setMaximum(cat::scrollMaximum(cnt));
        // Clamped to the new range. With a maximum of 40, a firstRow of 50 gives 40 and -3 gives
        // 0.
        VScroll1->setValue(std::clamp(firstRow, 0, VScroll1->maximum()));
    }
    // The scroll bar's Tag must be current before VScroll1_Change colours the numbers by comparing
    // against it.
    showPlaying();
    VScroll1_Change();
    VScroll1->setToolTip(channels_->notice());
    if (desktop_)
        desktop_->update();
}

void Form1::VScroll1_Change()
{
    const auto drawOnce = logos_->holdDrawing();
    // The scroll value is the view row shown on the first button, so button k shows row v + k.
    const int v = VScroll1->value();
    const auto& view = channels_->view();
    for (int k = 0; k < cat::kVisibleRows; ++k) {
        const int r = v + k;
        const auto at = static_cast<std::size_t>(k);
        lumoButtons_H1[at]->setCaption(channelCaption(view[static_cast<std::size_t>(r)][cat::ViewColumn::Name]));
        lumoButtons_H1[at]->setTag(QString::number(r));
        Label1[at]->setText(numberText(*channels_, r));
    }
    highlightPlaying();
    refreshGuideTips();
    markFavouriteButtons();
}

void Form1::highlightPlaying()
{
    for (int i = 0; i < cat::kVisibleRows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        QPalette p = Label1[at]->palette();
        p.setColor(QPalette::WindowText,
                   lumoButtons_H1[at]->Tag() == VScroll1->Tag ? kPlayingColour : kListedColour);
        Label1[at]->setPalette(p);
    }
}

void Form1::showPlaying()
{
    const int row = channels_->litRow();
    // A negative lit row means nothing is playing; the empty Tag then lights no number.
    VScroll1->Tag = row < 0 ? QString() : QString::number(row);
    highlightPlaying();
}

void Form1::reveal(int viewRow, vistrelo::channels::Reveal how)
{
    using vistrelo::channels::Reveal;
    // Rows outside the view are ignored, including the -1 litRow gives when nothing is lit.
    if (viewRow < 0 || viewRow >= cnt)
        return;
    QScrollBar& list = *VScroll1;
    // Visible rows are value to value + 6.
    const bool hidden = viewRow < list.value() || viewRow >= list.value() + cat::kVisibleRows;
    switch (how) {
    case Reveal::Stay:
        break;
    // Moves the list as little as possible. With the list at 10 and row 20, the value becomes 14,
    // so row 20 is the last button.
    case Reveal::Nearest:
        if (viewRow < list.value())
            list.setValue(viewRow);
        else if (hidden)
            list.setValue(std::min(viewRow - cat::kVisibleRows + 1, list.maximum()));
        break;
    case Reveal::Top:
        // Only a hidden row is brought to the top. A visible one leaves the list where it is.
        if (hidden)
            list.setValue(std::min(viewRow, list.maximum()));
        break;
    // Always scrolls the row to the top, even when it is already visible. The maximum caps it near
    // the end of the list.
    case Reveal::First:
        list.setValue(std::min(viewRow, list.maximum()));
        break;
    }
}

void Form1::channelStarted(const vistrelo::channels::Channel& channel, vistrelo::channels::Reveal how)
{
    const int row = channels_->litRow();
    // The list scrolls first; showPlaying then sets the Tag and colours for the buttons as they
    // now stand.
    reveal(row, how);
    showPlaying();
    // An unplayable channel skips the player but still lights its row, schedules the last-channel
    // write and updates the desktop and the banner.
    if (channel.playable()) {
        // A playlist entry's own request headers go with its stream alone.
        const cat::ChannelExtras extras = cat::parseExtras(channel.record[cat::Column::Extras]);
        loadPlayerMovie();
        // The headers and identity are set before the address is handed over through SetVariable.
        ShockwaveFlash1->setNextStreamHeaders(extras.userAgent, extras.referrer, extras.headers);
        // A provider's channel is stored without its login, which is added only here; it is
        // shown and remembered by the stored address.
        const QString& stored = channel.record[cat::Column::Address];
        ShockwaveFlash1->setNextStreamIdentity(stored);
        ShockwaveFlash1->SetVariable(QStringLiteral("l"), vistrelo::provider::playAddress(stored));
    }
    // Written once the switching stops: a settings write waits for the disk.
    lastChannelWrite_->start();
    if (desktop_)
        desktop_->update();
    showGuideBanner(channel, row);
}

void Form1::lumoButtons_H1_Click(int Index)
{
    bool ok = false;
    // A Tag that does not parse as a number starts nothing.
    const int row = lumoButtons_H1[static_cast<std::size_t>(Index)]->Tag().toInt(&ok);
    if (ok)
        channels_->startRow(row, vistrelo::channels::Reveal::Stay);
}

void Form1::lumoButtons_H8_Click()
{
    // Rereads the catalogue file, then shows the full list rather than the favourites.
    loadChannelsFromFile();
    loadChannels(false);
}
