#pragma once

#include "window/twips_rect.h"

class QWidget;

namespace vistrelo {

// Twips per pixel of the screen the widget is on (15 at 96 logical DPI).
double twipsPerPixel(const QWidget* widget = nullptr);

int twipsToPixels(double twips, double perPixel);

// Places `widget` inside its parent at a rectangle given in twips.
void setTwipsGeometry(QWidget* widget, const TwipsRect& rect);

}  // namespace vistrelo
