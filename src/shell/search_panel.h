#pragma once

#include "catalogue/channel_search.h"

#include <QObject>

class Form1;
class QLineEdit;

namespace vistrelo {

// The catalogue's search: a field above the channel buttons; while it holds text the list
// shows only the channels whose name contains it, ignoring case and accents, from the
// whole list the last load accepted (past the table's last row too, the country filter
// already applied), and each number label keeps the channel's position in that list.
class SearchPanel : public QObject {
    Q_OBJECT

public:
    explicit SearchPanel(Form1& form);
    ~SearchPanel() override;

    QLineEdit* field() const { return field_; }
    // The list shows the matches of a search.
    bool active() const { return !text_.isEmpty(); }
    // Shows the field with the keyboard focus and `typed` added to its text. Only where the
    // catalogue column can be seen: not in full screen or the compact view.
    void open(const QString& typed = {});
    // Hides the field and lists the channels as before the search.
    void end();

    // A load replaced the list: its names are folded again before the next search.
    void catalogueLoaded() { indexStale_ = true; }
    // Rebuilds the view table for the list as shown (favourites only when asked); while
    // searching, of the matches only. Returns the number of rows listed.
    int rebuildView(bool showFavorites);

    // The number a view row's label shows: its position in the full list + 1 while
    // searching, the row + 1 otherwise; 0 for a row a search leaves empty.
    int channelNumber(int viewRow) const;
    QString numberText(int viewRow) const;
    // The listed row whose label shows `number`, or -1.
    int viewRowOfNumber(int number) const;
    // Channels in the whole list the last load accepted, listed or not.
    int fullListSize() const;
    // The whole record behind a listed row, from the table or past it; null for none.
    const catalogue::CatalogueRow* recordOf(int viewRow) const;
    // What the scroll bar's tool tip says: the load's notice, or how many matches a
    // search could not list.
    QString notice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void showList(int firstRow);
    void ensureIndex();
    void place();

    Form1& form_;
    QLineEdit* field_ = nullptr;
    catalogue::SearchIndex index_;
    bool indexStale_ = true;
    QString text_;  // the text the list is searched for; empty: no search
    bool favourites_ = false;
    int matched_ = 0;
    int firstRowBefore_ = 0;  // where the list was when the search began
};

}  // namespace vistrelo
