// The main window's channel list: loading and saving the catalogue, the seven-button
// view over it, selection and the country filter.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/m3u_playlist.h"
#include "playback/player.h"
#include "shell/channel_keyboard.h"
#include "shell/desktop_link.h"
#include "shell/combo_country_box.h"
#include "shell/search_panel.h"
#include "support/messages.h"

#include <QComboBox>
#include <QLabel>

namespace cat = vistrelo::catalogue;

namespace {

const QString kTitle = QStringLiteral("Vistrelo");
const QString kVendorSite = QStringLiteral("https://www.vistrelo.example/");
const QColor kPlayingColour(128, 255, 128);
const QColor kListedColour(128, 128, 128);

// A channel name is shown as it is: an "&" in it is not an access key.
QString channelCaption(const QString& name)
{
    return QString(name).replace(u'&', QStringLiteral("&&"));
}

QString catalogueFile()
{
    return QString::fromLatin1(cat::kCatalogueFileName);
}

}  // namespace

void Form1::loadChannelsFromFile()
{
    catalogueLoaded_ = true;
    for (auto* button : lumoButtons_H1)
        button->setEnabled(true);

    vistrelo::ComboCountryBox box(*Combo1);
    if (const std::optional<QString> text = cat::readCatalogueFile(catalogueFile())) {
        const cat::LoadCount count = cat::fillMasterTable(*text, box, *master_, overflow_);
        cntMaster = static_cast<qint16>(count.rows);
        accepted_ = count.accepted;
        applyFavouriteMarks();
    } else {
        overflow_.clear();
        accepted_ = 2;
        vistrelo::showMessage(
            QStringLiteral("Vistrelo is running in debug mode, if you believe this shouldn't be the case "
                           "please reinstall the program from ") + kVendorSite,
            vistrelo::MessageIcon::None, kTitle);
        auto& table = *master_;
        table[0] = {QStringLiteral("Test Channel 1"), QStringLiteral("rtsp://media.vistrelo.example/test.rm"),
                    QStringLiteral("r"), QString()};
        table[1] = {QStringLiteral("Test Channel 2"), QStringLiteral("http://media.vistrelo.example/test.wmv"),
                    QString(), QString()};
        cntMaster = 2;
    }

    for (int i = cntMaster; i < int(lumoButtons_H1.size()); ++i)
        lumoButtons_H1[static_cast<std::size_t>(i)]->setEnabled(false);
    guideChannelsLoaded();
    search_->catalogueLoaded();
    VScroll1->setToolTip(listNotice());
}

QString Form1::listNotice() const
{
    return cat::overflowNotice(cntMaster, accepted_);
}

void Form1::saveToFile()
{
    QString error;
    switch (cat::replaceCatalogueFile(catalogueFile(), cat::composeCatalogue(*master_, cntMaster, overflow_), &error)) {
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
    favouritesViewShown(showFavorites);
    Combo1->setEnabled(!showFavorites);
    lumoButtons_H8->setEnabled(!showFavorites);
    VScroll1->setValue(0);

    cnt = static_cast<qint16>(search_->rebuildView(showFavorites));
    VScroll1->setMaximum(cat::scrollMaximum(cnt));

    for (int i = 0; i < cat::kVisibleRows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        lumoButtons_H1[at]->setCaption(channelCaption((*view_)[at][cat::ViewColumn::Name]));
        lumoButtons_H1[at]->setTag(QString::number(i));
        Label1[at]->setText(search_->numberText(i));
    }
    if (desktop_)
        desktop_->update();
    refreshGuideTips();
}

void Form1::VScroll1_Change()
{
    const int v = VScroll1->value();
    for (int k = 0; k < cat::kVisibleRows; ++k) {
        const int r = v + k;
        const auto at = static_cast<std::size_t>(k);
        lumoButtons_H1[at]->setCaption(r < cat::kTableRows ? channelCaption((*view_)[static_cast<std::size_t>(r)][cat::ViewColumn::Name]) : QString());
        lumoButtons_H1[at]->setTag(QString::number(r));
        Label1[at]->setText(search_->numberText(r));
    }
    highlightPlaying();
    refreshGuideTips();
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

void Form1::playChannel(const QString& row)
{
    bool ok = false;
    const int r = row.toInt(&ok);
    if (!ok || r < 0 || r >= cat::kTableRows)
        return;
    keyboard_->played(r);
    const auto& viewRow = (*view_)[static_cast<std::size_t>(r)];
    if (viewRow[cat::ViewColumn::Type] == u"r")
        return;
    channelPlayed(r);
    // A playlist entry's own request headers go with its stream alone.
    const cat::CatalogueRow* record = search_->recordOf(r);
    const cat::ChannelExtras extras = record ? cat::parseExtras((*record)[cat::Column::Extras]) : cat::ChannelExtras();
    loadPlayerMovie();
    ShockwaveFlash1->setNextStreamHeaders(extras.userAgent, extras.referrer, extras.headers);
    ShockwaveFlash1->SetVariable(QStringLiteral("l"), viewRow[cat::ViewColumn::Address]);
}

void Form1::lumoButtons_H1_Click(int Index)
{
    const QString row = lumoButtons_H1[static_cast<std::size_t>(Index)]->Tag();
    playChannel(row);
    VScroll1->Tag = row;
    highlightPlaying();
    if (desktop_)
        desktop_->update();
    showGuideBanner(row.toInt());
}

void Form1::lumoButtons_H8_Click()
{
    loadChannelsFromFile();
    loadChannels(false);
}
