// The paint dispatcher: one renderer per style paints the whole button into the back
// buffer, the buffer goes to the window in one step, shaped buttons get their outline.
#include "buttons/lumo_buttons_h.h"

#include <cmath>

using namespace vistrelo::buttons;

RenderInput lumoButtons_H::renderInput() const
{
    RenderInput in;
    in.width = width();
    in.height = height();
    in.style = buttonStyle_;
    in.shape = buttonShape_;
    in.mode = mode_;
    in.faceLeft = faceLeft_;
    in.faceRight = faceRight_;
    in.enabled = Enabled();
    in.value = value_;
    in.held = held_;
    in.hovering = hovering_;
    in.over = flag(kOver);
    in.pressed = flag(kPressed);
    in.defaultLook = flag(kDefaultLook);
    in.showFocusRect = showFocusRect_;
    in.designing = !userMode_;
    in.gradientMode = gradientMode_;
    in.gradientColour = TranslateColor(gradientColor_);
    in.foreColour = TranslateColor(foreColor_);
    in.foreColorProperty = foreColor_;
    in.hoverForeColorProperty = hoverForeColor_;
    in.faceColor = faceColor_;
    in.pressedFaceColor = pressedFaceColor_;
    in.hoverFaceColor = hoverFaceColor_;
    in.checkedFaceColor = checkedFaceColor_;
    in.containerBackColor = containerBackColor_;
    return in;
}

void lumoButtons_H::Redraw()
{
    redraw(true);
}

void lumoButtons_H::redraw(bool refreshSurface)
{
    if (drawingDelayed_) {
        surfaceStale_ = true;
        return;
    }
    if (layoutPending_)
        LayoutCaption();
    if (buffer_.image().isNull()) {
        surfaceStale_ = true;  // nothing to draw on until the first resize
        return;
    }
    ++redrawCount_;
    if (!isKnown(buttonStyle_))
        return;

    // What every style does first: its face and gradient, and the background.
    RenderInput input = renderInput();
    const Background background = styleBackground(input);
    input.face = background.face;
    short result = PaintBackground(background.face, background.gradient, hoverFaceColor_);
    if (result == 0)
        return;  // moved by a custom click: the window keeps its previous picture

    const StyleDrawing drawing = renderStyle(input);
    DrawContent(input.face, drawing.captionColour, drawing.valueFlag, drawing.modeFlag,
                drawing.hoverCaptionColour.value_or(hoverForeColor_));
    if (drawing.designerEllipse) {
        buffer_.removeClip();
        selectPen(*drawing.designerEllipse, 1, kPenDot);
        buffer_.ellipseOutline(0, 0, width() - 1, height() - 1);
        buffer_.setClip(innerRegion1_);
    }
    drawStyleEdges(buffer_, input, drawing);
    if (drawing.outcome == RenderOutcome::ShowUnframed)
        result = 1;
    if (drawing.focus)
        DrawFocus(*drawing.focus);

    BackBuffer(false);
    if (result > 1 && (isEllipse(buttonShape_) || isCustomShape(buttonShape_)))
        OutlineShape(drawing.edgeColours[12]);
    surfaceStale_ = false;
    if (refreshSurface && !painting_)
        update();
}

short lumoButtons_H::PaintBackground(Colour face, Colour gradient, Colour hover)
{
    const short result = ShapeFrame();
    if (result == 0)
        return result;
    const bool pushed = pressedLook();
    if (hover < 0)
        hover = face;
    const bool command = mode_ == ButtonMode::Command;
    const bool hoverFill = hovering_ && ((command && !pushed) || (!command && !value_));
    const Colour fill = hoverFill ? hover : face;
    const int bufferWidth = buffer_.width();
    const int bufferHeight = buffer_.height();

    if (gradientMode_ != 0 && !value_ && !isCustomShape(buttonShape_)) {
        if (hovering_ && !pushed && gradientColor_ != hoverBackColor_) {
            buffer_.DrawRect(0, 0, bufferWidth, bufferHeight, hover);  // a plain hover fill replaces the gradient
        } else {
            if (gradient < 0)
                gradient = face;
            buffer_.GradientFill(face, gradient, gradientMode_, screenPixels());
        }
    } else if (buttonStyle_ == ButtonStyle::RoundedBevel && (Enabled() || !command) && bufferHeight > 0) {
        // The shine: each row a little darker, 25 below the fill at the bottom edge.
        const float perRow = 25.0f / float(bufferHeight);
        for (int row = 0; row <= bufferHeight; ++row) {
            const auto delta = std::int16_t(std::nearbyint(-perRow * float(row)));
            buffer_.DrawRect(0, row, bufferWidth, row + 1, Shade(fill, delta, true));
        }
    } else {
        buffer_.DrawRect(0, 0, bufferWidth, bufferHeight, fill);
    }
    return result;
}
