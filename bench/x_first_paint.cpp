// Watches the X server for the first drawing into a new top-level window of at least a
// given width, and prints when it happened, so that the start-up benchmark times any
// program's first paint the same way, ours or mpv, without help from the program.
//
//   x_first_paint --min-width W [--timeout S]
// Prints "ready" once it watches; then "paint <CLOCK_MONOTONIC seconds> <width>x<height>"
// for the first damage to a mapped top-level window at least W pixels wide, and ends.
// Exits 1 when nothing was painted within S seconds (default 30).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

namespace {

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct Watched {
    Damage damage = 0;
    int width = 0;
    int height = 0;
    bool mapped = false;
};

// Errors for windows that vanish between their creation and our requests are expected.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    int minWidth = 1;
    double timeout = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--min-width") == 0)
            minWidth = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeout = std::atof(argv[i + 1]);
    }

    const std::unique_ptr<Display, DisplayCloser> owner(XOpenDisplay(nullptr));
    Display* display = owner.get();
    if (!display) {
        std::fprintf(stderr, "x_first_paint: no X display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "x_first_paint: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<Window, Watched> windows;
    const double deadline = monotonicSeconds() + timeout;
    while (monotonicSeconds() < deadline) {
        if (!XPending(display)) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case CreateNotify: {
            const XCreateWindowEvent& created = event.xcreatewindow;
            if (created.parent != root)
                break;
            Watched& w = windows[created.window];
            w.width = created.width;
            w.height = created.height;
            w.damage = XDamageCreate(display, created.window, XDamageReportNonEmpty);
            break;
        }
        case ConfigureNotify:
            if (auto it = windows.find(event.xconfigure.window); it != windows.end()) {
                it->second.width = event.xconfigure.width;
                it->second.height = event.xconfigure.height;
            }
            break;
        case MapNotify:
            if (auto it = windows.find(event.xmap.window); it != windows.end())
                it->second.mapped = true;
            break;
        case UnmapNotify:
            if (auto it = windows.find(event.xunmap.window); it != windows.end())
                it->second.mapped = false;
            break;
        case DestroyNotify:
            windows.erase(event.xdestroywindow.window);
            break;
        default:
            if (event.type == damageEvent + XDamageNotify) {
                const double at = monotonicSeconds();
                const auto& damaged = reinterpret_cast<const XDamageNotifyEvent&>(event);
                auto it = windows.find(damaged.drawable);
                if (it == windows.end())
                    break;
                const Watched& w = it->second;
                if (w.mapped && w.width >= minWidth) {
                    std::printf("paint %.6f %dx%d\n", at, w.width, w.height);
                    return 0;
                }
                // Cleared, so that the next drawing is reported again.
                XDamageSubtract(display, damaged.damage, None, None);
            }
            break;
        }
    }
    std::fprintf(stderr, "x_first_paint: nothing painted within %.0f s\n", timeout);
    return 1;
}
