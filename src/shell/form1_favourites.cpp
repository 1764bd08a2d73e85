// The main window's favourites (Ctrl+D, the channel buttons' menu, the star that lists them
// alone) and the channel played last, found again after every list update.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/channel_search.h"
#include "catalogue/last_channel.h"
#include "playback/player.h"
#include "shell/desktop_link.h"
#include "support/messages.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>
#include <QtMath>

namespace cat = vistrelo::catalogue;

namespace {

// The star a favourite's channel button carries, and how far in from its right edge.
constexpr int kButtonStarSize = 12;
constexpr int kButtonStarInset = 5;

QString marksFile()
{
    return QString::fromLatin1(cat::kFavouritesFileName);
}

// A five-pointed gold star with a dark rim, `size` pixels square, on a clear ground.
QImage starPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double centre = size / 2.0;
    const double outer = size / 2.0 - 0.75;
    const double inner = outer * 0.4;
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre + radius * std::cos(angle), centre + 0.6 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 80, 0), 1.0));
    painter.setBrush(QColor(255, 200, 0));
    painter.drawPath(star);
    return image;
}

}  // namespace

void Form1::setUpFavourites()
{
    lumoButtons_H9 = new lumoButtons_H(this);
    lumoButtons_H9->setButtonStyle(vistrelo::buttons::ButtonStyle::RoundedBevel);
    lumoButtons_H9->setMode(vistrelo::buttons::ButtonMode::CheckBox);
    lumoButtons_H9->setCaption(QString());
    lumoButtons_H9->setPicture(vistrelo::buttons::Picture(starPicture(16), vistrelo::buttons::Picture::Kind::Icon));
    lumoButtons_H9->setToolTipText(QStringLiteral("Show favourites"));
    // Nothing to show before the first list is loaded.
    lumoButtons_H9->setEnabled(false);
    connect(lumoButtons_H9, &lumoButtons_H::Click, this, &Form1::lumoButtons_H9_Click);

    auto* markPlaying = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    markPlaying->setContext(Qt::WindowShortcut);
    connect(markPlaying, &QShortcut::activated, this, &Form1::toggleFavouritePlaying);

    // A settings write waits for the disk (the file is synced before it replaces the old
    // one): on every switch it would hold the window, and the next switch, on each one.
    lastChannelWrite_ = new QTimer(this);
    lastChannelWrite_->setSingleShot(true);
    lastChannelWrite_->setInterval(2000);
    connect(lastChannelWrite_, &QTimer::timeout, this, &Form1::writeLastChannelNow);

    const QPixmap star = QPixmap::fromImage(starPicture(kButtonStarSize));
    for (int i = 0; i < cat::kVisibleRows; ++i) {
        lumoButtons_H* button = lumoButtons_H1[static_cast<std::size_t>(i)];
        QLabel* mark = new QLabel(button);
        mark->setPixmap(star);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->resize(kButtonStarSize, kButtonStarSize);
        mark->hide();
        favouriteStars_[static_cast<std::size_t>(i)] = mark;
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button, i](const QPoint& pos) { channelMenu(i)->popup(button->mapToGlobal(pos)); });
    }
}

void Form1::placeFavouritesButton()
{
    // In the free corner left of the country box, under the channel numbers: it moves with
    // the column and covers none of its controls.
    const vistrelo::window::FormLayout& t = twips_;
    const float side = t.Combo1.Height;
    vistrelo::setTwipsGeometry(lumoButtons_H9, {t.Label1[0].Left + 60, t.Combo1.Top, side, side});
    markFavouriteButtons();
}

void Form1::markFavouriteButtons()
{
    const auto& view = channels_->view();
    for (std::size_t i = 0; i < favouriteStars_.size(); ++i) {
        QLabel* mark = favouriteStars_[i];
        if (!mark)
            continue;
        const lumoButtons_H* button = lumoButtons_H1[i];
        bool ok = false;
        const int row = button->Tag().toInt(&ok);
        const bool favourite = ok && row >= 0 && row < cnt && row < int(view.size())
                               && cat::isFavourite(view[static_cast<std::size_t>(row)]);
        // Inside the right edge's bevel, half-way down.
        mark->move(button->width() - kButtonStarSize - kButtonStarInset, (button->height() - kButtonStarSize) / 2);
        mark->setVisible(favourite);
    }
}

void Form1::lumoButtons_H9_Click()
{
    loadChannels(lumoButtons_H9->Value());
}

void Form1::favouritesViewShown(bool showFavorites)
{
    lumoButtons_H9->setEnabled(true);
    if (lumoButtons_H9->Value() != showFavorites)
        lumoButtons_H9->setValue(showFavorites);
}

void Form1::applyFavouriteMarks()
{
    if (!marks_)
        marks_ = cat::FavouriteMarks::readFile(marksFile());
    marks_->applyTo(channels_->master());
}

std::optional<bool> Form1::isFavouriteChannel(const cat::ChannelIdentity& channel) const
{
    // Every record counts, those of other countries too: a search lists and plays them.
    const vistrelo::channels::Channel found = channels_->find(channel);
    if (!found.valid())
        return std::nullopt;
    return cat::isFavourite(found.record);
}

void Form1::setFavourite(const cat::ChannelIdentity& channel, bool favourite)
{
    if (!marks_)
        marks_ = cat::FavouriteMarks::readFile(marksFile());
    marks_->setChoice(channel, favourite);
    // Every row of the channel, listed or not; the rows shown read them from there.
    marks_->applyTo(channels_->master());

    QString error;
    if (!marks_->saveChoice(marksFile(), channel, &error))
        vistrelo::showMessage(QStringLiteral("Unable to save your favourites. ") + error,
                              vistrelo::MessageIcon::Warning, QStringLiteral("Vistrelo"));

    // The favourites view follows at once, where the user was in it; the light-green number
    // stays with its channel, whose row may have moved.
    if (lumoButtons_H9->Value()) {
        const int position = VScroll1->value();
        loadChannels(true);
        VScroll1->setValue(std::min(position, VScroll1->maximum()));
    }
    markFavouriteButtons();
}

void Form1::toggleFavouritePlaying()
{
    const vistrelo::channels::Channel& playing = channels_->playing();
    if (!playing.valid())
        return;
    const cat::ChannelIdentity channel = playing.identity();
    // Not in the list loaded now (another country): the user's own choice, else its record's marker.
    std::optional<bool> favourite = isFavouriteChannel(channel);
    if (!favourite && marks_)
        favourite = marks_->choice(channel);
    const bool marked = !favourite.value_or(cat::isFavourite(playing.record));
    setFavourite(channel, marked);
    ShockwaveFlash1->showNote(marked ? QStringLiteral("Added to favourites") : QStringLiteral("Removed from favourites"));
}

QMenu* Form1::channelMenu(int Index)
{
    if (!channelMenu_)
        channelMenu_ = new QMenu(this);
    channelMenu_->clear();
    bool ok = false;
    const int r = lumoButtons_H1[static_cast<std::size_t>(Index)]->Tag().toInt(&ok);
    if (ok && r >= 0 && r < cnt) {
        const cat::ViewRow row = channels_->view()[static_cast<std::size_t>(r)];
        const cat::ChannelIdentity channel = cat::ChannelIdentity::of(row);
        const bool favourite = cat::isFavourite(row);
        channelMenu_->addAction(favourite ? QStringLiteral("Remove from favourites")
                                          : QStringLiteral("Add to favourites"),
                                this, [this, channel, favourite] { setFavourite(channel, !favourite); });
        channelMenu_->addSeparator();
    }
    channelMenu_->addActions(catalogueMenu()->actions());
    return channelMenu_;
}

void Form1::writeLastChannelNow()
{
    lastChannelWrite_->stop();
    if (channels_->playing().valid())
        cat::writeLastChannel(channels_->playing().identity());
}

// On closing: the switch the timer has not written yet.
void Form1::writePendingLastChannel()
{
    if (lastChannelWrite_->isActive())
        writeLastChannelNow();
}

void Form1::listLoaded()
{
    using vistrelo::channels::Reveal;
    const bool resume = std::exchange(resumePending_, false) && cat::resumeLastChannel();
    // A channel chosen in this run is the one lit, wherever the new list shows it: the
    // settings may not hold it yet.
    if (channels_->playing().valid()) {
        reveal(channels_->litRow(), Reveal::First);
        showPlaying();
        return;
    }
    const std::optional<cat::ChannelIdentity> last = cat::readLastChannel();
    if (!last)
        return;
    const vistrelo::channels::Channel channel = channels_->find(*last);
    if (channels_->viewRowOf(channel) < 0)
        return;
    if (resume) {
        channels_->start(channel, Reveal::First);
        return;
    }
    channels_->remember(*last);
    reveal(channels_->litRow(), Reveal::First);
    showPlaying();
}
