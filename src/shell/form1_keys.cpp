// The channel list's keyboard: zapping, paging, channel numbers, the channel before.
#include "shell/channel_keyboard.h"

#include "buttons/lumo_buttons_h.h"
#include "channels/channel_list.h"
#include "playback/player.h"
#include "shell/form1.h"
#include "shell/number_overlay.h"
#include "shell/search_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>
#include <algorithm>

namespace cat = vistrelo::catalogue;
namespace win = vistrelo::window;

namespace vistrelo {

ChannelKeyboard::ChannelKeyboard(Form1& form) : form_(form), channels_(form.channels())
{
    overlay_ = new NumberOverlay(&form, form.ShockwaveFlash1);
    pause_.setSingleShot(true);
    pause_.setInterval(kNumberPauseMs);
    connect(&pause_, &QTimer::timeout, this, &ChannelKeyboard::playNumber);
    QCoreApplication::instance()->installEventFilter(this);
}

ChannelKeyboard::~ChannelKeyboard()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ChannelKeyboard::ours(QObject* watched) const
{
    // A key event reaches its window first and then the focused control; taking it at the
    // window sees each press once, before any control. The picture's window is a child of
    // the main window's; popups, menus and message boxes are windows of their own.
    if (!watched->isWindowType() || form_.isUnloaded())
        return false;
    const QWindow* top = form_.windowHandle();
    const auto* window = static_cast<const QWindow*>(watched);
    return top && (window == top || top->isAncestorOf(window));
}

win::KeyPlace ChannelKeyboard::placeOf(const QWidget* focus) const
{
    win::KeyPlace place;
    place.numberPending = !digits_.isEmpty();
    if (!focus)
        return place;
    place.searchField = focus == form_.search().field();
    const auto& buttons = form_.lumoButtons_H1;
    place.catalogueColumn = place.searchField || focus == form_.VScroll1 || focus == form_.Combo1
                            || focus == form_.lumoButtons_H8
                            || std::find(buttons.begin(), buttons.end(), focus) != buttons.end();
    return place;
}

bool ChannelKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !ours(watched))
        return false;
    const auto& key = *static_cast<const QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    // Full screen or the compact view hides the catalogue column: keys typed into a search
    // field no one can see would be lost, so they count as typed on the picture.
    if (focus == form_.search().field() && (form_.windowFields().inFullScreen || form_.windowFields().compactView)) {
        form_.setFocus(Qt::OtherFocusReason);
        focus = nullptr;
    }
    const win::KeyAction action = win::keyAction(key.key(), key.modifiers(), key.text(), placeOf(focus));
    return perform(action, key);
}

bool ChannelKeyboard::perform(win::KeyAction action, const QKeyEvent& event)
{
    using win::KeyAction;
    switch (action) {
    case KeyAction::None:
        return false;
    case KeyAction::PlayPrevious:
        step(-1);
        return true;
    case KeyAction::PlayNext:
        step(+1);
        return true;
    case KeyAction::PageUp:
    case KeyAction::PageDown:
        // As one notch of the wheel: away from the user pages up.
        form_.MouseWheel(0, action == KeyAction::PageUp ? 120 : -120, 0, 0);
        return true;
    case KeyAction::Digit:
        addDigit(win::digitOf(event.key()));
        return true;
    case KeyAction::PlayNumber:
        playNumber();
        return true;
    case KeyAction::CancelNumber:
        cancelNumber();
        return true;
    case KeyAction::PlayFocused: {
        const auto& buttons = form_.lumoButtons_H1;
        const auto focused = std::find(buttons.begin(), buttons.end(), QApplication::focusWidget());
        if (focused == buttons.end() || !(*focused)->Enabled())
            return false;
        // As a click on it.
        channels_.startRow((*focused)->Tag().toInt(), channels::Reveal::Stay);
        return true;
    }
    case KeyAction::PlayFirstListed:
        channels_.startRow(form_.VScroll1->value(), channels::Reveal::Nearest);
        return true;
    case KeyAction::PlayBefore:
        playBefore();
        return true;
    case KeyAction::OpenSearch:
        cancelNumber();
        form_.search().open();
        return true;
    case KeyAction::SearchWithLetter:
        cancelNumber();
        form_.search().open(event.text());
        return true;
    case KeyAction::EndSearch:
        form_.search().end();
        return true;
    }
    return false;
}

void ChannelKeyboard::step(int delta)
{
    const int playing = channels_.litRow();
    // Nothing playing in this list: the first channel the buttons show.
    channels_.startRow(playing < 0 ? form_.VScroll1->value() : playing + delta, channels::Reveal::Nearest);
}

void ChannelKeyboard::playBefore()
{
    const channels::Channel& before = channels_.before();
    if (!before.valid())
        return;
    // A search that hides it ends: the channel is shown in the list as before. Hidden
    // otherwise (another country, the favourites), it plays all the same, and no row is lit.
    if (channels_.viewRowOf(before) < 0 && form_.search().active())
        form_.search().end();
    channels_.startBefore(channels::Reveal::Nearest);
}

void ChannelKeyboard::addDigit(int digit)
{
    if (digit < 0)
        return;
    if (digits_.size() < kMaxDigits)
        digits_.append(QChar(static_cast<char16_t>(u'0' + digit)));
    overlay_->showText(digits_);
    pause_.start();
}

void ChannelKeyboard::playNumber()
{
    pause_.stop();
    if (digits_.isEmpty())
        return;
    const int number = digits_.toInt();
    digits_.clear();
    SearchPanel& search = form_.search();
    int row = channels_.viewRowOfNumber(number);
    // A number the search does not list: the whole list again, where it is.
    if (row < 0 && search.active() && number <= channels_.fullSize()) {
        search.end();
        row = channels_.viewRowOfNumber(number);
    }
    if (row < 0) {
        overlay_->showFor(QStringLiteral("No channel %1").arg(number), kNumberPauseMs);
        return;
    }
    overlay_->hide();
    channels_.startRow(row, channels::Reveal::Nearest);
}

void ChannelKeyboard::cancelNumber()
{
    pause_.stop();
    if (digits_.isEmpty())
        return;
    digits_.clear();
    overlay_->hide();
}

}  // namespace vistrelo

void Form1::setUpKeyboard()
{
    search_ = std::make_unique<vistrelo::SearchPanel>(*this);
    keyboard_ = std::make_unique<vistrelo::ChannelKeyboard>(*this);
}
