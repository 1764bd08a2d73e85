#pragma once

#include "buttons/button_codes.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <optional>

namespace vistrelo::buttons {

// The rectangle covering a W x H window, with the corner cuts of `style` (two-line bevel:
// the four corner pixels; thin frame: three of them while enabled; rounded bevel and
// darkening: small triangles).
QRegion rectangleShape(int W, int H, ButtonStyle style, bool enabled);

// Horizontal depth of a slanted edge on a button H pixels high.
int slantDepth(int H);
// The width a slanted shape needs: W grown by steps of 5 until it exceeds the depth by 5.
int slantedWidth(int W, int H);

struct SlantedShape {
    QRegion region;
    int faceLeft = 0;
    int faceRight = 0;
};
// A slanted shape on a W x H window, W already grown to slantedWidth().
SlantedShape slantedShape(ButtonShape shape, int W, int H, ButtonStyle style, bool enabled);

// The ellipse inscribed in (inset, inset)-(W - inset, H - inset).
QRegion ellipseShape(int W, int H, int inset = 0);

// The largest size with the picture's proportions that fits in W x H (halves to even).
QSize FitPicture(int W, int H, int pictureWidth, int pictureHeight);

// Transparency of a picture stretched for a button: pixels within `kMaskTolerance` of the
// key colour (the top-left pixel) in each of red, green and blue are rewritten to exactly
// the key colour, and form runs along each row.
inline constexpr int kMaskTolerance = 3;

struct MaskedPicture {
    QImage bitmap;                 // the stretched picture, RGB32, key colour normalised
    QRegion transparent;           // one rectangle per transparent run
    std::optional<QRegion> shape;  // the cut region minus the runs (with a region only)
    std::optional<QRegion> inner1; // the button minus the runs grown by one pixel
    std::optional<QRegion> inner2; // the button minus the runs grown by two pixels
    int runs = 0;
};

// Stretches `picture` to `size` and finds its transparent runs. With `cut`, also cuts the
// runs out of it and builds the inner regions over a button of `buttonSize`.
MaskedPicture maskPicture(const QImage& picture, QSize size, const std::optional<QRegion>& cut,
                          QSize buttonSize);

// `region` grown by `pixels` on every side (a square dilation).
QRegion grownRegion(const QRegion& region, int pixels);

}  // namespace vistrelo::buttons
