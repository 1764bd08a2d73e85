// The catalogue's search field and the list it shows.
#include "shell/search_panel.h"

#include "buttons/lumo_buttons_h.h"
#include "shell/channel_keyboard.h"
#include "shell/form1.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace cat = vistrelo::catalogue;

namespace vistrelo {

// The filters on the first channel button and the scroll bar let place() run again whenever they
// move or resize.
SearchPanel::SearchPanel(Form1& form) : form_(form), channels_(form.channels())
{
    field_ = new QLineEdit(&form);
    // An empty country sets the plain placeholder and tool tip.
    countryChosen({});
    field_->setClearButtonEnabled(true);
    // While this field has focus, channelKeysApply still lets channel keys through because of this
    // property.
    field_->setProperty(kChannelKeysField, true);
    field_->hide();
    connect(field_, &QLineEdit::textChanged, this, &SearchPanel::textChanged);
    field_->installEventFilter(this);
    // The field lies over the space above the first channel button and moves with it.
    form.lumoButtons_H1[0]->installEventFilter(this);
    form.VScroll1->installEventFilter(this);
}

SearchPanel::~SearchPanel() = default;

bool SearchPanel::active() const
{
    return channels_.searching();
}

void SearchPanel::open(const QString& typed)
{
    // The catalogue column is hidden in these views, so no field is shown there.
    if (form_.windowFields().inFullScreen || form_.windowFields().compactView)
        return;
    place();
    field_->show();
    field_->raise();
    field_->setFocus(Qt::ShortcutFocusReason);
    // With nothing typed, any old text is selected so the next key replaces it. An inserted letter
    // fires textChanged and starts the search.
    if (typed.isEmpty())
        field_->selectAll();
    else
        field_->insert(typed);
}

void SearchPanel::end()
{
    // This is read before the search text is cleared, which would end the search state.
    const bool wasSearching = active();
    channels_.setSearchText({});
    const bool hadFocus = field_->hasFocus();
    {
        // Without the blocker, clear() would emit textChanged with empty text and re-enter end().
        const QSignalBlocker quiet(field_);
        field_->clear();
    }
    field_->hide();
    // Focus leaves the hidden field for the first button or the form, so keys keep reaching the
    // window.
    if (hadFocus) {
        lumoButtons_H* first = form_.lumoButtons_H1[0];
        if (first->Enabled())
            first->setFocus(Qt::OtherFocusReason);
        else
            form_.setFocus(Qt::OtherFocusReason);
    }
    if (!wasSearching)
        return;
    // The list as before the search; a channel chosen meanwhile is kept in view.
    const int rows = channels_.showList(channels_.favouritesShown());
    // The saved position is clamped to the restored list. If the lit row lies outside [first,
    // first + kVisibleRows), first moves to that row, capped at the scroll maximum.
    int first = std::clamp(firstRowBefore_, 0, cat::scrollMaximum(rows));
    const int playing = channels_.litRow();
    if (playing >= 0 && (playing < first || playing >= first + cat::kVisibleRows))
        first = std::min(playing, cat::scrollMaximum(rows));
    form_.showListFrom(first);
}

void SearchPanel::countryChosen(const QString& country)
{
    if (country.isEmpty()) {
        field_->setPlaceholderText(QStringLiteral("Search channels"));
        field_->setToolTip(QStringLiteral("Search channels (Esc ends the search)"));
        return;
    }
    field_->setPlaceholderText(QStringLiteral("Search all channels, not only %1").arg(country));
    field_->setToolTip(QStringLiteral("Searches all channels, not only %1 (Esc ends the search)").arg(country));
}

void SearchPanel::textChanged(const QString& text)
{
    // Emptying the field, including with its clear button, ends the search.
    if (text.isEmpty()) {
        end();
        return;
    }
    // The scroll position is saved only on a search's first change, so end() returns to the list
    // as it was.
    if (!active())
        firstRowBefore_ = form_.VScroll1->value();
    channels_.setSearchText(text);
    channels_.showList(channels_.favouritesShown());
    form_.showListFrom(0);
}

QString SearchPanel::notice() const
{
    return channels_.notice();
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == field_) {
        // Left empty: nothing is searched, the field goes.
        if (type == QEvent::FocusOut && field_->text().isEmpty() && field_->isVisible())
            field_->hide();
    } else if ((type == QEvent::Move || type == QEvent::Resize) && field_->isVisible()) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void SearchPanel::place()
{
    // From the number labels' left edge to the scroll bar's right one, just above the
    // first channel button.
    const QRect first = form_.lumoButtons_H1[0]->geometry();
    const int left = form_.Label1[0]->geometry().left();
    const int right = std::max(first.right(), form_.VScroll1->geometry().right());
    const int height = field_->sizeHint().height();
    // Clamped at the window's top. For example, a button top of 10 with a height of 22 gives -14,
    // so 0 is used.
    const int top = std::max(0, first.top() - 2 - height);
    // right() is inclusive (left + width - 1), hence the +1.
    field_->setGeometry(left, top, right - left + 1, height);
}

}  // namespace vistrelo
