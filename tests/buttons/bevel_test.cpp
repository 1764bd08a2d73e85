#include "buttons/bevel.h"
#include "back_buffer_fixture.h"
#include "region_assert.h"

#include <gtest/gtest.h>

namespace vistrelo::buttons {
namespace {

using test::filledBuffer;
using test::pixelsOf;
using test::SameRegion;

constexpr Colour kFace = 0x404040;

// The one-pixel outline of the rectangle with corners (l, t) and (r, b), both included.
QRegion ring(int l, int t, int r, int b)
{
    return QRegion(QRect(QPoint(l, t), QPoint(r, b))) - QRegion(QRect(QPoint(l + 1, t + 1), QPoint(r - 1, b - 1)));
}

// One colour per ring (all four sides alike).
EdgeColours ringColours(Colour inner, Colour middle, Colour outer)
{
    EdgeColours c{};
    for (int side = 1; side <= 4; ++side) {
        c[std::size_t(side)] = inner;
        c[std::size_t(side + 4)] = middle;
        c[std::size_t(side + 8)] = outer;
    }
    return c;
}

TEST(Bevel, TenByTenRectangleHasThreeNestedRings)
{
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    drawEdges(buffer, edgePoints(10, 10, 0, 10, ButtonShape::Rectangle), ringColours(0x0000FF, 0x00FF00, 0xFF0000), -1);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0x0000FF), ring(2, 2, 7, 7)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0x00FF00), ring(1, 1, 8, 8)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0xFF0000), ring(0, 0, 9, 9)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, kFace), QRect(3, 3, 4, 4)));
}

TEST(Bevel, EachSideStopsBeforeTheCornerTheNextSideStartsFrom)
{
    // Left, top, right, bottom of every ring in four colours: who owns each corner shows
    // that every segment ends one pixel short of its end point.
    EdgeColours c{};
    const Colour side[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    for (int ringStart : {1, 5, 9})
        for (int k = 0; k < 4; ++k)
            c[std::size_t(ringStart + k)] = side[k];
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    drawEdges(buffer, edgePoints(10, 10, 0, 10, ButtonShape::Rectangle), c, -1);
    // Outer ring: the left side runs from the bottom-left corner up to (0, 1); the top
    // owns the top-left corner, the right the top-right, the bottom the rest of its row.
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, side[0]), QRegion(QRect(0, 1, 1, 8)) + QRect(1, 2, 1, 6) +
                                                          QRect(2, 3, 1, 4)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, side[1]), QRegion(QRect(0, 0, 9, 1)) + QRect(1, 1, 7, 1) +
                                                          QRect(2, 2, 5, 1)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, side[2]), QRegion(QRect(9, 0, 1, 9)) + QRect(8, 1, 1, 7) +
                                                          QRect(7, 2, 1, 5)));
    // The outer bottom is drawn twice, the second time from beyond the left edge, so it
    // takes the bottom-left corner too.
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, side[3]), QRegion(QRect(0, 9, 10, 1)) + QRect(1, 8, 8, 1) +
                                                          QRect(2, 7, 6, 1)));
}

TEST(Bevel, UndrawnSidesLeaveTheFace)
{
    EdgeColours c = ringColours(kNoColour, kNoColour, 0xFFFFFF);
    c[9] = kNoColour;  // outer left
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    drawEdges(buffer, edgePoints(10, 10, 0, 10, ButtonShape::Rectangle), c, -1);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0xFFFFFF), ring(0, 0, 9, 9) - QRect(0, 1, 1, 8)));
}

TEST(Bevel, WithNoSideDrawnOnlyTheBottomRowIsDrawnInThePenSelectedLast)
{
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    buffer.selectPen(Pen{0x00FFFF});  // whatever the surface held before
    drawEdges(buffer, edgePoints(10, 10, 0, 10, ButtonShape::Rectangle), ringColours(kNoColour, kNoColour, kNoColour), -1);
    // p14 -> p15 is (-1, 9) -> (9, 9): up to, not including, the last column.
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0x00FFFF), QRect(0, 9, 9, 1)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, kFace), QRegion(0, 0, 10, 10) - QRect(0, 9, 9, 1)));
}

TEST(Bevel, DottedOuterPenOnlyOnTheOuterRing)
{
    BackBuffer buffer = filledBuffer(40, 20, kFace);
    drawEdges(buffer, edgePoints(40, 20, 0, 40, ButtonShape::Rectangle), ringColours(kNoColour, 0x00FF00, 0xFFFFFF), kPenDot);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0x00FF00), ring(1, 1, 38, 18)));
    const QRegion outer = pixelsOf(buffer, 0xFFFFFF);
    EXPECT_FALSE(outer.isEmpty());
    EXPECT_TRUE(SameRegion(outer - ring(0, 0, 39, 19), QRegion()));
    EXPECT_FALSE(SameRegion(outer, ring(0, 0, 39, 19))) << "the outer ring has gaps";
}

TEST(Bevel, SlantedLeftEdgeFollowsTheSlantAndTheBottomIsCompleted)
{
    // Shape 1 on a 60 x 20 button: the face starts at L = 21, the outer left side runs
    // from the bottom at x = 20 up to the top-left corner.
    const EdgePoints p = edgePoints(60, 20, 21, 60, ButtonShape::SlantedLeft);
    EXPECT_EQ(p[10], QPoint(20, 20));
    EXPECT_EQ(p[11], QPoint(0, 0));
    EXPECT_EQ(p[14], QPoint(18, 19));
    EXPECT_EQ(p[15], QPoint(59, 19));
    BackBuffer buffer = filledBuffer(60, 20, kFace);
    drawEdges(buffer, p, ringColours(kNoColour, kNoColour, 0xFFFFFF), -1);
    for (int x = 19; x < 60; ++x)
        EXPECT_EQ(buffer.pixel(x, 19), 0xFFFFFF) << "bottom row at x = " << x;
    EXPECT_EQ(buffer.pixel(0, 0), 0xFFFFFF);
    EXPECT_EQ(buffer.pixel(10, 10), 0xFFFFFF) << "half way down the slant";
    EXPECT_EQ(buffer.pixel(0, 10), kFace);
}

TEST(FocusFrame, InvertsEveryOtherBorderPixelAndVanishesWhenDrawnTwice)
{
    BackBuffer buffer = filledBuffer(20, 12, kFace);
    const QImage before = buffer.image().copy();
    const PixelRect r{4, 4, 16, 8};
    buffer.invertFocusFrame(r);
    const Colour inverted = kFace ^ 0xFFFFFF;
    const QRegion dots = pixelsOf(buffer, inverted);
    EXPECT_TRUE(SameRegion(dots - ring(4, 4, 15, 7), QRegion())) << "only the border";
    EXPECT_EQ(dots.boundingRect(), QRect(4, 4, 12, 4));
    for (const QRect& d : dots)
        for (int y = d.top(); y <= d.bottom(); ++y)
            for (int x = d.left(); x <= d.right(); ++x)
                EXPECT_EQ((x + y) % 2, 0) << x << "," << y;
    EXPECT_EQ(buffer.pixel(5, 4), kFace);
    buffer.invertFocusFrame(r);
    EXPECT_EQ(buffer.image(), before);
}

TEST(FocusFrame, EmptyOrInvertedRectangleDrawsNothing)
{
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    const QImage before = buffer.image().copy();
    buffer.invertFocusFrame(PixelRect{6, 6, 2, 2});
    buffer.invertFocusFrame(PixelRect{3, 3, 3, 8});
    EXPECT_EQ(buffer.image(), before);
}

// A bitmap of `size` in `fill` with its top-left pixel in `key`.
QImage keyedBitmap(QSize size, QRgb fill, QRgb key)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    image.setPixel(0, 0, key);
    return image;
}

TEST(BlitTransparent, TopLeftPixelIsTheKeyColour)
{
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    QImage bitmap = keyedBitmap(QSize(4, 4), qRgb(255, 0, 0), qRgb(0, 255, 0));
    bitmap.setPixel(3, 3, qRgb(0, 255, 0));  // same colour elsewhere: transparent too
    bitmap.setPixel(2, 2, qRgb(0, 250, 0));  // close but not equal: drawn
    int w = 4;
    int h = 4;
    BlitTransparent(buffer, PixelRect{2, 3, 6, 7}, bitmap, PixelRect{}, w, h);
    EXPECT_EQ(buffer.pixel(2, 3), kFace);
    EXPECT_EQ(buffer.pixel(5, 6), kFace);
    EXPECT_EQ(buffer.pixel(4, 5), rgbColour(0, 250, 0));
    EXPECT_EQ(buffer.pixel(3, 3), rgbColour(255, 0, 0));
    EXPECT_EQ(pixelsOf(buffer, rgbColour(255, 0, 0)).boundingRect(), QRect(2, 3, 4, 4));
}

TEST(BlitTransparent, StretchesToTheSizeAndShrinksItIntoASmallerDestination)
{
    const QImage bitmap = keyedBitmap(QSize(4, 2), qRgb(255, 0, 0), qRgb(0, 0, 255));
    {
        BackBuffer buffer = filledBuffer(20, 20, kFace);
        int w = 8;
        int h = 4;
        BlitTransparent(buffer, PixelRect{1, 1, 0, 0}, bitmap, PixelRect{}, w, h);
        EXPECT_EQ(QSize(w, h), QSize(8, 4));
        EXPECT_EQ(pixelsOf(buffer, rgbColour(255, 0, 0)).boundingRect(), QRect(1, 1, 8, 4));
        EXPECT_EQ(buffer.pixel(2, 2), kFace) << "the key pixel stretched to 2 x 2";
    }
    {
        BackBuffer buffer = filledBuffer(20, 20, kFace);
        int w = 8;
        int h = 4;
        BlitTransparent(buffer, PixelRect{1, 1, 5, 9}, bitmap, PixelRect{}, w, h);
        EXPECT_EQ(QSize(w, h), QSize(4, 2)) << "scaled by 4 / 8 to keep the proportions";
        EXPECT_EQ(pixelsOf(buffer, rgbColour(255, 0, 0)).boundingRect(), QRect(1, 1, 4, 2));
    }
}

TEST(BlitTransparent, CopiesOnlyThePartGivenBySource)
{
    QImage bitmap = keyedBitmap(QSize(6, 2), qRgb(255, 0, 0), qRgb(0, 0, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 3; x < 6; ++x)
            bitmap.setPixel(x, y, qRgb(0, 255, 0));
    BackBuffer buffer = filledBuffer(10, 10, kFace);
    int w = 3;
    int h = 2;
    BlitTransparent(buffer, PixelRect{0, 0, 3, 2}, bitmap, PixelRect{3, 0, 6, 2}, w, h);
    EXPECT_EQ(pixelsOf(buffer, rgbColour(0, 255, 0)).boundingRect(), QRect(0, 0, 3, 2));
    EXPECT_TRUE(pixelsOf(buffer, rgbColour(255, 0, 0)).isEmpty());
}

}  // namespace
}  // namespace vistrelo::buttons
