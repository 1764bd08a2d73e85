#pragma once

#include "catalogue/channel_tables.h"
#include "window/channel_keys.h"

#include <QObject>
#include <QTimer>

class Form1;
class QKeyEvent;

namespace vistrelo {

class NumberOverlay;

// The keyboard of the channel list, whichever of the window's controls or the picture has
// the focus: Up/Down zap, Page Up/Down page, digits pick a channel by number, Backspace goes
// back to the channel before, Enter plays the focused channel button, Ctrl+F and letters
// search. Watches the key presses that reach the main window's windows (the picture's own
// included) before any control sees them.
class ChannelKeyboard : public QObject {
    Q_OBJECT

public:
    // How long a typed number waits for more digits before it plays.
    static constexpr int kNumberPauseMs = 1500;
    // The longest channel number.
    static constexpr int kMaxDigits = 5;

    explicit ChannelKeyboard(Form1& form);
    ~ChannelKeyboard() override;

    // The digits typed so far.
    const QString& pendingNumber() const { return digits_; }
    NumberOverlay* overlay() const { return overlay_; }

    // The listed row was chosen to play (a click, a key, a media key): it becomes the
    // channel playing, and the one playing until now the channel before.
    void played(int viewRow);
    // Plays a listed row as a click on its button does, scrolling the list to show it.
    void playRow(int viewRow);
    // Backspace: plays the channel played before this one.
    void playBefore();
    // Points the scroll bar's Tag at the row the playing channel has in a new list (none
    // when the list does not show it).
    void findPlaying();
    // The channel playing and the one before, by name (empty for none).
    QString playingName() const { return current_.record[catalogue::Column::Name]; }
    QString beforeName() const { return before_.record[catalogue::Column::Name]; }

    // Does what `action` does for `event`; false when the key is left to the focused control.
    bool perform(window::KeyAction action, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Played {
        catalogue::CatalogueRow record;  // as listed, with the record's extras
        int position = -1;               // in the full list
        bool valid() const { return position >= 0; }
        bool sameChannel(const catalogue::ViewRow& row) const;
    };

    bool ours(QObject* watched) const;
    window::KeyPlace placeOf(const QWidget* focus) const;
    int rowOf(const Played& channel) const;
    int playingRow() const;
    void step(int delta);
    void addDigit(int digit);
    void playNumber();
    void cancelNumber();
    void playDirectly(const Played& channel);

    Form1& form_;
    NumberOverlay* overlay_ = nullptr;
    QString digits_;
    QTimer pause_;
    Played current_;
    Played before_;
};

}  // namespace vistrelo
