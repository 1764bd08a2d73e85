#include "window/x11_geometry.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace vistrelo::window {

std::optional<QRect> x11ServerGeometry(const QWidget& widget)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !widget.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const ::Window window = widget.winId();
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return QRect(x, y, int(width), int(height));
}

void x11RequestGeometry(const QWidget& widget, const QRect& client)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !widget.testAttribute(Qt::WA_WState_Created) || client.isEmpty())
        return;
    XMoveResizeWindow(display, widget.winId(), client.x(), client.y(), unsigned(client.width()),
                      unsigned(client.height()));
    XFlush(display);
}

}  // namespace vistrelo::window
