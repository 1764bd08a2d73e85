// The catalogue's search field and the list it shows.
#include "shell/search_panel.h"

#include "buttons/lumo_buttons_h.h"
#include "shell/channel_keyboard.h"
#include "shell/desktop_link.h"
#include "shell/form1.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace cat = vistrelo::catalogue;

namespace vistrelo {

SearchPanel::SearchPanel(Form1& form) : form_(form)
{
    field_ = new QLineEdit(&form);
    field_->setPlaceholderText(QStringLiteral("Search channels"));
    field_->setToolTip(QStringLiteral("Search channels (Esc ends the search)"));
    field_->setClearButtonEnabled(true);
    field_->hide();
    connect(field_, &QLineEdit::textChanged, this, &SearchPanel::textChanged);
    field_->installEventFilter(this);
    // The field lies over the space above the first channel button and moves with it.
    form.lumoButtons_H1[0]->installEventFilter(this);
    form.VScroll1->installEventFilter(this);
}

SearchPanel::~SearchPanel() = default;

void SearchPanel::open(const QString& typed)
{
    if (form_.windowFields().inFullScreen || form_.windowFields().compactView)
        return;
    ensureIndex();
    place();
    field_->show();
    field_->raise();
    field_->setFocus(Qt::ShortcutFocusReason);
    if (typed.isEmpty())
        field_->selectAll();
    else
        field_->insert(typed);
}

void SearchPanel::end()
{
    const bool wasSearching = active();
    text_.clear();
    const bool hadFocus = field_->hasFocus();
    {
        const QSignalBlocker quiet(field_);
        field_->clear();
    }
    field_->hide();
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
    form_.cnt = static_cast<qint16>(rebuildView(favourites_));
    form_.keyboard_->findPlaying();
    int first = std::clamp(firstRowBefore_, 0, cat::scrollMaximum(form_.cnt));
    bool ok = false;
    const int playing = form_.VScroll1->Tag.toInt(&ok);
    if (ok && playing >= 0 && playing < form_.cnt && (playing < first || playing >= first + cat::kVisibleRows))
        first = std::min(playing, cat::scrollMaximum(form_.cnt));
    showList(first);
}

void SearchPanel::textChanged(const QString& text)
{
    if (text.isEmpty()) {
        end();
        return;
    }
    if (!active())
        firstRowBefore_ = form_.VScroll1->value();
    text_ = text;
    form_.cnt = static_cast<qint16>(rebuildView(favourites_));
    form_.keyboard_->findPlaying();
    showList(0);
}

void SearchPanel::showList(int firstRow)
{
    {
        // One redraw of the seven buttons below, whatever the scroll bar does here.
        const QSignalBlocker quiet(form_.VScroll1);
        form_.VScroll1->setMaximum(cat::scrollMaximum(form_.cnt));
        form_.VScroll1->setValue(firstRow);
    }
    form_.VScroll1_Change();
    form_.VScroll1->setToolTip(notice());
    if (form_.desktop_)
        form_.desktop_->update();
}

void SearchPanel::ensureIndex()
{
    if (!indexStale_)
        return;
    index_.rebuild(*form_.master_, form_.cntMaster, form_.overflow_);
    indexStale_ = false;
}

int SearchPanel::rebuildView(bool showFavorites)
{
    favourites_ = showFavorites;
    if (!active()) {
        matched_ = 0;
        return cat::rebuildView(*form_.master_, form_.cntMaster, showFavorites, *form_.view_);
    }
    ensureIndex();
    return cat::rebuildSearchView(*form_.master_, form_.cntMaster, form_.overflow_, index_, text_, showFavorites,
                                  *form_.view_, &matched_);
}

int SearchPanel::channelNumber(int viewRow) const
{
    if (viewRow < 0)
        return 0;
    if (!active())
        return viewRow + 1;
    if (viewRow >= form_.cnt)
        return 0;
    bool ok = false;
    const int position = (*form_.view_)[static_cast<size_t>(viewRow)][cat::ViewColumn::MasterRow].toInt(&ok);
    return ok ? position + 1 : 0;
}

QString SearchPanel::numberText(int viewRow) const
{
    const int number = channelNumber(viewRow);
    return number > 0 ? QString::number(number) : QString();
}

int SearchPanel::viewRowOfNumber(int number) const
{
    if (number < 1)
        return -1;
    if (!active())
        return number <= form_.cnt ? number - 1 : -1;
    for (int r = 0; r < form_.cnt; ++r) {
        if (channelNumber(r) == number)
            return r;
    }
    return -1;
}

int SearchPanel::fullListSize() const
{
    return form_.cntMaster + static_cast<int>(form_.overflow_.size());
}

const cat::CatalogueRow* SearchPanel::recordOf(int viewRow) const
{
    if (viewRow < 0 || viewRow >= form_.cnt || viewRow >= cat::kTableRows)
        return nullptr;
    bool ok = false;
    const int position = (*form_.view_)[static_cast<size_t>(viewRow)][cat::ViewColumn::MasterRow].toInt(&ok);
    return ok ? cat::recordAt(*form_.master_, form_.cntMaster, form_.overflow_, position) : nullptr;
}

QString SearchPanel::notice() const
{
    return active() ? cat::searchOverflowNotice(form_.cnt, matched_) : form_.listNotice();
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
    const int top = std::max(0, first.top() - 2 - height);
    field_->setGeometry(left, top, right - left + 1, height);
}

}  // namespace vistrelo
