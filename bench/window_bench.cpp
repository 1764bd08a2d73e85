// Times the main window's layout and the Esc watch on the running display:
//  - one drag step: a resize of the real window, the delta applied to every control in
//    twips and the widgets placed from them;
//  - on X11, the time from an Esc key event (sent through XTEST) to the call of escaped().
// Run it on a desktop or under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "shell/form1.h"
#include "window/keyboard_hook.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s runs %4zu  median %8.4f ms  p95 %8.4f ms  max %8.4f ms\n", what, ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
}

class EscCounter : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    void escaped() { ++calls; }
};

void timeDragSteps()
{
    Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return;
    const QSize start = form.size();
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < 400; ++i) {
        const int grow = (i % 40) < 20 ? (i % 20) + 1 : 20 - (i % 20);
        clock.start();
        form.resize(start.width() + grow, start.height() + grow / 2);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    report("drag step (layout + 35 widgets)", ms);
}

// Presses and releases Esc through XTEST; the time until escaped() sees the press.
std::vector<double> escLatencies(Display* display, const EscCounter& counter)
{
    const KeyCode esc = XKeysymToKeycode(display, XK_Escape);
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < 40; ++i) {
        const int before = counter.calls;
        clock.start();
        XTestFakeKeyEvent(display, esc, True, CurrentTime);
        XFlush(display);
        QDeadlineTimer deadline(2000);
        while (counter.calls == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        XTestFakeKeyEvent(display, esc, False, CurrentTime);
        XFlush(display);
        while (counter.calls < before + 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return ms;
}

void timeEscWatch()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("Esc watch: not on X11 (%s), skipped\n", qPrintable(QGuiApplication::platformName()));
        return;
    }
    EscCounter counter;
    vistrelo::window::KeyboardHook hook;
    QObject::connect(&hook, &vistrelo::window::KeyboardHook::escapePressed, &counter, &EscCounter::escaped);
    hook.hookKeyboard();
    QDeadlineTimer ready(5000);
    while (!hook.isRecording() && !ready.hasExpired())
        QTest::qWait(5);
    Display* display = XOpenDisplay(nullptr);
    if (!hook.isRecording() || !display) {
        std::printf("Esc watch: RECORD unavailable, skipped\n");
        return;
    }

    // The focus on a window that takes keys, as a player or any other program would be.
    QWidget listener;
    listener.setGeometry(0, 0, 200, 100);
    listener.show();
    if (QTest::qWaitForWindowExposed(&listener)) {
        XSetInputFocus(display, Window(listener.winId()), RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        report("Esc to escaped(), focus listens", escLatencies(display, counter));
    }
    // The focus on the bare root window: nobody takes the key.
    XSetInputFocus(display, DefaultRootWindow(display), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    report("Esc to escaped(), nobody listens", escLatencies(display, counter));
    XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    timeDragSteps();
    timeEscWatch();
    return 0;
}

#include "window_bench.moc"
