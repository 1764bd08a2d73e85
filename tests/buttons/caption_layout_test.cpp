#include "buttons/caption_layout.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vistrelo::buttons {

void PrintTo(const PixelRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// A layout case: the button, the measured caption block (before the shadow room), and
// where caption and picture must land; maxW/maxH are what measuring must be offered.
struct LayoutCase {
    const char* name;
    CaptionLayoutInput in;
    QSize measured;
    PixelRect caption;
    PixelRect picture;
    int maxW;
    int maxH;
    bool rebuild = false;
};

CaptionLayoutInput button(int SW, int SH)
{
    CaptionLayoutInput in;
    in.SW = SW;
    in.SH = SH;
    in.faceRight = SW;
    in.hasCaption = true;
    return in;
}

CaptionLayoutInput withPicture(CaptionLayoutInput in, PicturePlace align, int imgSize, QSize natural = QSize(16, 16))
{
    in.hasPicture = true;
    in.pictureAlign = align;
    in.imgSize = imgSize;
    in.pictureSize = natural;
    return in;
}

CaptionLayoutInput aligned(CaptionLayoutInput in, int captionAlign)
{
    in.captionAlign = captionAlign;
    return in;
}

CaptionLayoutInput engraved(CaptionLayoutInput in)
{
    in.captionStyle = CaptionEffect::Engraved;
    return in;
}

CaptionLayoutInput captionless(CaptionLayoutInput in)
{
    in.hasCaption = false;
    return in;
}

CaptionLayoutInput slanted(CaptionLayoutInput in, ButtonShape shape, int faceLeft, int faceRight)
{
    in.shape = shape;
    in.faceLeft = faceLeft;
    in.faceRight = faceRight;
    return in;
}

const LayoutCase kCases[] = {
    {"CentredCaption", button(100, 30), {15, 13}, {42, 8, 57, 21}, {}, 92, 22},
    {"EngravedCaptionGetsTwoPixelsEachWay", engraved(button(100, 30)), {15, 13}, {41, 7, 58, 22}, {}, 92, 22},
    {"LeftAligned", aligned(button(100, 30), 0), {15, 13}, {4, 8, 19, 21}, {}, 92, 22},
    {"RightAligned", aligned(button(100, 30), 1), {15, 13}, {81, 8, 96, 21}, {}, 92, 22},
    {"TooWideIsClampedToTheMargins", button(100, 30), {120, 13}, {4, 8, 96, 21}, {}, 92, 22},
    {"TooTallIsClampedTopAndBottom", button(100, 30), {15, 40}, {42, 4, 57, 25}, {}, 92, 22},
    {"PictureLeftCaptionCentredInTheRest", withPicture(button(100, 30), PicturePlace::Left, 16), {24, 13}, {46, 8, 70, 21},
     {4, 7, 20, 23}, 76, 22},
    {"PictureLeftCaptionLeft", aligned(withPicture(button(100, 30), PicturePlace::Left, 16), 0), {24, 13}, {24, 8, 48, 21},
     {4, 7, 20, 23}, 76, 22},
    {"PictureAndCaptionCentredAsAGroup", withPicture(button(100, 30), PicturePlace::LeftOfCaption, 16), {24, 13}, {48, 8, 72, 21},
     {28, 7, 44, 23}, 76, 22},
    {"PictureRightOfACentredGroup", withPicture(button(100, 30), PicturePlace::RightOfCaption, 16), {24, 13}, {28, 8, 52, 21},
     {56, 7, 72, 23}, 76, 22},
    {"PictureAtTheRightEdge", withPicture(button(100, 30), PicturePlace::Right, 16), {24, 13}, {30, 8, 54, 21}, {80, 7, 96, 23}, 76,
     22},
    {"PictureAbove", withPicture(button(100, 60), PicturePlace::AboveCaption, 32), {30, 13}, {35, 41, 65, 54}, {34, 7, 66, 39}, 92, 20},
    {"PictureBelow", withPicture(button(100, 60), PicturePlace::BelowCaption, 32), {30, 13}, {35, 9, 65, 22}, {34, 24, 66, 55}, 92, 20},
    {"PictureOnlyAtTheLeft", captionless(withPicture(button(100, 30), PicturePlace::LeftOfCaption, 24)), {}, {0, 0, 0, 0}, {4, 4, 28, 25}, 0,
     0},
    {"StretchedPictureCoversTheButton", withPicture(button(51, 34), PicturePlace::Left, 40), {20, 13}, {15, 10, 35, 23},
     {3, 3, 48, 31}, 43, 26, true},
    {"StretchedPictureOnAnEllipse", slanted(withPicture(button(51, 34), PicturePlace::Left, 40), ButtonShape::OutlinedEllipse, 0, 51), {20, 13},
     {15, 10, 35, 23}, {1, 1, 50, 33}, 43, 26, true},
    {"FittedPictureKeepsItsProportions", withPicture(button(100, 40), PicturePlace::Left, 48, QSize(64, 32)), {20, 13},
     {40, 13, 60, 26}, {22, 6, 78, 34}, 92, 32, true},
    {"LeftSlantLeavesAThirdOfItsDepth", slanted(button(100, 30), ButtonShape::SlantedLeft, 31, 100), {15, 13}, {54, 8, 69, 21}, {}, 68,
     22},
    {"BothSlants", slanted(button(100, 30), ButtonShape::Parallelogram, 31, 69), {15, 13}, {44, 8, 59, 21}, {}, 47, 22},
};

class CaptionLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CaptionLayoutTest, PlacesCaptionAndPicture)
{
    const LayoutCase& c = GetParam();
    int offeredW = 0;
    int offeredH = 0;
    const CaptionLayout out = layoutCaption(c.in, [&](int maxW, int maxH) {
        offeredW = maxW;
        offeredH = maxH;
        return c.measured;
    });
    EXPECT_EQ(out.captionRect, c.caption);
    EXPECT_EQ(out.pictureRect, c.picture);
    EXPECT_EQ(offeredW, c.maxW);
    EXPECT_EQ(offeredH, c.maxH);
    EXPECT_EQ(out.rebuildPicture, c.rebuild);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptionLayoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentArea, ReachesAThirdIntoSlantsAndKeepsCustomShapesThreePixelsIn)
{
    struct {
        ButtonShape shape;
        int SW, L, R;
        ContentArea expected;
    } const cases[] = {
        {ButtonShape::Rectangle, 100, 0, 100, {0, 100, 100}},
        {ButtonShape::ShadedEllipse, 100, 0, 100, {0, 100, 100}},
        {ButtonShape::SlantedLeft, 100, 31, 100, {24, 100, 76}},
        {ButtonShape::SlantedRight, 100, 0, 69, {0, 79, 79}},
        {ButtonShape::Parallelogram, 100, 31, 69, {24, 79, 55}},
        {ButtonShape::PictureOutlined, 60, 0, 60, {3, 57, 57}},
    };
    for (const auto& c : cases) {
        const ContentArea a = contentArea(c.shape, c.SW, c.L, c.R);
        EXPECT_EQ(a.left, c.expected.left) << "shape " << codeNumber(c.shape);
        EXPECT_EQ(a.rightLimit, c.expected.rightLimit) << "shape " << codeNumber(c.shape);
        EXPECT_EQ(a.width, c.expected.width) << "shape " << codeNumber(c.shape);
    }
}

}  // namespace
}  // namespace vistrelo::buttons
