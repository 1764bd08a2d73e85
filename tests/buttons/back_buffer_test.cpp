#include "buttons/back_buffer.h"
#include "back_buffer_fixture.h"
#include "region_assert.h"

#include <QFont>
#include <gtest/gtest.h>

namespace vistrelo::buttons {
namespace {

using test::filledBuffer;
using test::pixelsOf;
using test::SameRegion;

TEST(BackBuffer, ImageIsRgb32OfTheRequestedSize)
{
    const BackBuffer buffer = filledBuffer(7, 5, kBlack);
    EXPECT_EQ(buffer.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(buffer.image().size(), QSize(7, 5));
}

TEST(DrawRect, CoversColumnsLeftToRightMinusOneAndRowsTopToBottomMinusOne)
{
    BackBuffer buffer = filledBuffer(10, 10, kBlack);
    buffer.DrawRect(2, 3, 6, 8, 0x00FF00);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0x00FF00), QRegion(QRect(QPoint(2, 3), QPoint(5, 7)))));
}

TEST(DrawRect, OutlineColourDrawsARingInsideTheRectangle)
{
    BackBuffer buffer = filledBuffer(10, 10, kBlack);
    buffer.DrawRect(1, 1, 6, 5, 0x0000FF, 0xFFFFFF);
    const QRegion all(QRect(QPoint(1, 1), QPoint(5, 4)));
    const QRegion inside(QRect(QPoint(2, 2), QPoint(4, 3)));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0xFFFFFF), all - inside));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, 0x0000FF), inside));
}

TEST(DrawRect, DottedOutlineLeavesGaps)
{
    BackBuffer buffer = filledBuffer(20, 20, kBlack);
    buffer.DrawRect(0, 0, 20, 20, kBlack, kWhite, 1, kPenDot);
    const QRegion dots = pixelsOf(buffer, kWhite);
    EXPECT_FALSE(dots.isEmpty());
    EXPECT_TRUE(dots.contains(QPoint(0, 0)));
    EXPECT_FALSE(dots.contains(QPoint(3, 0))) << "3 on, 3 off";
    EXPECT_TRUE(dots.contains(QPoint(6, 0)));
}

TEST(DrawRect, DrawsOnlyInsideTheClip)
{
    BackBuffer buffer = filledBuffer(10, 10, kBlack);
    const QRegion clip = QRegion(2, 2, 3, 3) + QRegion(7, 0, 1, 10);
    buffer.setClip(clip);
    buffer.DrawRect(0, 0, 10, 10, kWhite);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, kWhite), clip));
    buffer.removeClip();
    buffer.DrawRect(0, 0, 10, 10, kWhite);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, kWhite), QRegion(0, 0, 10, 10)));
}

TEST(LineTo, StopsBeforeItsEndPointAndMovesThere)
{
    BackBuffer buffer = filledBuffer(10, 10, kBlack);
    buffer.selectPen(Pen{kWhite});
    buffer.moveTo(QPoint(1, 1));
    buffer.lineTo(QPoint(5, 1));
    buffer.lineTo(QPoint(5, 4));
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, kWhite), QRegion(1, 1, 4, 1) + QRegion(5, 1, 1, 3)));
    EXPECT_EQ(buffer.position(), QPoint(5, 4));
}

TEST(RegionFrame, IsTheBoundaryPixelsOfTheRegion)
{
    const QRegion rect(0, 0, 5, 4);
    EXPECT_TRUE(SameRegion(regionFrame(rect), rect - QRegion(1, 1, 3, 2)));

    const QRegion ellipse(0, 0, 30, 20, QRegion::Ellipse);
    const QRegion frame = regionFrame(ellipse);
    EXPECT_TRUE((frame - ellipse).isEmpty()) << "the frame lies inside the region";
    int top = 0;
    while (!ellipse.contains(QPoint(15, top)))
        ++top;
    EXPECT_TRUE(frame.contains(QPoint(15, top)));
    EXPECT_FALSE(frame.contains(QPoint(15, top + 1)));
    EXPECT_FALSE(frame.contains(QPoint(15, 10)));
}

TEST(Frame, PaintsOnlyTheBoundaryInTheBuffer)
{
    BackBuffer buffer = filledBuffer(8, 8, kBlack);
    buffer.frame(QRegion(1, 1, 4, 4), kWhite);
    EXPECT_TRUE(SameRegion(pixelsOf(buffer, kWhite), QRegion(1, 1, 4, 4) - QRegion(2, 2, 2, 2)));
}

struct GradientCase {
    const char* name;
    int mode;
    QSize size;
    int screen;      // screen extent in the gradient's direction
    int stripe;      // expected stripe width
    Colour to;       // from is black; `to` is a red ramp of one step per entry
};

// With from = black and to = red n-1 every table entry k is exactly red k, so the colour
// of a pixel tells which entry (and so which stripe) painted it.
const GradientCase kGradientCases[] = {
    {"LeftToRight", 1, {100, 10}, 1024, 1, 99},
    {"RightToLeftOneWideStripes", 2, {100, 10}, 1024, 1, 99},
    {"RightToLeftLargeOnScreen", 2, {300, 10}, 1024, 2, 149},
    {"TopToBottom", 3, {10, 100}, 768, 1, 99},
    {"BottomToTopLargeOnScreen", 4, {10, 300}, 768, 2, 149},
};

class GradientFillTest : public ::testing::TestWithParam<GradientCase> {};

TEST_P(GradientFillTest, PaintsOneEntryPerStripeInTheModesDirection)
{
    const GradientCase& c = GetParam();
    BackBuffer buffer = filledBuffer(c.size.width(), c.size.height(), kWhite);
    const bool vertical = c.mode > 2;
    buffer.GradientFill(kBlack, c.to, c.mode, vertical ? QSize(1024, c.screen) : QSize(c.screen, 768));

    const int length = vertical ? c.size.height() : c.size.width();
    const int n = length / c.stripe;
    for (int i = 0; i < length; ++i) {
        const int stripeIndex = i / c.stripe;
        const int entry = c.mode % 2 == 1 ? stripeIndex : n - 1 - stripeIndex;
        const int x = vertical ? c.size.width() / 2 : i;
        const int y = vertical ? i : c.size.height() / 2;
        ASSERT_EQ(buffer.pixel(x, y), entry) << "at " << i;
        // Stripes run across the whole button.
        ASSERT_EQ(buffer.pixel(vertical ? 0 : x, vertical ? y : 0), entry);
    }
    // Mode 2 and 4 put the to colour first; 1 and 3 the from colour.
    EXPECT_EQ(buffer.pixel(0, 0), c.mode % 2 == 1 ? kBlack : c.to);
}

INSTANTIATE_TEST_SUITE_P(Modes, GradientFillTest, ::testing::ValuesIn(kGradientCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GradientFill, TwoPixelStripesLeaveAnOddLastColumnAlone)
{
    BackBuffer buffer = filledBuffer(301, 4, kWhite);
    buffer.GradientFill(kBlack, 0x000095, 1, QSize(1024, 768));
    EXPECT_EQ(buffer.pixel(298, 1), 0x000095);
    EXPECT_EQ(buffer.pixel(299, 1), 0x000095);
    EXPECT_EQ(buffer.pixel(300, 1), kWhite);
}

TEST(GradientFill, OnePixelLongHoldsOnlyTheFromColour)
{
    BackBuffer buffer = filledBuffer(1, 5, kWhite);
    buffer.GradientFill(0x123456, 0xABCDEF, 1, QSize(1024, 768));
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(buffer.pixel(0, y), 0x123456);
}

TEST(Silhouette, BlackTurnsGreyWhiteShowsTheFaceOtherColoursMixBitwise)
{
    BackBuffer buffer = filledBuffer(3, 1, 0x405060);
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    picture.setPixel(2, 0, qRgb(255, 0, 0));
    buffer.combineSilhouette(QPoint(0, 0), picture);
    EXPECT_EQ(buffer.pixel(0, 0), kGrey);
    EXPECT_EQ(buffer.pixel(1, 0), 0x405060);
    // Pure red keeps the buffer's red byte and sets green and blue to 0x80.
    EXPECT_EQ(buffer.pixel(2, 0), 0x808060);
}

TEST(BlitKeyed, LeavesKeyColouredPixelsOut)
{
    BackBuffer buffer = filledBuffer(4, 1, kBlack);
    QImage bitmap(3, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, qRgb(1, 2, 3));
    bitmap.setPixel(1, 0, qRgb(9, 9, 9));
    bitmap.setPixel(2, 0, qRgb(1, 2, 3));
    buffer.blitKeyed(QPoint(1, 0), bitmap, qRgb(1, 2, 3));
    EXPECT_EQ(buffer.pixel(1, 0), kBlack);
    EXPECT_EQ(buffer.pixel(2, 0), 0x090909);
    EXPECT_EQ(buffer.pixel(3, 0), kBlack);
}

TEST(CaptionFont, PointSizeBecomesACharacterHeightInPixels)
{
    QFont base(QStringLiteral("An Unusually Long Font Family Name Beyond Thirty-One"));
    base.setPointSizeF(8.25);
    base.setBold(true);
    base.setUnderline(true);
    const QFont font = captionFont(base, 15.0);
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.family().size(), 31);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.italic());
}

}  // namespace
}  // namespace vistrelo::buttons
