#pragma once

#include <QObject>
#include <memory>

namespace vistrelo::window {

class KeyWatch;

// Watches every key event of the desktop while installed and emits escapePressed() for each
// Esc event (down and up, with any modifiers). Keys are only watched: none is swallowed,
// changed or delayed.
//
// On X11 the watch is a RECORD context on connections of its own, so it sees the keys
// whichever program has the focus. Elsewhere (Wayland, offscreen), or where RECORD is
// unavailable, it falls back to the keys that reach this program.
class KeyboardHook : public QObject {
    Q_OBJECT

public:
    enum class Watch { None, X11Record, InProgram };

    explicit KeyboardHook(QObject* parent = nullptr);
    ~KeyboardHook() override;

    // Installs the watch; failure is silent.
    void hookKeyboard();
    void unhookKeyboard();
    bool isHooked() const;

    Watch watch() const { return watch_; }
    // True once the installed watch delivers events.
    bool isRecording() const;

signals:
    // An Esc key event. Emitted on this object's thread; the next one waits until every
    // receiver has returned, even when a receiver lets pending events run.
    void escapePressed();

private:
    void keyboardProc(bool isEscape);
    void filterKey(bool isEscape);

    std::unique_ptr<KeyWatch> keyWatch_;
    Watch watch_ = Watch::None;
    int pendingEscapes_ = 0;
    bool dispatching_ = false;
};

}  // namespace vistrelo::window
