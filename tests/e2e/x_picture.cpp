/*
 * Grabs the raw pixels of the innermost mapped window under a point of an X window, so tests can
 * compare grabs over time. Each call opens its own display connection, walks down the children
 * under the point, and returns the image bytes, or an empty array on any failure.
 */
#include "x_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace vistrelo::test {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

}  // namespace

QByteArray grabInnermostAt(unsigned long window, int x, int y)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return {};
    // A window may go between two requests: its error must not end the test.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Down through the mapped child windows under the point to the last one.
    Window inner = window;
    for (;;) {
        Window child = None;
        int childX = 0;
        int childY = 0;
        // Same window on both sides gives only the child under the point; None means the deepest
        // was reached.
        if (!XTranslateCoordinates(display.get(), inner, inner, x, y, &childX, &childY, &child) || child == None)
            break;
        Window ignored = None;
        if (!XTranslateCoordinates(display.get(), inner, child, x, y, &childX, &childY, &ignored))
            break;
        inner = child;
        x = childX;
        y = childY;
    }
    XWindowAttributes attributes{};
    std::unique_ptr<XImage, ImageDestroyer> image;
    if (XGetWindowAttributes(display.get(), inner, &attributes) && attributes.map_state == IsViewable)
        image.reset(XGetImage(display.get(), inner, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap));
    // Flushes the requests so their errors arrive while the ignoring handler is still in place.
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    if (!image)
        return {};
    return QByteArray(image->data, image->bytes_per_line * image->height);
}

}  // namespace vistrelo::test
