/*
 * Tests the pure geometry behind button shapes with no widget: corner cuts per style, the depth,
 * width and face limits of slanted shapes, ellipse insets, proportional picture fitting, and
 * colour-keyed picture masks. Corner and fit checks are table driven through parameterised suites,
 * each test named after its case. maskPicture is checked against a small fixture drawn in letters,
 * from which the test derives the expected opaque region and the distances to transparent runs by
 * itself. Regions are compared as pixel sets through SameRegion.
 */
#include "buttons/shape_geometry.h"
#include "region_assert.h"

#include <QColor>
#include <gtest/gtest.h>
#include <vector>

namespace vistrelo::buttons {
namespace {

using test::SameRegion;

struct Pixel {
    int x;
    int y;
};

// outside lists pixels the style must cut. inside lists pixels that must stay, often the direct
// neighbours of cut ones, so a cut cannot grow past what is stated.
struct CornerCase {
    const char* name;
    ButtonStyle style;
    bool enabled;
    std::vector<Pixel> outside;
    std::vector<Pixel> inside;
};

// A 100 x 30 rectangle.
const CornerCase kCornerCases[] = {
    {"Style0NoCuts", ButtonStyle::Classic, true, {}, {{0, 0}, {0, 29}, {99, 0}, {99, 29}}},
    {"Style1FourCornerPixels", ButtonStyle::TwoLineBevel, true, {{0, 0}, {0, 29}, {99, 0}, {99, 29}}, {{1, 0}, {0, 1}, {98, 29}, {99, 28}}},
    {"Style3KeepsTopLeft", ButtonStyle::ThinFrame, true, {{0, 29}, {99, 0}, {99, 29}}, {{0, 0}, {1, 29}}},
    {"Style3DisabledIsSquare", ButtonStyle::ThinFrame, false, {}, {{0, 0}, {0, 29}, {99, 0}, {99, 29}}},
    {"Style2Triangles",
     ButtonStyle::RoundedBevel,
     true,
     {{0, 0}, {1, 0}, {0, 1}, {99, 0}, {98, 0}, {99, 1}, {0, 29}, {1, 29}, {0, 28}, {99, 29}, {98, 29}, {99, 28}},
     {{2, 0}, {1, 1}, {0, 2}, {97, 0}, {98, 1}, {2, 29}, {1, 28}, {0, 27}, {97, 29}, {98, 28}, {99, 27}}},
    {"Style7Triangles", ButtonStyle::Darkening, true, {{0, 0}, {99, 29}}, {{1, 1}, {98, 28}}},
    {"Style5NoCuts", ButtonStyle::FlatUntilHover, true, {}, {{0, 0}, {99, 29}}},
};

class RectangleShapeTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(RectangleShapeTest, CutsTheCornersOfItsStyle)
{
    const CornerCase& c = GetParam();
    // Every case uses a 100 x 30 rectangle; enabled matters only for style 3, which is square
    // while disabled.
    const QRegion region = rectangleShape(100, 30, c.style, c.enabled);
    for (const Pixel& p : c.outside)
        EXPECT_FALSE(region.contains(QPoint(p.x, p.y))) << p.x << "," << p.y;
    for (const Pixel& p : c.inside)
        EXPECT_TRUE(region.contains(QPoint(p.x, p.y))) << p.x << "," << p.y;
    // Everything away from the corners is inside.
    EXPECT_TRUE(region.contains(QRect(3, 3, 94, 24)));
    // The full-height band from x 3 to 96 is inside too, so any cut stays within the first and
    // last three columns.
    EXPECT_TRUE(region.contains(QRect(3, 0, 94, 30)));
}

// The name generator turns each case's name into the test's suffix, so names must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Styles, RectangleShapeTest, ::testing::ValuesIn(kCornerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RectangleShape, Style0CoversTheWholeWindow)
{
    EXPECT_TRUE(rectangleShape(100, 30, ButtonStyle::Classic, true).contains(QRect(0, 0, 100, 30)));
}

// At height 20 the slant depth is 21, so the width must reach at least 21 + 5 = 26. It grows in
// steps of five: 24 becomes 29, 26 stays, and 1 takes five steps to reach 26.
TEST(SlantedShape, WidthGrowsInStepsOfFiveUntilItExceedsTheDepthByFive)
{
    EXPECT_EQ(slantDepth(20), 21);
    EXPECT_EQ(slantedWidth(24, 20), 29);
    EXPECT_EQ(slantedWidth(26, 20), 26);
    EXPECT_EQ(slantedWidth(100, 30), 100);
    EXPECT_EQ(slantedWidth(1, 20), 26);
}

// With width 29 and depth 21, slanted-left keeps its face from 21 to 29 and slanted-right from 0
// to 29 - 21 = 8. The parallelogram takes both limits, so its faceLeft lies beyond its faceRight.
TEST(SlantedShape, FaceLimitsAndRegionsOfTheThreeShapes)
{
    const SlantedShape left = slantedShape(ButtonShape::SlantedLeft, 29, 20, ButtonStyle::Classic, true);
    EXPECT_EQ(left.faceLeft, 21);
    EXPECT_EQ(left.faceRight, 29);
    // The left edge slants so that the top row reaches x 0 while the bottom row starts far to the
    // right; slanted-right mirrors this on its right edge, its bottom reaching farther right than
    // its top.
    EXPECT_TRUE(left.region.contains(QPoint(0, 0)));
    EXPECT_FALSE(left.region.contains(QPoint(0, 19)));
    EXPECT_FALSE(left.region.contains(QPoint(10, 19)));
    EXPECT_TRUE(left.region.contains(QPoint(28, 19)));
    EXPECT_TRUE(left.region.contains(QPoint(28, 0)));

    const SlantedShape right = slantedShape(ButtonShape::SlantedRight, 29, 20, ButtonStyle::Classic, true);
    EXPECT_EQ(right.faceLeft, 0);
    EXPECT_EQ(right.faceRight, 8);
    EXPECT_TRUE(right.region.contains(QPoint(0, 0)));
    EXPECT_TRUE(right.region.contains(QPoint(0, 19)));
    EXPECT_FALSE(right.region.contains(QPoint(20, 0)));
    EXPECT_TRUE(right.region.contains(QPoint(25, 19)));

    const SlantedShape both = slantedShape(ButtonShape::Parallelogram, 29, 20, ButtonStyle::Classic, true);
    EXPECT_EQ(both.faceLeft, 21);
    EXPECT_EQ(both.faceRight, 8);
    EXPECT_FALSE(both.region.contains(QPoint(0, 19)));
    EXPECT_FALSE(both.region.contains(QPoint(28, 0)));
}

TEST(SlantedShape, OnlyTheSquareCornersAreCut)
{
    // Shape 2 keeps its left edge square: style 1 cuts its two left corners.
    const QRegion right = slantedShape(ButtonShape::SlantedRight, 60, 20, ButtonStyle::TwoLineBevel, true).region;
    EXPECT_FALSE(right.contains(QPoint(0, 0)));
    EXPECT_FALSE(right.contains(QPoint(0, 19)));
    EXPECT_TRUE(right.contains(QPoint(58, 19)));
    // Shape 1 keeps its right edge square.
    const QRegion left = slantedShape(ButtonShape::SlantedLeft, 60, 20, ButtonStyle::TwoLineBevel, true).region;
    EXPECT_FALSE(left.contains(QPoint(59, 0)));
    EXPECT_FALSE(left.contains(QPoint(59, 19)));
    EXPECT_TRUE(left.contains(QPoint(0, 0)));
    // Style 3 on shape 2 cuts only the bottom left.
    const QRegion flat = slantedShape(ButtonShape::SlantedRight, 60, 20, ButtonStyle::ThinFrame, true).region;
    EXPECT_TRUE(flat.contains(QPoint(0, 0)));
    EXPECT_FALSE(flat.contains(QPoint(0, 19)));
    // Shape 3 has no square corner to cut.
    EXPECT_TRUE(SameRegion(slantedShape(ButtonShape::Parallelogram, 60, 20, ButtonStyle::RoundedBevel, true).region,
                           slantedShape(ButtonShape::Parallelogram, 60, 20, ButtonStyle::Classic, true).region));
}

TEST(EllipseShape, IsInscribedInTheInsetBox)
{
    // The bounding box of the ellipse shrinks by the inset on every side: 40 x 20 gives (1, 1, 38,
    // 18) at inset 1 and (2, 2, 36, 16) at inset 2. A 3 x 3 box with inset 2 leaves nothing.
    const QRegion outer = ellipseShape(40, 20);
    EXPECT_EQ(outer.boundingRect(), QRect(0, 0, 40, 20));
    EXPECT_FALSE(outer.contains(QPoint(0, 0)));
    EXPECT_TRUE(outer.contains(QPoint(20, 10)));
    EXPECT_EQ(ellipseShape(40, 20, 1).boundingRect(), QRect(1, 1, 38, 18));
    EXPECT_EQ(ellipseShape(40, 20, 2).boundingRect(), QRect(2, 2, 36, 16));
    EXPECT_TRUE(ellipseShape(3, 3, 2).isEmpty());
}

// expected is the largest size inside box with the picture's proportions.
struct FitCase {
    const char* name;
    QSize box;
    QSize picture;
    QSize expected;
};

// 64 x 32 in 50 x 50 is limited by width and gives 50 x 25, and 10 x 20 in 100 x 40 is limited by
// height and gives 20 x 40. Halves round to even: 5 / 2 = 2.5 gives 2, 7 / 2 = 3.5 gives 4.
const FitCase kFitCases[] = {
    {"WiderPictureOnSquareButton", {50, 50}, {64, 32}, {50, 25}},
    {"TallerPicture", {100, 40}, {10, 20}, {20, 40}},
    {"HalfRoundsDownToEven", {5, 100}, {2, 1}, {5, 2}},
    {"HalfRoundsUpToEven", {7, 100}, {2, 1}, {7, 4}},
    {"SameProportions", {88, 28}, {64, 32}, {56, 28}},
};

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, GivesTheLargestProportionalSizeThatFits)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitPicture(c.box.width(), c.box.height(), c.picture.width(), c.picture.height()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, FitPictureTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 10 x 8 fixture: k the key colour (the top-left pixel), n within 3 of it in every
// channel, f 4 away in one channel, O the picture's content.
const char* const kFixture[] = {
    "kkkkkkkkkk",
    "kkkkkkkkkk",
    "kkOOOOOOkk",
    "kkOOnOOOkk",
    "kkOOOOOOkk",
    "kkOOOOOOfk",
    "kkkkkkkkkk",
    "kkkkkkkkkk",
};
const QRgb kKey = qRgb(40, 50, 60);
const QRgb kNear = qRgb(43, 47, 63);
// It differs from the key only in red, by 4, one more than the tolerance, so it must stay opaque.
const QRgb kFar = qRgb(44, 50, 60);
const QRgb kContent = qRgb(200, 0, 0);

QImage fixtureImage()
{
    QImage image(10, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const char c = kFixture[y][x];
            image.setPixel(x, y, c == 'k' ? kKey : c == 'n' ? kNear : c == 'f' ? kFar : kContent);
        }
    }
    return image;
}

// Counts 'O' and 'f' as opaque; 'n' is near enough to the key to become transparent.
QRegion opaqueOfFixture()
{
    QRegion out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            if (kFixture[y][x] == 'O' || kFixture[y][x] == 'f')
                out += QRect(x, y, 1, 1);
    return out;
}

TEST(MaskPicture, NearKeyPixelsBecomeExactlyTheKeyAndOthersStay)
{
    // With std::nullopt in place of a region, only the colours are keyed and no shape is cut.
    const MaskedPicture masked = maskPicture(fixtureImage(), QSize(10, 8), std::nullopt, QSize(10, 8));
    ASSERT_EQ(masked.bitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(masked.bitmap.pixel(4, 3), kKey) << "within 3 in every channel";
    EXPECT_EQ(masked.bitmap.pixel(8, 5), kFar) << "4 off in one channel";
    EXPECT_EQ(masked.bitmap.pixel(2, 2), kContent);
    EXPECT_FALSE(masked.shape.has_value()) << "no region given, none cut";
}

TEST(MaskPicture, CutsOneRectanglePerTransparentRun)
{
    const MaskedPicture masked = maskPicture(fixtureImage(), QSize(10, 8), QRegion(0, 0, 10, 8), QSize(10, 8));
    // Rows 0,1,6,7: one run each; rows 2,4: two; row 3: three (the near pixel); row 5: two.
    EXPECT_EQ(masked.runs, 13);
    EXPECT_EQ(masked.transparent.rectCount(), 13);
    ASSERT_TRUE(masked.shape.has_value());
    // The shape left after cutting the runs from the full 10 x 8 region must be exactly the 'O'
    // and 'f' pixels.
    EXPECT_TRUE(SameRegion(*masked.shape, opaqueOfFixture()));
}

TEST(MaskPicture, InnerRegionsStayOneAndTwoPixelsAwayFromEveryRun)
{
    const MaskedPicture masked = maskPicture(fixtureImage(), QSize(10, 8), QRegion(0, 0, 10, 8), QSize(10, 8));
    ASSERT_TRUE(masked.inner1 && masked.inner2);
    const QRegion runs = masked.transparent;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            int distance = 99;  // to the nearest transparent pixel, counting diagonals as one
            for (const QRect& r : runs) {
                // dx is zero inside the run's columns and otherwise the gap to its nearest column;
                // right() and bottom() of a QRect are inclusive. The larger of dx and dy is the
                // chessboard distance.
                const int dx = std::max({r.left() - x, 0, x - r.right()});
                const int dy = std::max({r.top() - y, 0, y - r.bottom()});
                distance = std::min(distance, std::max(dx, dy));
            }
            // inner1 holds pixels more than one step from every run, inner2 more than two. For
            // example (6, 3) lies two steps from the near pixel at (4, 3) and from the key at (8,
            // 2), so it is in inner1 but not in inner2.
            EXPECT_EQ(masked.inner1->contains(QPoint(x, y)), distance > 1) << x << "," << y;
            EXPECT_EQ(masked.inner2->contains(QPoint(x, y)), distance > 2) << x << "," << y;
        }
    }
}

TEST(MaskPicture, StretchesToTheRequestedSize)
{
    // Stretching 10 x 8 to 20 x 16 doubles each pixel. The near pixel at (4, 3) covers (8, 6) to
    // (9, 7), and content pixel (2, 2) covers (4, 4).
    const MaskedPicture masked = maskPicture(fixtureImage(), QSize(20, 16), QRegion(0, 0, 20, 16), QSize(20, 16));
    EXPECT_EQ(masked.bitmap.size(), QSize(20, 16));
    ASSERT_TRUE(masked.shape.has_value());
    EXPECT_TRUE(masked.shape->contains(QPoint(4, 4)));
    EXPECT_FALSE(masked.shape->contains(QPoint(9, 7))) << "the near pixel, doubled";
    EXPECT_FALSE(masked.shape->contains(QPoint(0, 0)));
}

}  // namespace
}  // namespace vistrelo::buttons
