// The eight styles as functions of the button's state: each says which colours its face,
// caption, bevel rings, corner pixels and focus indicator take. Bevels and corner pixels
// belong to rectangles and slanted shapes only; round and custom shapes get their outline
// from the shape framing.
#include "buttons/style_render.h"

#include <algorithm>
#include <initializer_list>

namespace vistrelo::buttons {

namespace {

// The light bevel colour that renderClassic uses when the button is not pressed.
constexpr Colour kLightGrey = 0xE9E9E9;

// Sides are addressed by their own numbers, used directly as indices; no call here sets entry 0.
void setSides(EdgeColours& colours, std::initializer_list<int> sides, Colour colour)
{
    for (const int side : sides)
        colours[std::size_t(side)] = colour;
}

// The face of a checked box or option button, else the normal face.
Colour checkedOrNormalFace(const RenderInput& in)
{
    // A command button never takes the checked face, even with value set.
    return !in.isCommand() && in.value ? in.checkedFaceColor : in.faceColor;
}

// The caption colour of disabled boxes in the plain styles: grey; -1 leaves it to the
// caption step.
Colour plainCaptionColour(const RenderInput& in)
{
    return in.enabled || in.isCommand() ? kNoColour : kGrey;
}

// The last steps of every style but 2: shapes 6 to 8 keep the shape step's framing, in
// black, unless a plain ellipse is at rest; then the focus indicator.
StyleDrawing finished(const RenderInput& in, StyleDrawing out, const FocusRequest& focus)
{
    // edgeColours[12] is the outer ring. Custom shapes, and an outlined ellipse while hovered or
    // pressed, get a black outline; every other shape, including a resting outlined ellipse, is
    // shown unframed.
    const bool outlinedActive = in.shape == ButtonShape::OutlinedEllipse && (in.hovering || in.pressedLook());
    if (isCustomShape(in.shape) || outlinedActive) {
        out.edgeColours[12] = kBlack;
        out.outcome = RenderOutcome::KeepShapeFrame;
    } else {
        out.outcome = RenderOutcome::ShowUnframed;
    }
    out.focus = focus;
    return out;
}

// Content that shifts when checked, in the plain caption colour.
StyleDrawing plainContent(const RenderInput& in)
{
    StyleDrawing out;
    out.captionColour = plainCaptionColour(in);
    out.valueFlag = in.value;
    out.modeFlag = !in.isCommand();
    return out;
}

// Styles 1 and 4: sunken (2) while held as a box or checked, with a black focus frame;
// otherwise raised (1) unless pressed, the focus frame of slanted shapes a shade of the face.
int sunkenOrRaised(const RenderInput& in, Colour& focusColour)
{
    if (in.heldOrChecked()) {
        focusColour = kBlack;
        return 2;
    }
    // A rectangle keeps the caller's focus colour. Other straight-edged shapes take the face
    // darkened by 48.
    if (in.shape != ButtonShape::Rectangle)
        focusColour = Shade(in.face, -48, false);
    const int edgeState = initialEdgeState(in);
    // initialEdgeState gives 0, 1 or 2, so states 0 and 1 both become raised (1) and a pressed
    // look passes 2 through as sunken.
    return edgeState < 2 ? 1 : edgeState;
}

}  // namespace

FaceColours faceColours(ButtonStyle style, Colour back, Colour hoverBack)
{
    // Styles that fall to the default case keep back and hoverBack unshaded and use white darkened
    // by 32 as the checked face. Thin frame also leaves the normal and hover faces unshaded.
    FaceColours faces{back, back, hoverBack, 0};
    switch (style) {
    case ButtonStyle::Darkening:
        faces.normal = Shade(back, 31, false);
        faces.pressed = Shade(kGrey, -16, false);
        faces.hover = Shade(hoverBack, 31, false);
        faces.checked = Shade(kGrey, 16, true);
        break;
    case ButtonStyle::RoundedBevel:
        faces.normal = Shade(back, 48, true);
        faces.pressed = Shade(faces.normal, -32, true);
        faces.hover = Shade(hoverBack, 48, true);
        faces.checked = Shade(kWhite, -32, true);
        break;
    case ButtonStyle::ThinFrame:
        faces.pressed = Shade(kGrey, 12, false);
        faces.checked = Shade(faces.pressed, 31, false);
        break;
    default: faces.checked = Shade(kWhite, -32, false); break;
    }
    return faces;
}

int initialEdgeState(const RenderInput& in)
{
    // A pressed look wins over the default look: 2 when pressed, 1 for the default button, 0 at
    // rest.
    return in.pressedLook() ? 2 : in.defaultLook ? 1 : 0;
}

Background styleBackground(const RenderInput& in)
{
    switch (in.style) {
    case ButtonStyle::RoundedBevel: {
        const Colour base = checkedOrNormalFace(in);
        Colour face = base;
        // A command button takes the pressed face only when there is no gradient; otherwise a
        // disabled command button darkens its face by 24. Boxes keep the checked-or-normal face.
        if (in.isCommand()) {
            if (in.pressedLook() && in.gradientMode == 0)
                face = in.pressedFaceColor;
            else
                face = in.enabled ? base : Shade(base, -24, true);
        }
        Colour gradient = face;
        // A custom shape's gradient always equals its face.
        if (!isCustomShape(in.shape) && in.gradientMode != 0)
            gradient = Shade(in.gradientColour, 48, true);
        return {face, gradient};
    }
    case ButtonStyle::ThinFrame: {
        Colour face = in.faceColor;
        // Boxes and option buttons show the checked face while set; command buttons show the
        // pressed face while pressed.
        if (!in.isCommand() && in.value)
            face = in.checkedFaceColor;
        else if (in.isCommand() && in.pressedLook())
            face = in.pressedFaceColor;
        return {face, in.gradientColour};
    }
    case ButtonStyle::Darkening: {
        Colour face = in.faceColor;
        if (in.isCommand() && in.pressedLook())
            face = in.pressedFaceColor;
        else if (!in.isCommand() && in.value)
            face = in.checkedFaceColor;
        Colour gradient = face;
        // A set value suppresses the gradient, which then stays equal to the face.
        if (!in.value && in.gradientMode != 0) {
            gradient = Shade(in.gradientColour, 31, false);
            if (in.pressedLook())
                face = in.faceColor;  // the gradient is drawn unpressed
        }
        return {face, gradient};
    }
    // The remaining styles use the checked-or-normal face and pass the gradient colour through
    // unshaded.
    default: return {checkedOrNormalFace(in), in.gradientColour};
    }
}

StyleDrawing renderClassic(const RenderInput& in)
{
    StyleDrawing out = plainContent(in);
    // The focus colour starts as the caption colour, which is -1 for enabled and command buttons;
    // DrawFocus draws a negative colour in black.
    Colour focusColour = out.captionColour;
    if (hasStraightEdges(in.shape)) {
        int edgeState = initialEdgeState(in);
        // The light side is the face itself while pressed and light grey otherwise; a held or
        // checked button always uses light grey.
        Colour light = in.pressedLook() ? in.face : kLightGrey;
        const bool sunken = in.heldOrChecked();
        if (sunken) {
            // State 3 (held or checked) differs from the pressed state 2 only in sides 7 and 8:
            // they take the light colour instead of grey.
            edgeState = 3;
            light = kLightGrey;
            focusColour = kBlack;
        } else if (in.shape != ButtonShape::Rectangle) {
            focusColour = Shade(in.face, -48, false);
        }
        EdgeColours& sides = out.edgeColours;
        // Sides form rings of four: 1 to 4, 5 to 8 and 9 to 12. The last is the outer ring, the
        // one renderRoundedBevel colours with outer.
        switch (edgeState) {
        case 0:
            setSides(sides, {1, 2, 3, 4}, kNoColour);
            setSides(sides, {5, 6}, light);
            setSides(sides, {7, 8}, kGrey);
            break;
        case 1:
            setSides(sides, {1, 2}, light);
            setSides(sides, {3, 4}, kGrey);
            setSides(sides, {5, 6}, kWhite);
            setSides(sides, {7, 8}, kBlack);
            break;
        case 2:
            setSides(sides, {1, 2, 3, 4, 5, 6}, kNoColour);
            setSides(sides, {7, 8}, kGrey);
            break;
        default:
            setSides(sides, {1, 2, 3, 4, 5, 6}, kNoColour);
            setSides(sides, {7, 8}, light);
            break;
        }
        if (sunken) {
            // Sunken swaps the outer ring to black on 9 and 10 and white on 11 and 12. Raised uses
            // white on 9 and 10, except the default button, which gets black on all four.
            setSides(sides, {9, 10}, kBlack);
            setSides(sides, {11, 12}, kWhite);
        } else {
            setSides(sides, {9, 10}, in.defaultLook ? kBlack : kWhite);
            setSides(sides, {11, 12}, kBlack);
        }
        out.drawEdges = true;
    }
    return finished(in, out, FocusRequest{focusColour, in.value, false});
}

StyleDrawing renderTwoLineBevel(const RenderInput& in)
{
    StyleDrawing out = plainContent(in);
    Colour focusColour = out.captionColour;
    if (hasStraightEdges(in.shape)) {
        // sunkenOrRaised returns only 1 or 2, so this swaps white and grey between the two pairs
        // of both inner rings.
        const bool sunken = sunkenOrRaised(in, focusColour) == 2;
        setSides(out.edgeColours, {1, 2, 5, 6}, sunken ? kGrey : kWhite);
        setSides(out.edgeColours, {3, 4, 7, 8}, sunken ? kWhite : kGrey);
        setSides(out.edgeColours, {9, 10, 11, 12}, kBlack);
        out.drawEdges = true;
    }
    return finished(in, out, FocusRequest{focusColour, in.value, false});
}

StyleDrawing renderRoundedBevel(const RenderInput& in)
{
    StyleDrawing out;
    // A disabled caption is the face darkened by 104.
    out.captionColour = in.enabled ? kBlack : Shade(in.face, -104, true);
    out.valueFlag = in.value;
    out.modeFlag = true;
    // This style does not call finished(), so it sets its outcome itself and leaves focus at its
    // default. Only a resting round or custom shape switches to ShowUnframed.
    out.outcome = RenderOutcome::KeepShapeFrame;

    if (!hasStraightEdges(in.shape)) {
        // Round and custom shapes show their state in the outline colour only.
        if (in.defaultLook && !in.hovering)
            out.edgeColours[12] = 0xEF826B;
        else if (in.hovering)
            out.edgeColours[12] = 0x0096E7;
        else
            out.outcome = RenderOutcome::ShowUnframed;
        return out;
    }

    const Colour base = checkedOrNormalFace(in);
    Colour outer = 0x733C00;
    if (in.enabled) {
        int edgeState = initialEdgeState(in);
        // A held or checked button uses the default family if it is the default button, and the
        // pressed shades otherwise.
        if (in.heldOrChecked())
            edgeState = in.defaultLook ? 1 : 2;
        // The pointer over an unpressed button overrides every other state. The default family
        // also needs showFocusRect; without it the button falls back to the rest shades.
        if (in.over && !in.pressed)
            edgeState = 3;
        else if (edgeState == 1 && !in.showFocusRect)
            edgeState = 0;
        const auto shade = [base](std::int16_t delta) { return Shade(base, delta, true); };
        struct Rings {
            Colour side[8];
        };
        // Rest: shades of the face. Default: the blue family. Pressed: shades again.
        // Under the pointer: the orange family.
        const Rings byState[4] = {
            {{shade(-10), shade(10), shade(-24), shade(-32), shade(-5), shade(16), shade(-36), shade(-48)}},
            {{0xF0D1B5, 0xF7D7BD, 0xF0D1B5, 0xE7AE8C, 0xE7AE8C, 0xFFDFBF, 0xE7AE8C, 0xEF826B}},
            {{shade(-22), shade(-24), base, shade(10), shade(-32), shade(-32), shade(5), shade(16)}},
            {{0x6BCBFF, 0x8CDBFF, 0x6BCBFF, 0x31B2FF, 0x31B2FF, 0xA6E9FF, 0x31B2FF, 0x0096E7}},
        };
        // edgeState can only be 0 to 3 here, so the clamp never changes it.
        const Rings& rings = byState[std::clamp(edgeState, 0, 3)];
        for (int side = 1; side <= 8; ++side)
            out.edgeColours[std::size_t(side)] = rings.side[side - 1];
    } else {
        setSides(out.edgeColours, {1, 2, 3, 4, 5, 6, 7, 8}, kNoColour);
        // When disabled, the inner rings get kNoColour and the outer ring is the face darkened by
        // 84.
        outer = Shade(base, -84, true);
    }
    setSides(out.edgeColours, {9, 10, 11, 12}, outer);
    out.drawEdges = true;

    // With the window region's corner cuts these round the corners.
    const int width = in.width;
    const int height = in.height;
    // Only square ends get corner pixels: faceLeft is 0 without a left slant, and faceRight equals
    // the width without a right slant.
    if (in.faceLeft == 0) {
        out.corners.push_back({QPoint(1, height - 2), outer});
        out.corners.push_back({QPoint(1, 1), outer});
    }
    if (in.faceRight == width) {
        out.corners.push_back({QPoint(width - 2, height - 2), outer});
        out.corners.push_back({QPoint(width - 2, 1), outer});
    }
    return out;
}

StyleDrawing renderThinFrame(const RenderInput& in)
{
    StyleDrawing out;
    // The caption is grey when enabled and a darker grey when disabled, never the fore colour.
    out.captionColour = in.enabled ? kGrey : Shade(kGrey, -16, false);
    out.valueFlag = false;  // the caption and picture never shift
    out.modeFlag = true;
    if (hasStraightEdges(in.shape)) {
        const Colour dark = Shade(kGrey, -26, false);
        Colour light = kWhite;
        EdgeColours& sides = out.edgeColours;
        // Enabled buttons and all boxes get bevel sides. A disabled command button has all eight
        // inner sides filled with the face and a dark outer ring.
        if (in.enabled || !in.isCommand()) {
            int edgeState = initialEdgeState(in);
            setSides(sides, {1, 2, 3, 4}, kNoColour);
            if (!in.isCommand())
                edgeState = in.value || in.held ? 2 : 3;
            if (edgeState < 2)
                edgeState = 1;
            setSides(sides, {5, 6}, edgeState == 2 ? in.face : kWhite);
            setSides(sides, {7, 8}, dark);
        } else {
            setSides(sides, {1, 2, 3, 4, 5, 6, 7, 8}, in.face);
            light = dark;
        }
        setSides(sides, {9, 10}, dark);
        setSides(sides, {11, 12}, light);
        out.drawEdges = true;
    }
    return finished(in, out, FocusRequest{0xCC9999, true, true});
}

StyleDrawing renderSingleFrame(const RenderInput& in)
{
    StyleDrawing out = plainContent(in);
    Colour focusColour = out.captionColour;
    if (hasStraightEdges(in.shape)) {
        setSides(out.edgeColours, {1, 2, 3, 4, 5, 6, 7, 8}, kNoColour);
        // Raised puts white on 9 and 10 and grey on 11 and 12, and sunken the reverse; the inner
        // rings stay kNoColour.
        const bool raised = sunkenOrRaised(in, focusColour) == 1;
        setSides(out.edgeColours, {9, 10}, raised ? kWhite : kGrey);
        setSides(out.edgeColours, {11, 12}, raised ? kGrey : kWhite);
        out.drawEdges = true;
    }
    return finished(in, out, FocusRequest{focusColour, in.value, false});
}

StyleDrawing renderFlatUntilHover(const RenderInput& in)
{
    Colour focusColour = kBlack;
    const bool checkedBox = !in.isCommand() && in.value;
    // A checked box keeps a black focus frame on any shape. Otherwise, shapes other than
    // rectangles take the container's background darkened by 32.
    if (!checkedBox && in.shape != ButtonShape::Rectangle)
        focusColour = Shade(in.containerBackColor, -32, false);
    StyleDrawing out = plainContent(in);

    if (in.designing && isEllipse(in.shape)) {
        // The designer's hint of where an invisible round button lies.
        out.designerEllipse = Shade(in.containerBackColor, -32, false);
    } else if (hasStraightEdges(in.shape)) {
        EdgeColours& sides = out.edgeColours;
        setSides(sides, {1, 2, 3, 4, 5, 6, 7, 8}, kNoColour);
        // The frame appears only while the pointer is over the button or it is set. It is sunken
        // (2) when held, checked or pressed, and raised (1) otherwise.
        if (in.over || in.value) {
            int edgeState = initialEdgeState(in);
            if (in.heldOrChecked())
                edgeState = 2;
            if (edgeState < 2)
                edgeState = 1;
            const bool raised = edgeState == 1;
            setSides(sides, {9, 10}, raised ? kWhite : kGrey);
            setSides(sides, {11, 12}, raised ? kGrey : kWhite);
        } else {
            Colour outer = kNoColour;  // no frame at all while the window runs
            if (in.designing) {
                outer = Shade(in.containerBackColor, -64, false);
                // A shade that comes out as 0 is replaced with white.
                if (outer == 0)
                    outer = kWhite;
            }
            setSides(sides, {9, 10, 11, 12}, outer);
        }
        out.drawEdges = true;
        // At design time the outer ring is drawn dotted; at run time it is solid.
        out.outerPenStyle = in.designing ? kPenDot : kPenSolid;
    }
    return finished(in, out, FocusRequest{focusColour, in.value, false});
}

StyleDrawing renderSoftBevel(const RenderInput& in)
{
    StyleDrawing out = plainContent(in);
    Colour focusColour = out.captionColour;
    if (hasStraightEdges(in.shape)) {
        const Colour dark = kGrey;
        // The light side is 0xDFDFDF lightened by 8; the dark side is plain grey.
        const Colour light = Shade(0xDFDFDF, 8, false);
        setSides(out.edgeColours, {1, 2, 3, 4}, kNoColour);
        int edgeState = 0;
        if (in.heldOrChecked()) {
            focusColour = kBlack;
            edgeState = 1;
        } else {
            // Held, checked and pressed buttons all sink to state 1. They differ only in the focus
            // colour: black when held or checked, a face shade on shapes other than rectangles
            // when merely pressed.
            edgeState = in.pressedLook() ? 1 : 0;
            if (in.shape != ButtonShape::Rectangle)
                focusColour = Shade(in.face, -48, false);
        }
        const bool raised = edgeState == 0;
        // Raised lights sides 5, 6, 9 and 10 and darkens 7, 8, 11 and 12; sunken swaps the two
        // colours.
        setSides(out.edgeColours, {5, 6, 9, 10}, raised ? light : dark);
        setSides(out.edgeColours, {7, 8, 11, 12}, raised ? dark : light);
        out.drawEdges = true;
    }
    return finished(in, out, FocusRequest{focusColour, in.value, false});
}

StyleDrawing renderDarkening(const RenderInput& in)
{
    const Colour face = in.face;
    Colour captionColour = kNoColour;
    // Pressed command buttons and set buttons show the caption in the face colour, or in the face
    // darkened by 32 when disabled and set. Otherwise the caption uses the fore colour; disabled
    // boxes get grey and disabled command buttons kNoColour.
    if ((in.pressedLook() && in.isCommand()) || in.value)
        captionColour = !in.enabled && in.value ? Shade(face, -32, true) : in.faceColor;
    else if (in.enabled)
        captionColour = in.foreColour;
    else
        captionColour = in.isCommand() ? kNoColour : kGrey;

    StyleDrawing out = plainContent(in);
    out.captionColour = captionColour;
    Colour focusColour = kNoColour;
    if (in.hoverForeColorProperty == in.foreColorProperty || in.value) {
        // A hovered button keeps its caption colour unless a distinct hover colour is set.
        out.hoverCaptionColour = captionColour;
        // The focus colour stays kNoColour unless this branch runs; then it is the hover fore
        // colour property itself.
        focusColour = in.hoverForeColorProperty;
    }

    if (hasStraightEdges(in.shape)) {
        int edgeState = initialEdgeState(in);
        if (in.heldOrChecked())
            edgeState = in.value ? 2 : 0;
        Colour light = Shade(face, 31, true);
        Colour dark = Shade(face, -64, true);
        Colour highlight = kWhite;
        Colour ringFace = face;
        if (edgeState == 2) {
            // Sunken rings are shaded from the face colour when a gradient is on, and from grey
            // otherwise.
            const Colour base = in.gradientMode != 0 ? in.faceColor : kGrey;
            ringFace = base;
            highlight = Shade(base, -32, false);
            light = Shade(base, -64, false);
            dark = Shade(base, -16, false);
        }
        EdgeColours& sides = out.edgeColours;
        setSides(sides, {1, 2}, highlight);
        setSides(sides, {3, 4}, ringFace);
        setSides(sides, {5, 6}, light);
        setSides(sides, {7, 8}, dark);
        setSides(sides, {9, 10, 11, 12}, kBlack);
        out.drawEdges = true;

        const int width = in.width;
        const int height = in.height;
        if (in.faceLeft == 0) {
            out.corners.push_back({QPoint(3, 3), highlight});
            out.corners.push_back({QPoint(1, height - 3), ringFace});
            out.corners.push_back({QPoint(2, 2), light});
            out.corners.push_back({QPoint(1, height - 2), kBlack});
            out.corners.push_back({QPoint(1, 1), kBlack});
        }
        if (in.faceRight == width) {
            out.corners.push_back({QPoint(width - 4, height - 4), ringFace});
            out.corners.push_back({QPoint(width - 3, 1), ringFace});
            out.corners.push_back({QPoint(width - 3, height - 3), dark});
            out.corners.push_back({QPoint(width - 2, height - 2), kBlack});
            out.corners.push_back({QPoint(width - 2, 1), kBlack});
        }
    }
    return finished(in, out, FocusRequest{focusColour, in.value, true});
}

StyleDrawing renderStyle(const RenderInput& in)
{
    switch (in.style) {
    case ButtonStyle::Classic: return renderClassic(in);
    case ButtonStyle::TwoLineBevel: return renderTwoLineBevel(in);
    case ButtonStyle::RoundedBevel: return renderRoundedBevel(in);
    case ButtonStyle::ThinFrame: return renderThinFrame(in);
    case ButtonStyle::SingleFrame: return renderSingleFrame(in);
    case ButtonStyle::FlatUntilHover: return renderFlatUntilHover(in);
    case ButtonStyle::SoftBevel: return renderSoftBevel(in);
    case ButtonStyle::Darkening: return renderDarkening(in);
    // An unknown style yields a default-constructed StyleDrawing.
    default: return {};
    }
}

void drawStyleEdges(BackBuffer& buffer, const RenderInput& in, const StyleDrawing& drawing)
{
    // The rings are drawn only when the style asked for them.
    if (drawing.drawEdges) {
        const EdgePoints points = edgePoints(in.width, in.height, in.faceLeft, in.faceRight, in.shape);
        drawEdges(buffer, points, drawing.edgeColours, drawing.outerPenStyle);
    }
    // Corner pixels are set after the rings, so they overwrite the ring colours where the two
    // meet.
    for (const CornerPixel& corner : drawing.corners)
        buffer.setPixel(corner.at.x(), corner.at.y(), corner.colour);
}

}  // namespace vistrelo::buttons
