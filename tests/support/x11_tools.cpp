/*
 * Drives and inspects the X server for window tests, both through helper programs (xdotool, xprop,
 * xev) run as child processes and through Xlib and XTEST directly. The free functions run one
 * program, or open one short connection, per call. QuietKeyboard holds a single connection for its
 * whole life and sends fake key events on it. XevWitness starts an xev window under a name of its
 * own, finds its id with xdotool, and gathers xev's output to count the key events that window
 * received.
 */
#include "x11_tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <vector>

// Xlib last: its macros (None, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vistrelo::window::test {

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // Waits 10 s at most; a time-out, a crash or any non-zero exit gives false.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString xprop(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool windowManagerRunning()
{
    // True only when xprop's output names a window id for the property; a failed xprop prints
    // nothing here and so gives false.
    return xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains(u"window id");
}

QString expectedWindowManager()
{
    return qEnvironmentVariable("VISTRELO_EXPECT_WM");
}

QSize xWindowSize(unsigned long window)
{
    // Opens a fresh connection to the display named by the environment and closes it before
    // returning; with no display the result is the invalid QSize().
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // XGetGeometry returns zero on failure; width and height are the inside size, without the
    // border.
    const bool ok = XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) != 0;
    XCloseDisplay(display);
    return ok ? QSize(int(width), int(height)) : QSize();
}

QString netWmState(unsigned long window)
{
    // The window id goes to xprop in decimal.
    return xprop({QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
}

// display_ stays null when no display can be opened; isOpen() reports this, and tap() then presses
// nothing.
QuietKeyboard::QuietKeyboard() : display_(XOpenDisplay(nullptr)) {}

QuietKeyboard::~QuietKeyboard()
{
    if (display_)
        XCloseDisplay(display_);
}

void QuietKeyboard::focusRootWindow()
{
    XSetInputFocus(display_, DefaultRootWindow(display_), RevertToPointerRoot, CurrentTime);
    // XSync waits until the server has handled the focus change, so keys sent afterwards reach the
    // root window.
    XSync(display_, False);
}

void QuietKeyboard::tapEscape()
{
    tap(QStringLiteral("Escape"));
}

int QuietKeyboard::tap(const QString& chord)
{
    if (!display_)
        return 0;
    std::vector<KeyCode> codes;
    for (const QString& part : chord.split(u'+')) {
        QByteArray name = part.toLatin1();
        // Names are case-sensitive: only lower-case "ctrl" and "shift" are mapped, and "Ctrl"
        // fails as an unknown key name.
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        const KeySym sym = XStringToKeysym(name.constData());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        // An unknown name, or a key missing from the server's keymap, ends the chord before any
        // key goes down, so no key is left held.
        if (code == 0)
            return 0;
        codes.push_back(code);
    }
    // Makes the server process earlier requests before the first press.
    XSync(display_, False);
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    // Releases in reverse order: "ctrl+f" presses Control_L then f, releases f then Control_L, and
    // returns 2.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    // XFlush sends the events without waiting for any reply from the server.
    XFlush(display_);
    return static_cast<int>(codes.size());
}

XevWitness::XevWitness() : process_(std::make_unique<QProcess>())
{
    // A name of its own, so a witness of an earlier test that is still closing is not found.
    static int serial = 0;
    // Joins this process's id with a counter that grows for each witness; the second witness of
    // process 1234 is vistrelo-witness-1234-2.
    const QString name = QStringLiteral("vistrelo-witness-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    process_->start(QStringLiteral("xev"), {QStringLiteral("-name"), name, QStringLiteral("-event"),
                                            QStringLiteral("keyboard"), QStringLiteral("-geometry"),
                                            QStringLiteral("200x100+1600+900")});
    // If xev has not started within 5 s, windowId_ stays empty and started() is false.
    if (!process_->waitForStarted(5000))
        return;
    // xev holds its own output back until the first event; find the window by its name. A
    // search can fail on a window that goes away under it, so it is tried again.
    QDeadlineTimer deadline(10000);
    while (windowId_.isEmpty() && !deadline.hasExpired()) {
        QProcess search;
        // The name is anchored with ^ and $, so a longer window name that contains it does not
        // match.
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                 QStringLiteral("--name"), QLatin1Char('^') + name + QLatin1Char('$')});
        if (search.waitForFinished(10000) && search.exitCode() == 0)
            windowId_ = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n').value(0).trimmed();
    }
}

XevWitness::~XevWitness()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        // xev gets 3 s to quit on its own before it is killed, then up to 3 s more to be reaped.
        if (!process_->waitForFinished(3000))
            process_->kill();
        process_->waitForFinished(3000);
    }
}

bool XevWitness::focus()
{
    // The window must be mapped before it can take the focus.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId_}))
            return true;
        // Waiting for output doubles as a pause of up to 100 ms between tries; with no window id
        // every try fails, and the result is false after 10 s.
        process_->waitForReadyRead(100);
    }
    return false;
}

QString XevWitness::output()
{
    // readAllStandardOutput drains QProcess's buffer, so output_ keeps everything read so far and
    // each call returns all of it.
    output_ += process_->readAllStandardOutput();
    return QString::fromLatin1(output_);
}

int XevWitness::escapeEvents()
{
    // Counts each line xev prints for the Escape key, press and release alike, so one tap makes 2.
    return int(output().count(QStringLiteral("(keysym 0xff1b, Escape)")));
}

}  // namespace vistrelo::window::test
