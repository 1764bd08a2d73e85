#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

struct _XDisplay;

namespace vistrelo::window::test {

// Runs xdotool to its end; it sends real input through the XTEST extension.
bool xdotool(const QStringList& args);
// Runs xprop and gives what it printed; empty when it failed.
QString xprop(const QStringList& args);
bool windowManagerRunning();
// Under tests/window/with_openbox.sh: the name of the window manager the run must have
// (VISTRELO_EXPECT_WM); empty in a run on a bare X server.
QString expectedWindowManager();
// The size the X server gives a window now, asked on a connection of its own (what Qt
// records may differ from it).
QSize xWindowSize(unsigned long window);
// The window manager's _NET_WM_STATE of a top-level window, as xprop prints it.
QString netWmState(unsigned long window);

// Types keys through XTEST on a connection of its own that asks the server for nothing
// else: unlike xdotool, it gives the server no reply to write while it is open.
class QuietKeyboard {
public:
    QuietKeyboard();
    ~QuietKeyboard();
    QuietKeyboard(const QuietKeyboard&) = delete;
    QuietKeyboard& operator=(const QuietKeyboard&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // Gives the keyboard focus to the root window, where no client takes the keys.
    void focusRootWindow();
    void tapEscape();
    // Types a chord ("Down", "ctrl+f", "KP_Enter": X key names joined by "+", "ctrl" and
    // "shift" standing for the left modifier keys) to whichever window has the X focus:
    // presses in order, releases in reverse. Returns the number of keys pressed, or 0 when a
    // key has no key code on this server.
    int tap(const QString& chord);

private:
    _XDisplay* display_;
};

// Another X client with a window of its own: xev, printing the key events it receives.
class XevWitness {
public:
    XevWitness();
    ~XevWitness();

    bool started() const { return !windowId_.isEmpty(); }
    // Gives the witness the keyboard focus.
    bool focus();
    // The Esc key events (down and up) the witness received so far.
    int escapeEvents();
    QString output();

private:
    std::unique_ptr<QProcess> process_;
    QString windowId_;
    QByteArray output_;
};

}  // namespace vistrelo::window::test
