#pragma once

#include "buttons/colour.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <initializer_list>
#include <optional>

namespace vistrelo::buttons {

// A rectangle as (left, top, right, bottom) with right and bottom exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    PixelRect translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The caption font for `base`: its face (at most 31 characters), weight and attributes,
// at a character height of the point size in pixels (8.25 points at 15 twips per pixel
// give 11 pixels).
QFont captionFont(const QFont& base, double twipsPerPixel);

// Pen styles by their classic numbers.
enum PenStyle { kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenNone = 5 };

struct Pen {
    Colour colour = kBlack;
    int width = 1;
    int style = kPenSolid;
};

// The boundary pixels of `region`: those of its pixels with a 4-neighbour outside it.
// This is what framing a region with a one-pixel brush paints.
QRegion regionFrame(const QRegion& region);

// Paints the one-pixel frame of `region` on an RGB32 image.
void frameRegion(QImage& image, const QRegion& region, Colour rgb);

// A button's off-screen surface: an RGB32 bitmap with a clip region and one selected
// pen, brush, text colour and caption font, drawn with primitives whose pixel coverage is
// fixed (rectangles without Qt's extra outline pixel, lines that stop before their end
// point, region frames).
class BackBuffer {
public:
    // The surface itself, with a solid black brush and pen selected. Idempotent.
    void createSurface();
    bool hasSurface() const { return hasSurface_; }

    // The bitmap of `size`; any previous one is released first.
    void createBitmap(QSize size);
    void releaseBitmap();
    bool hasBitmap() const { return hasBitmap_; }

    // Everything: bitmap, selected objects, clip, font.
    void release();

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // Drawing goes only where the clip allows; no clip means the whole bitmap.
    void setClip(const QRegion& region) { clip_ = region; }
    void setClip(const std::optional<QRegion>& region) { clip_ = region; }
    void removeClip() { clip_.reset(); }
    const std::optional<QRegion>& clip() const { return clip_; }

    void selectBrush(Colour rgb) { brush_ = rgb; }
    void selectPen(const Pen& pen) { pen_ = pen; }
    // Back to the black pen and brush the surface was created with.
    void restoreStockObjects();
    Colour brush() const { return brush_; }
    const Pen& pen() const { return pen_; }

    void setTextColour(Colour rgb) { textColour_ = rgb; }
    Colour textColour() const { return textColour_; }

    void selectFont(const QFont& font);
    bool hasFont() const { return hasFont_; }
    const QFont& font() const { return font_; }

    // The selected pen outlines and the selected brush fills the rectangle with corners
    // (l, t) and (r, b): columns l..r-1 and rows t..b-1, the outline inside that.
    void rectangle(int l, int t, int r, int b);

    // Fills a rectangle in `fill` with an outline of `outline` (kNoColour: the fill colour).
    void DrawRect(int l, int t, int r, int b, Colour fill, Colour outline = kNoColour, int width = 1,
                  int style = kPenSolid);

    // A line in the selected pen from the current position up to, not including, `to`.
    void moveTo(QPoint p) { position_ = p; }
    void lineTo(QPoint to);
    QPoint position() const { return position_; }

    void setPixel(int x, int y, Colour rgb);
    Colour pixel(int x, int y) const;

    void frame(const QRegion& region, Colour rgb);

    // Text in the selected font and text colour, word-wrapped in `r` and clipped to it,
    // with `flags` (Qt alignment and text flags); no background is filled.
    void drawText(const PixelRect& r, int flags, const QString& text);

    // Copies `bitmap` with its top-left corner at `at`, leaving pixels of `key` out.
    void blitKeyed(QPoint at, const QImage& bitmap, QRgb key);
    // Draws `image` (with its own transparency) scaled into `r`.
    void drawImage(const PixelRect& r, const QImage& image);
    // Merges a white-backed picture as a grey silhouette: ((buffer ^ grey) & picture) ^ grey,
    // bit by bit on the colour values, so white lets the buffer through and black is grey.
    void combineSilhouette(QPoint at, const QImage& picture);

    // The dotted focus frame of `r`: every other border pixel inverted, so drawing it a
    // second time removes it.
    void invertFocusFrame(const PixelRect& r);
    // Lines in the selected pen through `points`, each stopping before its end point.
    void polyline(std::initializer_list<QPoint> points);
    // The outline of the ellipse in (l, t)-(r, b) in the selected pen (any style).
    void ellipseOutline(int l, int t, int r, int b);

    // Stripes of a gradient from `from` to `to` across the bitmap: modes 1 and 2 run
    // left to right and right to left, 3 and 4 top to bottom and bottom to top. A bitmap
    // longer than a third of the screen in the gradient's direction gets 2-pixel stripes.
    void GradientFill(Colour from, Colour to, int gradientMode, QSize screenPixels);

private:
    bool allowed(int x, int y) const;
    void plot(int x, int y, Colour rgb);
    void fillRect(int l, int t, int r, int b, Colour rgb);
    void outlineRect(int l, int t, int r, int b, const Pen& pen);

    QImage image_;
    std::optional<QRegion> clip_;
    Pen pen_;
    Colour brush_ = kBlack;
    Colour textColour_ = kBlack;
    QFont font_;
    QPoint position_;
    bool hasSurface_ = false;
    bool hasBitmap_ = false;
    bool hasFont_ = false;
};

// Copies `bitmap` (or its part `src`) onto `target` at the top-left corner of `dst`,
// stretched to w x h, leaving the pixels of its key colour (that of pixel (0, 0)) out.
// A right edge of 0 in `src` or `dst` means the full size (the bitmap's, or w x h); when
// `dst` is smaller than w x h, w and h shrink to fit it with the picture's proportions.
// Nothing outside dst's area is touched.
void BlitTransparent(BackBuffer& target, PixelRect dst, const QImage& bitmap, PixelRect src, int& w, int& h);

}  // namespace vistrelo::buttons
