// The back buffer's lifecycle, colour translation and the caches derived from properties.
#include "buttons/lumo_buttons_h.h"
#include "support/twips.h"

#include <QApplication>
#include <QScreen>

using namespace vistrelo::buttons;

void lumoButtons_H::BackBuffer(bool create)
{
    if (!create) {
        // The finished picture goes to the window in one step. Shared, not copied: the
        // buffer makes its own copy only when it is drawn on again, so a button at rest
        // holds one picture rather than two.
        surface_ = buffer_.image();
        return;
    }
    buffer_.createSurface();
    refreshCaptionFont();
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

void lumoButtons_H::refreshCaptionFont()
{
    buffer_.selectFont(captionFont(font(), vistrelo::twipsPerPixel(this)));
}

void lumoButtons_H::refreshPictureFacts()
{
    if (picture_.isNull()) {
        shapeBitmap_ = QImage();
        shapeBitmapWidth_ = shapeBitmapHeight_ = 0;
        pictureWidth_ = pictureHeight_ = 0;
        return;
    }
    pictureIsIcon_ = picture_.isIcon() ? 1 : 0;
    pictureWidth_ = picture_.width();
    pictureHeight_ = picture_.height();
}

void lumoButtons_H::refreshFaceColours()
{
    const FaceColours colours =
        faceColours(buttonStyle_, TranslateColor(backColor_), TranslateColor(hoverBackColor_));
    faceColor_ = colours.normal;
    pressedFaceColor_ = colours.pressed;
    hoverFaceColor_ = colours.hover;
    checkedFaceColor_ = colours.checked;
}
