// The styles as functions of a button's state: no widget, only a back buffer.
#include "buttons/style_render.h"

#include <gtest/gtest.h>

namespace vistrelo::buttons {
namespace {

// A command button at rest of `width` x `height`, its face already chosen.
RenderInput restingButton(ButtonStyle style, int width, int height, Colour face)
{
    // Every state's face colour is the same, so a state change cannot alter the face; faceRight =
    // width makes the face span the whole button.
    RenderInput in;
    in.width = width;
    in.height = height;
    in.style = style;
    in.faceRight = width;
    in.faceColor = face;
    in.pressedFaceColor = face;
    in.hoverFaceColor = face;
    in.checkedFaceColor = face;
    // This must come after the fields above, since styleBackground reads them; in.face is whatever
    // it gives for this input.
    in.face = styleBackground(in).face;
    return in;
}

// The face filled in, then the style's bevel and corner pixels drawn over it.
BackBuffer drawn(const RenderInput& in, const StyleDrawing& drawing)
{
    BackBuffer buffer;
    buffer.createSurface();
    buffer.createBitmap(QSize(in.width, in.height));
    // The face is filled before the edges, so any pixel a style leaves undrawn reads as the face
    // colour.
    buffer.DrawRect(0, 0, in.width, in.height, in.face);
    drawStyleEdges(buffer, in, drawing);
    return buffer;
}

TEST(StyleRender, FaceColoursPerStyle)
{
    const struct {
        ButtonStyle style;
        FaceColours expected;
    } cases[] = {
        {ButtonStyle::Classic, {0xC0C0C0, 0xC0C0C0, 0x336699, 0xE0E0DF}},
        {ButtonStyle::RoundedBevel, {0xF1F1F0, 0xCAD2D0, 0x3F96C9, 0xD6E0DF}},
        {ButtonStyle::ThinFrame, {0xC0C0C0, 0x8D8D8C, 0x336699, 0xADADAB}},
        {ButtonStyle::Darkening, {0xE0E0DF, 0x717170, 0x5285B8, 0x8B9190}},
    };
    for (const auto& c : cases) {
        // The third argument comes back unchanged as the hover face for styles 0 and 3, but styles
        // 2 and 7 derive their own hover face from it.
        const FaceColours faces = faceColours(c.style, 0xC0C0C0, 0x336699);
        EXPECT_EQ(faces.normal, c.expected.normal) << "style " << codeNumber(c.style);
        EXPECT_EQ(faces.pressed, c.expected.pressed) << "style " << codeNumber(c.style);
        EXPECT_EQ(faces.hover, c.expected.hover) << "style " << codeNumber(c.style);
        EXPECT_EQ(faces.checked, c.expected.checked) << "style " << codeNumber(c.style);
    }
}

// On a 10 x 10 button the outer ring sits on the last row and column, the middle ring one pixel in
// (row 1, column 8), and the inner ring two in (row 2, column 7). Each ring is one pixel shorter
// at each end, so the face shows from (3, 3) to (6, 6).
TEST(StyleRender, TenByTenButtonHasItsRingsAtTheGivenRectangles)
{
    // Style 1: white top-left and grey bottom-right on the inner and middle rings, black
    // outer ring, so each ring shows where it lies.
    const RenderInput in = restingButton(ButtonStyle::TwoLineBevel, 10, 10, 0x00FF00);
    const BackBuffer buffer = drawn(in, renderTwoLineBevel(in));
    for (int i = 0; i <= 9; ++i) {
        EXPECT_EQ(buffer.pixel(i, 9), kBlack) << "outer bottom " << i;
        EXPECT_EQ(buffer.pixel(9, i), kBlack) << "outer right " << i;
    }
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(buffer.pixel(i, 1), kWhite) << "middle top " << i;
        EXPECT_EQ(buffer.pixel(8, i), kGrey) << "middle right " << i;
    }
    for (int i = 2; i <= 6; ++i) {
        EXPECT_EQ(buffer.pixel(i, 2), kWhite) << "inner top " << i;
        EXPECT_EQ(buffer.pixel(7, i), kGrey) << "inner right " << i;
    }
    EXPECT_EQ(buffer.pixel(3, 3), 0x00FF00);
    EXPECT_EQ(buffer.pixel(6, 6), 0x00FF00);
}

TEST(StyleRender, Style7CornerPixels)
{
    // Back colour 0xC0C0C0 gives the face F = Shade(0xC0C0C0, 31) = 0xE0E0DF.
    const Colour F = 0xE0E0DF;
    // 0xFFFFFE and 0x96A19F are F's light and dark blue-scaled shades, matching the style 7
    // colours in styles_test.cpp.
    const RenderInput in = restingButton(ButtonStyle::Darkening, 100, 30, F);
    const BackBuffer buffer = drawn(in, renderDarkening(in));
    const struct {
        QPoint at;
        Colour colour;
    } corners[] = {
        {{3, 3}, kWhite},   {{1, 27}, F},      {{2, 2}, 0xFFFFFE}, {{1, 28}, kBlack},         {{1, 1}, kBlack},
        {{96, 26}, F},      {{97, 1}, F},      {{97, 27}, 0x96A19F}, {{98, 28}, kBlack},      {{98, 1}, kBlack},
    };
    for (const auto& c : corners)
        EXPECT_EQ(buffer.pixel(c.at.x(), c.at.y()), c.colour) << c.at.x() << "," << c.at.y();
}

TEST(StyleRender, RoundAndCustomShapesGetNoBevelAndRoundOnesAtRestNoFrame)
{
    // Covers all eight styles with shapes 4 to 8. None gets a bevel or corner pixels; at rest
    // style 2 and shapes up to 6 show unframed, while shapes 7 and 8 keep their shape frame.
    for (int style = 0; style <= 7; ++style) {
        for (int shape = 4; shape <= 8; ++shape) {
            SCOPED_TRACE(testing::Message() << "style " << style << " shape " << shape);
            RenderInput in = restingButton(static_cast<ButtonStyle>(style), 80, 40, 0xC0C0C0);
            in.shape = static_cast<ButtonShape>(shape);
            const StyleDrawing drawing = renderStyle(in);
            EXPECT_FALSE(drawing.drawEdges);
            EXPECT_TRUE(drawing.corners.empty());
            if (style == 2)
                EXPECT_EQ(drawing.outcome, RenderOutcome::ShowUnframed) << "no default look, no hover";
            else if (shape <= 6)
                EXPECT_EQ(drawing.outcome, RenderOutcome::ShowUnframed);
            else
                EXPECT_EQ(drawing.outcome, RenderOutcome::KeepShapeFrame);
        }
    }
}

TEST(StyleRender, Style2RoundShapesShowTheirStateInTheOutline)
{
    RenderInput in = restingButton(ButtonStyle::RoundedBevel, 80, 40, 0xC0C0C0);
    in.shape = ButtonShape::ShadedEllipse2;
    in.defaultLook = true;
    EXPECT_EQ(renderRoundedBevel(in).edgeColours[12], 0xEF826B) << "default: blue";
    EXPECT_EQ(renderRoundedBevel(in).outcome, RenderOutcome::KeepShapeFrame);
    // defaultLook stays true while hovering is set, so the orange hover colour takes precedence
    // over the blue default one.
    in.hovering = true;
    EXPECT_EQ(renderRoundedBevel(in).edgeColours[12], 0x0096E7) << "under the pointer: orange";
    EXPECT_FALSE(renderRoundedBevel(in).focus) << "style 2 draws no focus indicator";
}

TEST(StyleRender, FocusRequestsFollowTheStyle)
{
    RenderInput in = restingButton(ButtonStyle::ThinFrame, 100, 30, 0xC0C0C0);
    const StyleDrawing thin = renderThinFrame(in);
    ASSERT_TRUE(thin.focus);
    EXPECT_EQ(thin.focus->colour, 0xCC9999);
    EXPECT_TRUE(thin.focus->solid);
    EXPECT_TRUE(thin.focus->aroundContent);
    EXPECT_FALSE(thin.valueFlag) << "style 3's content never shifts";

    in = restingButton(ButtonStyle::Classic, 100, 30, 0xC0C0C0);
    // A checked check box under style 0 asks for a solid black focus frame, not the unchecked
    // style's look.
    in.mode = ButtonMode::CheckBox;
    in.value = true;
    const StyleDrawing checked = renderClassic(in);
    ASSERT_TRUE(checked.focus);
    EXPECT_EQ(checked.focus->colour, kBlack) << "a sunken box frames its focus in black";
    EXPECT_TRUE(checked.focus->solid) << "solid while checked";
}

TEST(StyleRender, Style7KeepsItsCaptionColourWhileHoveredUnlessAHoverColourIsSet)
{
    RenderInput in = restingButton(ButtonStyle::Darkening, 100, 30, 0xE0E0DF);
    in.foreColour = 0x0000FF;
    in.foreColorProperty = 0x0000FF;
    in.hoverForeColorProperty = 0x0000FF;
    // Hover and fore colour properties are equal here, so the hover caption colour is the fore
    // colour, and the focus frame takes that colour too.
    StyleDrawing drawing = renderDarkening(in);
    ASSERT_TRUE(drawing.hoverCaptionColour);
    EXPECT_EQ(*drawing.hoverCaptionColour, 0x0000FF);
    EXPECT_EQ(drawing.focus->colour, 0x0000FF);
    // A different hover colour clears the hover caption colour, and the focus frame colour becomes
    // kNoColour.
    in.hoverForeColorProperty = 0x00FF00;
    drawing = renderDarkening(in);
    EXPECT_FALSE(drawing.hoverCaptionColour);
    EXPECT_EQ(drawing.focus->colour, kNoColour);
}

TEST(StyleRender, Style5AtRestDrawsNoSideWhileRunningAndADottedFrameWhileDesigned)
{
    RenderInput in = restingButton(ButtonStyle::FlatUntilHover, 100, 30, 0xC0C0C0);
    in.containerBackColor = 0xC0C0C0;
    StyleDrawing drawing = renderFlatUntilHover(in);
    // The edge table is read from index 1 to 12. With the container the same grey as the back, no
    // side is drawn at run time.
    for (int side = 1; side <= 12; ++side)
        EXPECT_EQ(drawing.edgeColours[std::size_t(side)], kNoColour) << side;
    EXPECT_EQ(drawing.outerPenStyle, kPenSolid);
    // While designing, side 9 is drawn in the container's shade with a dotted outer pen, so the
    // otherwise invisible button can be seen.
    in.designing = true;
    drawing = renderFlatUntilHover(in);
    EXPECT_EQ(drawing.edgeColours[9], 0x818180) << "Shade(0xC0C0C0, -64)";
    EXPECT_EQ(drawing.outerPenStyle, kPenDot);
}

}  // namespace
}  // namespace vistrelo::buttons
