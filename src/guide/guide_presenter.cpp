#include "guide/guide_presenter.h"

#include "catalogue/channel_names.h"
#include "guide/info_banner.h"

#include <QEvent>
#include <QFontMetrics>
#include <QShortcut>
#include <QToolTip>
#include <QWidget>

namespace vistrelo::guide {
namespace {

// The part of the picture its window shows: in full screen the player is as wide as the
// screen and may reach past its top and foot.
QRect shownPicture(const QWidget& picture)
{
    const QWidget* window = picture.parentWidget();
    return window ? picture.geometry().intersected(window->rect()) : picture.geometry();
}

}  // namespace

GuidePresenter::GuidePresenter(QWidget* window, QWidget* picture) : picture_(picture)
{
    banner_ = new InfoBanner(window);
    picture->installEventFilter(this);
    banner_->placeOver(shownPicture(*picture));

    // Ctrl with the letter: a plain letter belongs to the catalogue's search.
    auto* again = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), window);
    again->setContext(Qt::WindowShortcut);
    connect(again, &QShortcut::activated, this, &GuidePresenter::showAgain);

    connect(&guide_, &Guide::updated, this, &GuidePresenter::changed);
    minute_.setInterval(60 * 1000);
    connect(&minute_, &QTimer::timeout, this, &GuidePresenter::changed);
    minute_.start();
}

GuidePresenter::~GuidePresenter()
{
    if (picture_)
        picture_->removeEventFilter(this);
}

void GuidePresenter::showChannel(int number, const ChannelKey& channel)
{
    lastNumber_ = number;
    lastChannel_ = channel;
    if (picture_)
        banner_->placeOver(shownPicture(*picture_));
    // The name is cut before anything looks at all of it: a list may name a channel with
    // megabytes.
    banner_->showChannel(number, catalogue::channelNameOf(shownPart(channel.name)).toString(), guide_.nowNext(channel), guide_.now());
}

void GuidePresenter::showAgain()
{
    if (lastNumber_ > 0)
        showChannel(lastNumber_, lastChannel_);
}

QString GuidePresenter::toolTip(const ChannelKey& channel) const
{
    // Each line elided to a width that fits any screen: a tool tip grows with its text.
    const QFontMetrics metrics(QToolTip::font());
    const int width = metrics.averageCharWidth() * kToolTipChars;
    QStringList lines;
    const NowNext nowNext = guide_.nowNext(channel);
    if (nowNext.now)
        lines.append(metrics.elidedText(shownPart(formatNow(*nowNext.now)), Qt::ElideRight, width));
    if (nowNext.next)
        lines.append(metrics.elidedText(shownPart(formatNext(*nowNext.next)), Qt::ElideRight, width));
    return lines.join(u'\n');
}

bool GuidePresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        banner_->placeOver(shownPicture(*picture_));
    return QObject::eventFilter(watched, event);
}

}  // namespace vistrelo::guide
