/*
 * Computes the window regions of the button shapes: rectangles with corner cuts that depend on the
 * style, slanted quadrilaterals, and ellipses built from pixel centres. It also fits pictures into
 * a box and finds a picture's transparent runs from its top-left key colour. Regions are built
 * either from winding-fill polygons or from banded rectangle lists given to setRects. maskPicture
 * uses grownRegion to keep the inner regions away from transparent pixels.
 */
#include "buttons/shape_geometry.h"

#include <QPolygon>
#include <QVector>
#include <cmath>
#include <cstdlib>

namespace vistrelo::buttons {

namespace {

QRegion polygonRegion(std::initializer_list<QPoint> points)
{
    // With winding fill, every point enclosed by the polygon counts, whatever the direction of its
    // edges.
    return QRegion(QPolygon(QList<QPoint>(points)), Qt::WindingFill);
}

QRegion pixel(int x, int y)
{
    return QRegion(x, y, 1, 1);
}

// The four corner triangles of the rounded styles.
QRegion topLeftCut(int, int) { return polygonRegion({{0, 0}, {2, 0}, {0, 2}}); }
// The two bottom triangles have legs of three pixels, while the two top ones have legs of two.
QRegion bottomLeftCut(int, int H) { return polygonRegion({{0, H}, {3, H}, {0, H - 3}}); }
QRegion topRightCut(int W, int) { return polygonRegion({{W, 0}, {W - 2, 0}, {W, 2}}); }
QRegion bottomRightCut(int W, int H) { return polygonRegion({{W, H}, {W - 3, H}, {W, H - 3}}); }

int roundEven(double v) { return int(std::nearbyint(v)); }

}  // namespace

QRegion rectangleShape(int W, int H, ButtonStyle style, bool enabled)
{
    // The region covers columns 0..W and rows 0..H, one past the window. The single-pixel cuts at
    // W - 1 and H - 1 therefore hit the last visible column and row.
    QRegion region(0, 0, W + 1, H + 1);
    switch (style) {
    case ButtonStyle::TwoLineBevel:
        region -= pixel(0, 0) + pixel(0, H - 1) + pixel(W - 1, 0) + pixel(W - 1, H - 1);
        break;
    case ButtonStyle::ThinFrame:
        // While disabled, the thin frame keeps all four corners; while enabled, it keeps only the
        // top-left one.
        if (enabled)
            region -= pixel(0, H - 1) + pixel(W - 1, 0) + pixel(W - 1, H - 1);
        break;
    case ButtonStyle::RoundedBevel:
    case ButtonStyle::Darkening:
        region -= topLeftCut(W, H) + bottomLeftCut(W, H) + topRightCut(W, H) + bottomRightCut(W, H);
        break;
    default: break;
    }
    return region;
}

int slantDepth(int H)
{
    // Dividing and multiplying by 4 is exact in float, so the result is H + 1: H = 23 gives a
    // depth of 24.
    return roundEven(4.0f * (float(H + 1) / 4.0f));
}

int slantedWidth(int W, int H)
{
    const int d = slantDepth(H);
    int w = W;
    // With W = 20 and H = 23 (depth 24), w goes 20, 25, 30 and stops at 30, because 30 - 24 = 6 is
    // not below 5.
    while (w - d < 5)
        w += 5;
    return w;
}

SlantedShape slantedShape(ButtonShape shape, int W, int H, ButtonStyle style, bool enabled)
{
    const int d = slantDepth(H);
    // r is where a right slant meets the top edge. The face spans faceLeft..faceRight between the
    // slants.
    const int r = W - d;
    SlantedShape out;
    out.faceLeft = 0;
    out.faceRight = W;
    // The unslanted corners reach H + 1 and W + 1, one past the window, which matches
    // rectangleShape's extent.
    QPoint bottomLeft(0, H + 1);
    QPoint topRight(W + 1, 0);
    if (slantsLeft(shape)) {
        bottomLeft = QPoint(d, H + 1);
        out.faceLeft = d;
    }
    if (slantsRight(shape)) {
        topRight = QPoint(r + 1, 0);
        out.faceRight = r;
    }
    // A left slant moves the bottom-left corner right by d and a right slant moves the top-right
    // corner left by d. The top-left and bottom-right corners stay square.
    out.region = polygonRegion({{0, 0}, bottomLeft, {W + 1, H + 1}, topRight});

    // Only the square corners of shapes slanted on one side are cut.
    const bool squareLeft = shape == ButtonShape::SlantedRight;
    const bool squareRight = shape == ButtonShape::SlantedLeft;
    QRegion cuts;
    switch (style) {
    case ButtonStyle::TwoLineBevel:
        if (squareLeft)
            cuts = pixel(0, 0) + pixel(0, H - 1);
        else if (squareRight)
            cuts = pixel(W - 1, 0) + pixel(W - 1, H - 1);
        break;
    case ButtonStyle::ThinFrame:
        // A disabled thin frame cuts no corner here, as in rectangleShape.
        if (!enabled)
            break;
        if (squareLeft)
            cuts = pixel(0, H - 1);
        else if (squareRight)
            cuts = pixel(W - 1, 0) + pixel(W - 1, H - 1);
        break;
    case ButtonStyle::RoundedBevel:
    case ButtonStyle::Darkening:
        if (squareLeft)
            cuts = topLeftCut(W, H) + bottomLeftCut(W, H);
        else if (squareRight)
            cuts = topRightCut(W, H) + bottomRightCut(W, H);
        break;
    default: break;
    }
    out.region -= cuts;
    return out;
}

QRegion ellipseShape(int W, int H, int inset)
{
    // Pixels whose centres lie in the ellipse, row by row: symmetric top to bottom and
    // left to right, touching every side of the box.
    const int w = W - 2 * inset;
    const int h = H - 2 * inset;
    // An inset of half the box or more leaves no rows, so an empty region is returned.
    if (w <= 0 || h <= 0)
        return {};
    const double a = w / 2.0;
    const double b = h / 2.0;
    const double cx = inset + a;
    const double cy = inset + b;
    QVector<QRect> rows;
    for (int y = inset; y < inset + h; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        const double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        // ceil finds the first x whose pixel centre x + 0.5 is at or right of cx - half. floor
        // finds the last x whose centre is at or left of cx + half.
        const int left = int(std::ceil(cx - half - 0.5));
        const int right = int(std::floor(cx + half - 0.5));
        // Rows where no pixel centre falls inside the ellipse are skipped rather than given an
        // empty rectangle.
        if (right >= left)
            rows.append(QRect(left, y, right - left + 1, 1));
    }
    QRegion region;
    // The rows come out sorted top to bottom, one rectangle per row with no overlaps, which is the
    // banded layout setRects requires.
    region.setRects(rows.constData(), int(rows.size()));
    return region;
}

QSize FitPicture(int W, int H, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {0, 0};
    // The smaller scale wins: a 40 x 20 picture in 30 x 30 scales by 0.75 to 30 x 15.
    const double s = std::min(double(W) / pictureWidth, double(H) / pictureHeight);
    return {roundEven(pictureWidth * s), roundEven(pictureHeight * s)};
}

QRegion grownRegion(const QRegion& region, int pixels)
{
    QRegion out = region;
    for (int i = 0; i < pixels; ++i) {
        // Each pass unions the region with its one-pixel shifts left and right, then with shifts
        // of that up and down, covering all eight neighbours. Two passes grow a single pixel into
        // a 5 x 5 square.
        const QRegion wide = out + out.translated(1, 0) + out.translated(-1, 0);
        out = wide + wide.translated(0, 1) + wide.translated(0, -1);
    }
    return out;
}

MaskedPicture maskPicture(const QImage& picture, QSize size, const std::optional<QRegion>& cut,
                          QSize buttonSize)
{
    MaskedPicture out;
    if (picture.isNull() || size.isEmpty())
        return out;
    // Nearest-pixel stretching does not blend colours, so key-coloured areas keep their colour at
    // their edges.
    out.bitmap = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    if (out.bitmap.isNull())
        return out;

    const int w = out.bitmap.width();
    const int h = out.bitmap.height();
    // Alpha is forced to opaque so the key matches the RGB32 pixels it is compared with and
    // written into.
    const QRgb key = out.bitmap.pixel(0, 0) | 0xFF000000u;
    const auto within = [](int a, int b) { return std::abs(a - b) <= kMaskTolerance; };

    // The runs go in as one banded list: sorted by row, then by x, never touching.
    QVector<QRect> runs;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.bitmap.scanLine(y));
        int start = -1;
        // x runs one past the row end, where clear stays false, so a run still open at the right
        // edge is closed at x == w.
        for (int x = 0; x <= w; ++x) {
            bool clear = false;
            if (x < w) {
                const QRgb p = line[x];
                clear = within(qRed(p), qRed(key)) && within(qGreen(p), qGreen(key)) && within(qBlue(p), qBlue(key));
                if (clear)
                    line[x] = key;
            }
            if (clear && start < 0) {
                start = x;
            } else if (!clear && start >= 0) {
                runs.append(QRect(start, y, x - start, 1));
                start = -1;
            }
        }
    }
    out.runs = int(runs.size());
    out.transparent.setRects(runs.constData(), int(runs.size()));

    // Without a cut region, shape, inner1 and inner2 stay empty optionals.
    if (cut) {
        const QRegion button(0, 0, buttonSize.width(), buttonSize.height());
        out.shape = cut->subtracted(out.transparent);
        // inner1 keeps the button pixels more than one pixel from any transparent pixel, and
        // inner2 those more than two pixels away.
        out.inner1 = button.subtracted(grownRegion(out.transparent, 1));
        out.inner2 = button.subtracted(grownRegion(out.transparent, 2));
    }
    return out;
}

}  // namespace vistrelo::buttons
