#pragma once

class QWidget;

namespace vistrelo {

// A rectangle in twips (1/1440 inch), the unit the window model keeps its geometry in.
struct TwipsRect {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
};

// Twips per pixel of the screen the widget is on (15 at 96 logical DPI).
double twipsPerPixel(const QWidget* widget = nullptr);

int twipsToPixels(double twips, double perPixel);

// Places `widget` inside its parent at a rectangle given in twips.
void setTwipsGeometry(QWidget* widget, const TwipsRect& rect);

}  // namespace vistrelo
