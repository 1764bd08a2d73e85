#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace vistrelo::window {

struct WindowFields;

// The main window's size and position, kept between runs as [Window] Geometry: the client
// area in desktop pixels, "x,y,width,height".
QString geometryText(const QRect& client);
// Nothing for text that is not four integers, or a size that is empty or beyond any screen.
std::optional<QRect> geometryFromText(const QString& text);

// What is kept of the window as `fields` has it: the geometry of the plain view, never that
// of full screen or the compact view. `client` is where the window is now (its normal
// geometry when maximized), `beforeFullScreen` where full screen returns it to, and
// `compactStep` the width the compact view cuts off, all in pixels.
QRect keptGeometry(const WindowFields& fields, bool maximized, const QRect& client, const QRect& beforeFullScreen,
                   int compactStep);

// Where a kept geometry goes on the screens there are now (`available`: their work areas,
// the primary's first): where it was when its top edge is on one of them (so the caption can
// be reached), else at the top left of the primary's (a screen that is gone); never larger
// than the work area it lands on.
QRect placeOnScreens(const QRect& kept, const QList<QRect>& available);

}  // namespace vistrelo::window
