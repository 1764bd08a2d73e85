/*
 * Draws button graphics into an RGB32 QImage in software, so pixel coverage does not depend on
 * QPainter's rules. Every per-pixel write goes through allowed(), which checks both the bitmap
 * bounds and the optional clip. rectangle and DrawRect fill with the brush, then outline with the
 * pen. lineTo and outlineRect step along a dash or dot pattern with penOn. Text, scaled images and
 * ellipses go through a QPainter given the same clip. The pen, brush and current position stay
 * selected between calls, so results depend on the order of earlier calls. With no bitmap, the
 * image is null and every drawing call paints nothing.
 */
#include "buttons/back_buffer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrelo::buttons {

// Pixel size is points times 20 divided by twips per pixel and then rounded, with a minimum of 1.
// For example, 10 points at 15 twips gives 200 / 15 = 13.3, which becomes 13. If either input is
// not positive, the base font's pixel size is copied when it has one.
QFont captionFont(const QFont& base, double twipsPerPixel)
{
    // The new font starts from the family alone, so each attribute below has to be copied
    // explicitly.
    QFont font(base.family().left(31));
    const double points = base.pointSizeF();
    if (points > 0 && twipsPerPixel > 0)
        font.setPixelSize(std::max(1, int(std::nearbyint(points * 20.0 / twipsPerPixel))));
    else if (base.pixelSize() > 0)
        font.setPixelSize(base.pixelSize());
    font.setWeight(base.weight());
    font.setItalic(base.italic());
    font.setUnderline(base.underline());
    font.setStrikeOut(base.strikeOut());
    font.setStyleStrategy(base.styleStrategy());  // e.g. a font asked to draw without smoothing
    return font;
}

QRegion regionFrame(const QRegion& region)
{
    // Each shifted copy keeps only the pixels whose neighbour in one direction lies in the region.
    // The intersection is the set of pixels with all four neighbours inside. For a 3x3 square,
    // that is the centre pixel, so the frame is the other 8.
    const QRegion interior = region.intersected(region.translated(1, 0))
                                 .intersected(region.translated(-1, 0))
                                 .intersected(region.translated(0, 1))
                                 .intersected(region.translated(0, -1));
    return region.subtracted(interior);
}

namespace {

void fillRects(QImage& image, const QRegion& area, Colour rgb)
{
    const QRgb value = toQRgb(rgb);
    // Cutting the area to the image first keeps the raw scanLine writes in bounds. Region rects
    // are inclusive, hence the +1 on the right.
    const QRegion visible = area.intersected(image.rect());
    for (const QRect& r : visible) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line + r.left(), line + r.right() + 1, value);
        }
    }
}

// Whether the k-th pixel along a styled line is painted.
bool penOn(int style, int k)
{
    // A dash is 18 pixels on and 6 off. A dot is 3 on and 3 off. Any unknown style draws solid.
    switch (style) {
    case kPenDash: return k % 24 < 18;
    case kPenDot: return k % 6 < 3;
    case kPenNone: return false;
    default: return true;
    }
}

}  // namespace

void frameRegion(QImage& image, const QRegion& region, Colour rgb)
{
    if (!image.isNull())
        fillRects(image, regionFrame(region), rgb);
}

void BackBuffer::createSurface()
{
    if (hasSurface_)
        return;
    hasSurface_ = true;
    restoreStockObjects();
}

void BackBuffer::createBitmap(QSize size)
{
    releaseBitmap();
    // expandedTo turns a negative size into 0; a zero-area image is null, yet hasBitmap_ is still
    // set.
    image_ = QImage(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (!image_.isNull())
        image_.fill(Qt::black);
    hasBitmap_ = true;
}

void BackBuffer::releaseBitmap()
{
    image_ = QImage();
    hasBitmap_ = false;
}

void BackBuffer::release()
{
    restoreStockObjects();
    clip_.reset();
    font_ = QFont();
    hasFont_ = false;
    releaseBitmap();
    hasSurface_ = false;
}

void BackBuffer::restoreStockObjects()
{
    pen_ = Pen{};
    brush_ = kBlack;
}

void BackBuffer::selectFont(const QFont& font)
{
    font_ = font;
    hasFont_ = true;
}

bool BackBuffer::allowed(int x, int y) const
{
    // A null image has width 0, so no pixel is allowed.
    return x >= 0 && y >= 0 && x < image_.width() && y < image_.height() &&
           (!clip_ || clip_->contains(QPoint(x, y)));
}

void BackBuffer::plot(int x, int y, Colour rgb)
{
    if (allowed(x, y))
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = toQRgb(rgb);
}

void BackBuffer::setPixel(int x, int y, Colour rgb)
{
    plot(x, y, rgb);
}

Colour BackBuffer::pixel(int x, int y) const
{
    // Reading ignores the clip and returns kNoColour only outside the bitmap.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return kNoColour;
    return fromQRgb(image_.pixel(x, y));
}

void BackBuffer::fillRect(int l, int t, int r, int b, Colour rgb)
{
    if (image_.isNull() || r <= l || b <= t)
        return;
    // r and b are exclusive, so the QRect's inclusive corner is (r - 1, b - 1).
    QRegion area(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    if (clip_)
        area &= *clip_;
    fillRects(image_, area, rgb);
}

void BackBuffer::outlineRect(int l, int t, int r, int b, const Pen& pen)
{
    if (pen.style == kPenNone || r <= l || b <= t)
        return;
    // A width below 1 is drawn as 1.
    const int w = std::max(1, pen.width);
    if (pen.style == kPenSolid) {
        // A wide solid outline stays inside the rectangle, so the covered area is fixed.
        fillRect(l, t, r, std::min(b, t + w), pen.colour);
        fillRect(l, std::max(t, b - w), r, b, pen.colour);
        fillRect(l, t, std::min(r, l + w), b, pen.colour);
        fillRect(std::max(l, r - w), t, r, b, pen.colour);
        return;
    }
    // Styled outlines run clockwise round the border so the pattern stays continuous.
    int k = 0;
    // k is shared by all four sides, so the pattern's phase carries round each corner.
    const auto step = [&](int x, int y) {
        if (penOn(pen.style, k++))
            plot(x, y, pen.colour);
    };
    // Each side stops one pixel before its ending corner, so each border pixel is stepped once.
    // For (0, 0)-(3, 2), the path is (0,0), (1,0), (2,0), (2,1), (1,1), (0,1).
    for (int x = l; x < r - 1; ++x)
        step(x, t);
    for (int y = t; y < b - 1; ++y)
        step(r - 1, y);
    for (int x = r - 1; x > l; --x)
        step(x, b - 1);
    for (int y = b - 1; y > t; --y)
        step(l, y);
    // For a 1x1 rectangle all four loops are empty; this step paints its single pixel.
    if (r - l == 1 || b - t == 1)
        step(l, t);
}

void BackBuffer::rectangle(int l, int t, int r, int b)
{
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    // The fill goes first so the outline lies on top of it.
    fillRect(l, t, r, b, brush_);
    outlineRect(l, t, r, b, pen_);
}

void BackBuffer::DrawRect(int l, int t, int r, int b, Colour fill, Colour outline, int width, int style)
{
    if (outline != kNoColour)
        selectPen(Pen{outline, width, style});
    selectBrush(fill);
    // The pen and brush chosen here stay selected after the call.
    if (outline == kNoColour)
        selectPen(Pen{fill, 1, kPenSolid});
    rectangle(l, t, r, b);
}

void BackBuffer::lineTo(QPoint to)
{
    // Bresenham from the current position; the end point itself is not painted.
    int x = position_.x();
    int y = position_.y();
    const int dx = std::abs(to.x() - x);
    // dy is negated so that err can track both axes in one value.
    const int dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    const int w = std::max(1, pen_.width);
    int k = 0;
    // Worked example from (0,0) to (3,1): dx = 3, dy = -1, err starts at 2. The loop plots (0,0),
    // (1,0) and (2,1), then stops on reaching (3,1).
    while (x != to.x() || y != to.y()) {
        if (penOn(pen_.style, k++)) {
            for (int oy = 0; oy < w; ++oy)
                for (int ox = 0; ox < w; ++ox)
                    plot(x + ox - (w - 1) / 2, y + oy - (w - 1) / 2, pen_.colour);
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // The next lineTo starts here, so a shared joint is painted as the next segment's first pixel.
    position_ = to;
}

void BackBuffer::frame(const QRegion& region, Colour rgb)
{
    if (image_.isNull())
        return;
    // Unlike frameRegion, this honours the clip.
    QRegion area = regionFrame(region);
    if (clip_)
        area &= *clip_;
    fillRects(image_, area, rgb);
}

void BackBuffer::drawText(const PixelRect& r, int flags, const QString& text)
{
    if (image_.isNull() || text.isEmpty())
        return;
    // The painter ends when it goes out of scope, before image_ is touched again.
    QPainter painter(&image_);
    if (clip_)
        painter.setClipRegion(*clip_);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(toQRgb(textColour_)));
    painter.drawText(r.toQRect(), flags, text);
}

void BackBuffer::blitKeyed(QPoint at, const QImage& bitmap, QRgb key)
{
    // Converting to RGB32 makes it valid to read scanlines as QRgb.
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    key |= 0xFF000000u;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Forcing alpha on both sides compares colours only. Pixels go through plot, so bounds
            // and clip apply.
            if ((line[x] | 0xFF000000u) != key)
                plot(at.x() + x, at.y() + y, fromQRgb(line[x]));
        }
    }
}

void BackBuffer::drawImage(const PixelRect& r, const QImage& image)
{
    if (image_.isNull() || image.isNull() || r.width() <= 0 || r.height() <= 0)
        return;
    QPainter painter(&image_);
    if (clip_)
        painter.setClipRegion(*clip_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(r.toQRect(), image);
}

void BackBuffer::combineSilhouette(QPoint at, const QImage& picture)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    // Grey is masked to its colour bits. Bit by bit, a 1 in the picture keeps the buffer and a 0
    // gives grey; a channel of 0xF0 keeps the upper four bits of the buffer.
    const QRgb grey = toQRgb(kGrey) & 0xFFFFFFu;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int bx = at.x() + x;
            const int by = at.y() + y;
            if (!allowed(bx, by))
                continue;
            auto* target = reinterpret_cast<QRgb*>(image_.scanLine(by)) + bx;
            const QRgb mixed = (((*target ^ grey) & line[x]) ^ grey) & 0xFFFFFFu;
            *target = mixed | 0xFF000000u;
        }
    }
}

void BackBuffer::invertFocusFrame(const PixelRect& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const auto dot = [&](int x, int y) {
        // The dots sit on a fixed checkerboard, so a second pass meets the same pixels.
        if ((x + y) % 2 != 0 || !allowed(x, y))
            return;
        // XOR flips only the colour bits, leaving alpha unchanged.
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] ^= 0x00FFFFFFu;
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // On a one-row frame, the top and bottom are the same row; inverting it twice would cancel
        // out.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // The corners were done with the rows, so the sides skip them.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
}

void BackBuffer::polyline(std::initializer_list<QPoint> points)
{
    // A single point draws nothing, and the last point is never painted.
    if (points.size() == 0)
        return;
    moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        lineTo(*it);
}

void BackBuffer::ellipseOutline(int l, int t, int r, int b)
{
    if (image_.isNull() || pen_.style == kPenNone || r - l < 2 || b - t < 2)
        return;
    QPainter painter(&image_);
    if (clip_)
        painter.setClipRegion(*clip_);
    // kPenNone has already returned, so every style other than dot or dash maps to solid.
    const Qt::PenStyle style = pen_.style == kPenDot ? Qt::DotLine : pen_.style == kPenDash ? Qt::DashLine : Qt::SolidLine;
    painter.setPen(QPen(QColor::fromRgb(toQRgb(pen_.colour)), std::max(1, pen_.width), style));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline of the rectangle (l, t)-(r, b), right and bottom exclusive.
    painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void BackBuffer::GradientFill(Colour from, Colour to, int gradientMode, QSize screenPixels)
{
    const int SW = width();
    const int SH = height();
    const bool vertical = gradientMode > 2;
    int n = vertical ? SH : SW;
    if (n <= 0)
        return;
    int stripe = 1;
    const int screen = vertical ? screenPixels.height() : screenPixels.width();
    // Integer division: on a 1080-pixel screen, n = 300 gives 3, so 150 stripes of 2 pixels are
    // drawn.
    if (screen / n <= 3) {
        n /= 2;
        stripe = 2;
    }
    const std::vector<Colour> table = GradientColors(from, to, n);
    // Odd modes (1 and 3) go from `from` to `to`; even modes read the table backwards.
    const bool forward = gradientMode % 2 != 0;
    int l = 0;
    int t = 0;
    for (int i = 0; i < n; ++i) {
        const Colour c = table[std::size_t(forward ? i : n - 1 - i)];
        if (vertical) {
            // Each DrawRect leaves the stripe's colour selected as both pen and brush.
            DrawRect(0, t, SW, t + stripe, c);
            t += stripe;
        } else {
            DrawRect(l, 0, l + stripe, SH, c);
            l += stripe;
        }
    }
}

void BlitTransparent(BackBuffer& target, PixelRect dst, const QImage& bitmap, PixelRect src, int& w, int& h)
{
    if (bitmap.isNull())
        return;
    if (src.right == 0)
        src.right = bitmap.width();
    if (src.bottom == 0)
        src.bottom = bitmap.height();
    const int sw = src.width();
    const int sh = src.height();
    const int dw = dst.right == 0 ? w : dst.width();
    const int dh = dst.bottom == 0 ? h : dst.height();
    if ((dw < w || dh < h) && w > 0 && h > 0) {
        // The smaller ratio keeps proportions. For 100x50 into a 60x60 dst, s = 0.6, which gives
        // 60x30, written back through w and h.
        const float s = std::min(float(dw) / float(w), float(dh) / float(h));
        w = int(std::nearbyint(float(w) * s));
        h = int(std::nearbyint(float(h) * s));
    }
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0 || dw <= 0 || dh <= 0)
        return;

    // The key comes from the whole bitmap's corner, not from the corner of src.
    const QRgb key = bitmap.pixel(0, 0) | 0xFF000000u;
    QImage part = bitmap.copy(src.left, src.top, sw, sh).convertToFormat(QImage::Format_RGB32);
    if (part.size() != QSize(w, h))
        part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Only the area of dst goes back; the rest of w x h falls outside it.
    const int cw = std::min(w, dw);
    const int ch = std::min(h, dh);
    if (part.width() > cw || part.height() > ch)
        part = part.copy(0, 0, cw, ch);
    target.blitKeyed(QPoint(dst.left, dst.top), part, key);
}

}  // namespace vistrelo::buttons
