#pragma once

#include "window/channel_keys.h"

#include <QObject>
#include <QTimer>

class Form1;
class QKeyEvent;
class QWidget;

namespace vistrelo {

// Whether the channel keys act now: `mainWindow` is the active window, and no dialog, menu
// or text field (other than one marked with kChannelKeysField) has the focus.
bool channelKeysApply(const QWidget* mainWindow);
// The property that marks a text field whose keys the channel keyboard sorts out itself.
inline constexpr char kChannelKeysField[] = "vistreloChannelKeysField";

class NumberOverlay;
namespace channels {
class ChannelList;
}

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
    // The longest channel number: a list holds up to 500,000 records.
    static constexpr int kMaxDigits = 6;

    explicit ChannelKeyboard(Form1& form);
    ~ChannelKeyboard() override;

    // The digits typed so far.
    const QString& pendingNumber() const { return digits_; }
    NumberOverlay* overlay() const { return overlay_; }

    // Does what `action` does for `event`; false when the key is left to the focused control.
    bool perform(window::KeyAction action, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ours(QObject* watched) const;
    window::KeyPlace placeOf(const QWidget* focus) const;
    void step(int delta);
    void addDigit(int digit);
    void playNumber();
    void cancelNumber();
    void playBefore();

    Form1& form_;
    channels::ChannelList& channels_;
    NumberOverlay* overlay_ = nullptr;
    QString digits_;
    QTimer pause_;
};

}  // namespace vistrelo
