#include "window/frame_style.h"

namespace vistrelo::window {

Qt::WindowFlags windowFlagsFor(const FrameStyle& style)
{
    Qt::WindowFlags flags = Qt::Window;
    if (style.dialogFrame && style.sizingFrame) {
        // A plain window: the window manager's caption, buttons and sizing border.
    } else if (style.dialogFrame) {
        // Caption without a sizing border: no maximize button.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    } else if (style.sizingFrame) {
        // Border without a caption.
        flags |= Qt::CustomizeWindowHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (style.topMost)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

}  // namespace vistrelo::window
