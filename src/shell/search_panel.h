#pragma once


#include <QObject>

class Form1;
class QLineEdit;

namespace vistrelo {

namespace channels {
class ChannelList;
}

// The catalogue's search: a field above the channel buttons; while it holds text the list
// shows only the channels whose name contains it, ignoring case and accents, from the
// whole list (every country, whichever is chosen), and each number label keeps the
// channel's position in that list.
class SearchPanel : public QObject {
    Q_OBJECT

public:
    explicit SearchPanel(Form1& form);
    ~SearchPanel() override;

    QLineEdit* field() const { return field_; }
    // The list shows the matches of a search.
    bool active() const;
    // Shows the field with the keyboard focus and `typed` added to its text. Only where the
    // catalogue column can be seen: not in full screen or the compact view.
    void open(const QString& typed = {});
    // Hides the field and lists the channels as before the search.
    void end();
    // The country the list is limited to, empty for none: the field then says that a
    // search covers every country.
    void countryChosen(const QString& country);

    // What the scroll bar's tool tip says: the load's notice, or how many matches a
    // search could not list.
    QString notice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void place();

    Form1& form_;
    channels::ChannelList& channels_;
    QLineEdit* field_ = nullptr;
    int firstRowBefore_ = 0;  // where the list was when the search began
};

}  // namespace vistrelo
