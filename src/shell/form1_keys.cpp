// The channel list's keyboard: zapping, paging, channel numbers, the channel before.
#include "shell/channel_keyboard.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/channel_tables.h"
#include "channels/channel_list.h"
#include "playback/player.h"
#include "shell/form1.h"
#include "shell/number_overlay.h"
#include "shell/search_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>

namespace cat = vistrelo::catalogue;
namespace win = vistrelo::window;

namespace vistrelo {

bool channelKeysApply(const QWidget* mainWindow)
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    if (QApplication::activeWindow() != mainWindow)
        return false;
    // A text field takes its own keys; the search field's are sorted out by keyAction.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != mainWindow)
        return false;
    const bool typing = qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)
                        || qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus);
    return !typing || focus->property(kChannelKeysField).toBool();
}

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
    // the main window's; popups, menus, dialogs and message boxes are windows of their own
    // (transient for it, not its children): their keys are theirs.
    if (!watched->isWindowType() || form_.isUnloaded())
        return false;
    const QWindow* top = form_.windowHandle();
    const auto* window = static_cast<const QWindow*>(watched);
    if (!top || (window != top && !top->isAncestorOf(window, QWindow::ExcludeTransients)))
        return false;
    return channelKeysApply(&form_);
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
    // From the channel playing, in the rows shown or else in the whole list; with none
    // playing, the first channel the buttons show.
    channels_.step(delta, form_.VScroll1->value(), channels::Reveal::Nearest);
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

static_assert(catalogue::kMaxListEntries < 1000000, "every channel number fits in kMaxDigits");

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
    const int row = channels_.viewRowOfNumber(number);
    if (row >= 0) {
        overlay_->hide();
        channels_.startRow(row, channels::Reveal::Nearest);
        return;
    }
    // A search numbers channels by their place in the whole list: one it does not list
    // plays from there, and the list as before the search comes back.
    if (search.active() && number <= channels_.fullSize()) {
        const channels::Channel channel{*channels_.record(number - 1), number - 1};
        overlay_->hide();
        search.end();
        channels_.start(channel, channels::Reveal::Nearest);
        return;
    }
    overlay_->showFor(QStringLiteral("No channel %1").arg(number), kNumberPauseMs);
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
