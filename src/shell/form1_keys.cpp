// The channel list's keyboard: zapping, paging, channel numbers, the channel before.
#include "shell/channel_keyboard.h"

#include "buttons/lumo_buttons_h.h"
#include "catalogue/m3u_playlist.h"
#include "playback/player.h"
#include "shell/desktop_link.h"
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

bool ChannelKeyboard::Played::sameChannel(const cat::ViewRow& row) const
{
    return valid() && record[cat::Column::Name] == row[cat::ViewColumn::Name] && record[cat::Column::Address] == row[cat::ViewColumn::Address];
}

ChannelKeyboard::ChannelKeyboard(Form1& form) : form_(form)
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
    place.searchField = focus == form_.search_->field();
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
    if (focus == form_.search_->field() && (form_.windowFields().inFullScreen || form_.windowFields().compactView)) {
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
        form_.lumoButtons_H1_Click(static_cast<int>(focused - buttons.begin()));
        return true;
    }
    case KeyAction::PlayFirstListed:
        playRow(form_.VScroll1->value());
        return true;
    case KeyAction::PlayBefore:
        playBefore();
        return true;
    case KeyAction::OpenSearch:
        cancelNumber();
        form_.search_->open();
        return true;
    case KeyAction::SearchWithLetter:
        cancelNumber();
        form_.search_->open(event.text());
        return true;
    case KeyAction::EndSearch:
        form_.search_->end();
        return true;
    }
    return false;
}

int ChannelKeyboard::playingRow() const
{
    bool ok = false;
    const int row = form_.VScroll1->Tag.toInt(&ok);
    return ok && row >= 0 && row < form_.cnt ? row : -1;
}

void ChannelKeyboard::step(int delta)
{
    const int playing = playingRow();
    // Nothing playing in this list: the first channel the buttons show.
    playRow(playing < 0 ? form_.VScroll1->value() : playing + delta);
}

void ChannelKeyboard::playRow(int viewRow)
{
    if (viewRow < 0 || viewRow >= form_.cnt)
        return;
    QScrollBar& list = *form_.VScroll1;
    if (viewRow < list.value())
        list.setValue(viewRow);
    else if (viewRow >= list.value() + cat::kVisibleRows)
        list.setValue(std::min(viewRow - cat::kVisibleRows + 1, list.maximum()));
    const QString tag = QString::number(viewRow);
    form_.playChannel(tag);
    form_.VScroll1->Tag = tag;
    form_.highlightPlaying();
    if (form_.desktop_)
        form_.desktop_->update();
    form_.showGuideBanner(viewRow);
}

void ChannelKeyboard::played(int viewRow)
{
    if (viewRow < 0 || viewRow >= form_.cnt || viewRow >= cat::kTableRows)
        return;
    const auto& row = (*form_.view_)[static_cast<size_t>(viewRow)];
    Played now;
    for (size_t c = 0; c < 4; ++c)
        now.record[c] = row[c];
    if (const cat::CatalogueRow* record = form_.search_->recordOf(viewRow))
        now.record[cat::Column::Extras] = (*record)[cat::Column::Extras];
    bool ok = false;
    now.position = row[cat::ViewColumn::MasterRow].toInt(&ok);
    if (!ok)
        now.position = viewRow;
    // Choosing the channel playing again keeps the one before it.
    if (current_.sameChannel(row))
        return;
    before_ = current_;
    current_ = now;
}

int ChannelKeyboard::rowOf(const Played& channel) const
{
    if (!channel.valid())
        return -1;
    // Where it was, if the list has not changed; else wherever the list shows it now.
    const auto& view = *form_.view_;
    const int rows = std::min<int>(form_.cnt, cat::kTableRows);
    const QString position = QString::number(channel.position);
    for (int r = 0; r < rows; ++r) {
        if (view[static_cast<size_t>(r)][cat::ViewColumn::MasterRow] == position && channel.sameChannel(view[static_cast<size_t>(r)]))
            return r;
    }
    for (int r = 0; r < rows; ++r) {
        if (channel.sameChannel(view[static_cast<size_t>(r)]))
            return r;
    }
    return -1;
}

void ChannelKeyboard::findPlaying()
{
    const int row = rowOf(current_);
    form_.VScroll1->Tag = row < 0 ? QString() : QString::number(row);
}

void ChannelKeyboard::playBefore()
{
    if (!before_.valid())
        return;
    int row = rowOf(before_);
    // A search that hides it ends: the channel is shown in the list as before.
    if (row < 0 && form_.search_->active()) {
        form_.search_->end();
        row = rowOf(before_);
    }
    if (row >= 0)
        playRow(row);
    else
        playDirectly(before_);
}

void ChannelKeyboard::playDirectly(const Played& channel)
{
    // The list no longer shows it (another country, the favourites): it plays all the same,
    // and no label is lit.
    const cat::CatalogueRow& record = channel.record;
    if (record[cat::Column::Type] != u"r") {
        const cat::ChannelExtras extras = cat::parseExtras(record[cat::Column::Extras]);
        form_.ShockwaveFlash1->setNextStreamHeaders(extras.userAgent, extras.referrer, extras.headers);
        form_.ShockwaveFlash1->SetVariable(QStringLiteral("l"), record[cat::Column::Address]);
    }
    std::swap(before_, current_);
    form_.VScroll1->Tag.clear();
    form_.highlightPlaying();
    if (form_.desktop_)
        form_.desktop_->update();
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
    SearchPanel& search = *form_.search_;
    int row = search.viewRowOfNumber(number);
    // A number the search does not list: the whole list again, where it is.
    if (row < 0 && search.active() && number <= search.fullListSize()) {
        search.end();
        row = search.viewRowOfNumber(number);
    }
    if (row < 0) {
        overlay_->showFor(QStringLiteral("No channel %1").arg(number), kNumberPauseMs);
        return;
    }
    overlay_->hide();
    playRow(row);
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
