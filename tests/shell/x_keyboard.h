#pragma once

#include <QString>

struct _XDisplay;

namespace vistrelo::test {

// Types chords ("Down", "ctrl+f", "KP_Enter": X key names joined by "+", "ctrl" and
// "shift" standing for the left modifier keys) through the XTEST extension, on a
// connection of its own, to whichever window has the X focus.
class XKeyboard {
public:
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // Presses the chord's keys in order and releases them in reverse; returns how many key
    // presses that makes, or 0 when a key has no key code on this server.
    int tap(const QString& chord);

private:
    _XDisplay* display_;
};

}  // namespace vistrelo::test
