// The back buffer's lifecycle, colour translation and the caches derived from properties.
#include "buttons/lumo_buttons_h.h"
#include "support/twips.h"

#include <QApplication>
#include <QScreen>

using namespace vistrelo::buttons;

void lumoButtons_H::BackBuffer(bool create)
{
    if (!create) {
        // The finished picture goes to the window in one step.
        surface_ = buffer_.image().copy();
        return;
    }
    buffer_.createSurface();
    RefreshCache(QStringLiteral("Font"));
    if (!buffer_.hasBitmap()) {
        buffer_.createBitmap(size());
        // Pixels no render reaches (between a custom shape's frame and its clip, at
        // diagonal steps) show the back colour rather than a fresh bitmap's black.
        buffer_.image().fill(toQRgb(TranslateColor(backColor_)));
    }
}

void lumoButtons_H::ResizeHandling()
{
    buffer_.releaseBitmap();
    BackBuffer(true);
    if (drawingDelayed_) {
        surfaceStale_ = true;
        return;
    }
    BuildShape();
    LayoutCaption();
    Redraw();
}

void lumoButtons_H::selectPen(Colour colour, int width, int style)
{
    buffer_.selectPen(Pen{colour, width, style});
}

void lumoButtons_H::selectTextColour(Colour colour)
{
    buffer_.setTextColour(TranslateColor(colour));
}

Colour lumoButtons_H::TranslateColor(Colour colour) const
{
    return vistrelo::buttons::TranslateColor(colour, palette());
}

QSize lumoButtons_H::screenPixels() const
{
    const QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

Colour lumoButtons_H::containerColour() const
{
    if (const QWidget* parent = parentWidget())
        return fromQColor(parent->palette().color(parent->backgroundRole()));
    return fromQColor(QApplication::palette().color(QPalette::Window));
}

void lumoButtons_H::RefreshCache(const QString& what)
{
    if (what.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0) {
        buffer_.selectFont(captionFont(font(), vistrelo::twipsPerPixel(this)));
        return;
    }
    if (what.compare(QLatin1String("Picture"), Qt::CaseInsensitive) == 0) {
        if (picture_.isNull()) {
            shapeBitmap_ = QImage();
            shapeBitmapWidth_ = shapeBitmapHeight_ = 0;
            pictureWidth_ = pictureHeight_ = 0;
            return;
        }
        pictureIsIcon_ = picture_.isIcon() ? 1 : 0;
        pictureWidth_ = picture_.width();
        pictureHeight_ = picture_.height();
        return;
    }
    if (what.compare(QLatin1String("BackColor"), Qt::CaseInsensitive) != 0)
        return;

    const Colour B = TranslateColor(backColor_);
    const Colour H = TranslateColor(hoverBackColor_);
    faceColor_ = pressedFaceColor_ = B;
    hoverFaceColor_ = H;
    switch (buttonStyle_) {
    case 7:
        faceColor_ = Shade(B, 31, false);
        pressedFaceColor_ = Shade(kGrey, -16, false);
        hoverFaceColor_ = Shade(H, 31, false);
        checkedFaceColor_ = Shade(kGrey, 16, true);
        break;
    case 2:
        faceColor_ = Shade(B, 48, true);
        pressedFaceColor_ = Shade(faceColor_, -32, true);
        hoverFaceColor_ = Shade(H, 48, true);
        checkedFaceColor_ = Shade(kWhite, -32, true);
        break;
    case 3:
        pressedFaceColor_ = Shade(kGrey, 12, false);
        checkedFaceColor_ = Shade(pressedFaceColor_, 31, false);
        break;
    default: checkedFaceColor_ = Shade(kWhite, -32, false); break;
    }
}
