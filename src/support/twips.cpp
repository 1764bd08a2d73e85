/*
 * Converts twips to pixels using the logical DPI of the widget's screen, falling back to the
 * primary screen and then to 96 DPI.
 */
#include "support/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace vistrelo {

double twipsPerPixel(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // A DPI of zero or below gives 15, the 96-DPI value; 120 DPI gives 12.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int twipsToPixels(double twips, double perPixel)
{
    // Rounds to the nearest pixel: 100 twips at 15 per pixel is 6.67, which gives 7.
    return static_cast<int>(std::lround(twips / perPixel));
}

void setTwipsGeometry(QWidget* widget, const TwipsRect& rect)
{
    const double tpp = twipsPerPixel(widget);
    widget->setGeometry(twipsToPixels(rect.Left, tpp), twipsToPixels(rect.Top, tpp),
                        twipsToPixels(rect.Width, tpp), twipsToPixels(rect.Height, tpp));
}

}  // namespace vistrelo
