/*
 * Tests the shapes as a live button applies them, through ButtonFixture's button, container,
 * makeButton and loadButton, and through the LumoProbe from probe(). The mask is read straight
 * after each setter with no Refresh, so style, shape, picture and enabled changes must update it
 * themselves, and several results are compared with the pure functions of shape_geometry.h.
 * Slanted and picture shapes can also resize the widget; the probe shows the face limits, inner
 * regions, buffers and state flags that follow. The last tests drive the custom click move by
 * setting state flags directly and calling Refresh.
 */
#include "button_fixture.h"
#include "buttons/shape_geometry.h"
#include "region_assert.h"

namespace vistrelo::test {
namespace {

using Shapes = ButtonFixture;

TEST_F(Shapes, RectangleOfStyle0CoversTheWindowAndGoesToTheMask)
{
    // The fixture's button is 100 x 30 at style 0, so its mask is the whole window.
    EXPECT_TRUE(button->mask().contains(QRect(0, 0, 100, 30)));
    button->setButtonStyle(ButtonStyle::TwoLineBevel);
    for (const QPoint corner : {QPoint(0, 0), QPoint(0, 29), QPoint(99, 0), QPoint(99, 29)})
        EXPECT_FALSE(button->mask().contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(SameRegion(button->mask(), buttons::rectangleShape(100, 30, ButtonStyle::TwoLineBevel, true)));
}

TEST_F(Shapes, Style3CutsCornersOnlyWhileEnabled)
{
    button->setButtonStyle(ButtonStyle::ThinFrame);
    EXPECT_TRUE(button->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(button->mask().contains(QPoint(99, 29)));
    // Disabling restores the square corners and enabling cuts them again, so the mask follows the
    // enabled state both ways.
    button->setEnabled(false);
    EXPECT_TRUE(button->mask().contains(QPoint(99, 29)));
    EXPECT_TRUE(button->mask().contains(QPoint(99, 0)));
    button->setEnabled(true);
    EXPECT_FALSE(button->mask().contains(QPoint(99, 29)));
    EXPECT_TRUE(button->mask().contains(QPoint(0, 0)));
}

TEST_F(Shapes, SlantedShapeWidensANarrowButton)
{
    // A 24 x 20 button widens to slantedWidth(24, 20) = 29, and its face limits match what
    // slantedShape gives for that size.
    lumoButtons_H* narrow = makeButton(QSize(24, 20));
    narrow->setButtonShape(ButtonShape::SlantedLeft);
    EXPECT_EQ(narrow->width(), 29);
    EXPECT_EQ(probe(narrow).faceLeft(), 21);
    EXPECT_EQ(probe(narrow).faceRight(), 29);
    EXPECT_EQ(probe(narrow).backBuffer().image().size(), QSize(29, 20)) << "the buffer follows the new size";
    // A slanted shape has no inner region.
    EXPECT_FALSE(probe(narrow).innerRegion1().has_value());
}

TEST_F(Shapes, ShownButtonWidensThroughItsOwnResizeEvent)
{
    container->resize(200, 100);
    container->show();
    lumoButtons_H* narrow = makeButton(QSize(24, 20));
    narrow->show();
    // Here the button is visible, so the widening arrives through its resize event; the surface
    // must still end up 29 x 20.
    narrow->setButtonShape(ButtonShape::Parallelogram);
    EXPECT_EQ(narrow->width(), 29);
    EXPECT_EQ(probe(narrow).faceLeft(), 21);
    EXPECT_EQ(probe(narrow).faceRight(), 8);
    EXPECT_EQ(probe(narrow).surface().size(), QSize(29, 20));
}

TEST_F(Shapes, EllipsesFourAndFiveAreTheSame)
{
    lumoButtons_H* four = makeButton(QSize(80, 40));
    lumoButtons_H* five = makeButton(QSize(80, 40));
    four->setButtonShape(ButtonShape::ShadedEllipse);
    five->setButtonShape(ButtonShape::ShadedEllipse2);
    EXPECT_TRUE(SameRegion(four->mask(), five->mask()));
    // Shapes 4 and 5 must match in mask, both inner regions and drawn surface. The inner boxes are
    // inset by one and two pixels, like ellipseShape(80, 40, 1) and (80, 40, 2).
    EXPECT_TRUE(SameRegion(*probe(four).innerRegion1(), *probe(five).innerRegion1()));
    EXPECT_TRUE(SameRegion(*probe(four).innerRegion2(), *probe(five).innerRegion2()));
    EXPECT_EQ(probe(four).surface(), probe(five).surface());
    EXPECT_EQ(probe(four).innerRegion1()->boundingRect(), QRect(1, 1, 78, 38));
    EXPECT_EQ(probe(four).innerRegion2()->boundingRect(), QRect(2, 2, 76, 36));
    EXPECT_FALSE(four->mask().contains(QPoint(0, 0)));
}

TEST_F(Shapes, CustomShapeTakesThePicturesOutlineAndProportions)
{
    // 40 x 20 picture whose content is the block (10, 4)-(29, 15); the rest is key colour,
    // with one pixel within 3 of the key inside the content.
    Picture picture = framedBitmap(QSize(40, 20), QRect(10, 4, 20, 12));
    QImage image = picture.image();
    image.setPixel(15, 8, qRgb(3, 252, 2));
    picture = Picture(image, Picture::Kind::Bitmap);

    // FitPicture(80, 80, 40, 20) gives 80 x 40, which is why the square button shrinks and the
    // picture is stretched by exactly 2.
    lumoButtons_H* shaped = makeButton(QSize(80, 80));
    shaped->setPicture(picture);
    shaped->setButtonShape(ButtonShape::PictureOutlined);
    EXPECT_EQ(shaped->size(), QSize(80, 40)) << "the square button shrinks to the picture's proportions";

    // Stretched by 2: content (20, 8)-(59, 31), the near-key pixel at (30, 16)-(31, 17).
    const QRegion expected = QRegion(20, 8, 40, 24) - QRegion(30, 16, 2, 2);
    EXPECT_TRUE(SameRegion(shaped->mask(), expected));
    EXPECT_TRUE(SameRegion(shaped->mask(), expected));
    // The inner regions start one and two pixels inside the shape's box.
    EXPECT_EQ(probe(shaped).innerRegion1()->boundingRect().topLeft(), QPoint(21, 9));
    EXPECT_EQ(probe(shaped).innerRegion2()->boundingRect().topLeft(), QPoint(22, 10));
    // The shape bitmap is kept at the widget's fitted size, not at the picture's 40 x 20.
    EXPECT_EQ(probe(shaped).shapeBitmap().size(), QSize(80, 40));
}

TEST_F(Shapes, RemovingThePictureOfACustomShapeMakesItRectangular)
{
    button->setPicture(framedBitmap(QSize(40, 20), QRect(10, 4, 20, 12)));
    button->setButtonShape(ButtonShape::PictureShaded);
    const QRegion before = button->mask();
    // An empty Picture turns a picture shape back into Rectangle, with a mask covering the whole
    // window.
    button->setPicture(Picture());
    EXPECT_EQ(button->ButtonShape(), ButtonShape::Rectangle);
    EXPECT_FALSE(SameRegion(button->mask(), before));
    EXPECT_TRUE(button->mask().contains(QRect(QPoint(0, 0), button->size())));
}

TEST_F(Shapes, LoadedCustomShapeWithoutAPictureKeepsTheWindowsRegion)
{
    PropertyBag bag;
    bag.set(QStringLiteral("Shape"), 7);
    lumoButtons_H* b = loadButton(bag, QSize(50, 20));
    EXPECT_EQ(b->ButtonShape(), ButtonShape::PictureOutlined);
    // Loading shape 7 with no picture computes no region, so the mask stays empty and the size is
    // kept.
    EXPECT_TRUE(b->mask().isEmpty()) << "no region was ever assigned";
    EXPECT_EQ(b->size(), QSize(50, 20));
}

TEST_F(Shapes, CustomClickMovesACommandButtonWhilePressed)
{
    button->move(10, 10);
    button->setCustomClick(ClickMove::DownRight);
    LumoProbe p = probe();
    // Pressed and over together move the button by (1, 1) on Refresh and set kMoved. While kMoved
    // is set a second Refresh does not move it again; leaving only kMoved moves it back and clears
    // the flag.
    p.setStateFlags(LumoProbe::kPressed | LumoProbe::kOver);
    button->Refresh();
    EXPECT_EQ(button->pos(), QPoint(11, 11));
    EXPECT_TRUE(p.stateFlags() & LumoProbe::kMoved);
    button->Refresh();
    EXPECT_EQ(button->pos(), QPoint(11, 11)) << "moved once";
    p.setStateFlags(LumoProbe::kMoved);
    button->Refresh();
    EXPECT_EQ(button->pos(), QPoint(10, 10));
    EXPECT_FALSE(p.stateFlags() & LumoProbe::kMoved);
}

TEST_F(Shapes, CustomClickLeavesCheckBoxesInPlace)
{
    button->move(10, 10);
    button->setCustomClick(ClickMove::DownRight);
    // In check box mode the same flags leave the position alone.
    button->setMode(ButtonMode::CheckBox);
    probe().setStateFlags(LumoProbe::kPressed | LumoProbe::kOver);
    button->Refresh();
    EXPECT_EQ(button->pos(), QPoint(10, 10));
}

}  // namespace
}  // namespace vistrelo::test
