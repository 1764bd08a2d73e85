#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace vistrelo::window {

// Where the X server has the top-level `widget`'s client area now, in root coordinates,
// asked on Qt's own connection; nothing when the program does not run on X11. Qt's
// geometry is what it last asked for, which the window manager may not have granted.
std::optional<QRect> x11ServerGeometry(const QWidget& widget);
// Asks for `client` (root coordinates) for the top-level `widget` directly, on Qt's
// connection, also where Qt already records that geometry and would send nothing.
void x11RequestGeometry(const QWidget& widget, const QRect& client);

}  // namespace vistrelo::window
