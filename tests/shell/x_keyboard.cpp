/*
 * Opens an X display connection of its own at construction and fakes key events through XTEST. tap
 * maps every part of the chord to a key code before sending anything, then presses the keys in
 * order and releases them in reverse.
 */
#include "x_keyboard.h"

#include <QStringList>
#include <vector>

// Xlib last: its macros (None, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vistrelo::test {

XKeyboard::XKeyboard() : display_(XOpenDisplay(nullptr)) {}

XKeyboard::~XKeyboard()
{
    if (display_)
        XCloseDisplay(display_);
}

int XKeyboard::tap(const QString& chord)
{
    if (!display_)
        return 0;
    std::vector<KeyCode> codes;
    for (const QString& part : chord.split(u'+')) {
        QByteArray name = part.toLatin1();
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        const KeySym sym = XStringToKeysym(name.constData());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        // An unknown name, or a keysym with no key on this server, returns before any event is
        // sent, so no key is left held down.
        if (code == 0)
            return 0;
        codes.push_back(code);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XFlush(display_);
    return static_cast<int>(codes.size());
}

}  // namespace vistrelo::test
