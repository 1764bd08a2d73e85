// The paint dispatcher: one renderer per style paints the whole button into the back
// buffer, the buffer goes to the window in one step, shaped buttons get their outline.
#include "buttons/lumo_buttons_h.h"

#include <cmath>

using namespace vistrelo::buttons;

lumoButtons_H::Renderer lumoButtons_H::rendererFor(int style)
{
    switch (style) {
    case 0: return &lumoButtons_H::RenderStyle0;
    case 1: return &lumoButtons_H::RenderStyle1;
    case 2: return &lumoButtons_H::RenderStyle2;
    case 3: return &lumoButtons_H::RenderStyle3;
    case 4: return &lumoButtons_H::RenderStyle4;
    case 5: return &lumoButtons_H::RenderStyle5;
    case 6: return &lumoButtons_H::RenderStyle6;
    case 7: return &lumoButtons_H::RenderStyle7;
    default: return nullptr;
    }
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
    if (buffer_.image().isNull()) {
        surfaceStale_ = true;  // nothing to draw on until the first resize
        return;
    }
    ++redrawCount_;
    EdgePoints points{};
    EdgeColours colours{};
    short edgeState = 0;
    short result = 0;
    if (const Renderer renderer = rendererFor(buttonStyle_))
        (this->*renderer)(points, colours, edgeState, result);
    const Colour frameColour = colours[12];
    if (result == 0)
        return;  // the window keeps its previous picture
    BackBuffer(false);
    if (result > 1 && buttonShape_ >= 4 && buttonShape_ <= 8)
        OutlineShape(frameColour);
    surfaceStale_ = false;
    if (refreshSurface && !painting_)
        update();
}

void lumoButtons_H::PaintBackground(Colour face, short& edgeState, short& result, Colour& gradient, Colour& hover)
{
    result = ShapeFrame();
    if (result == 0)
        return;
    const bool pushed = pressedLook();
    edgeState = pushed ? 2 : flag(kDefaultLook) ? 1 : 0;
    if (hover < 0)
        hover = face;
    const bool hoverFill = hovering_ && ((mode_ == 0 && !pushed) || (mode_ > 0 && !value_));
    const Colour fill = hoverFill ? hover : face;
    const int SW = buffer_.width();
    const int SH = buffer_.height();

    if (gradientMode_ != 0 && !value_ && buttonShape_ < 7) {
        if (hovering_ && !pushed && gradientColor_ != hoverBackColor_) {
            buffer_.DrawRect(0, 0, SW, SH, hover);  // a plain hover fill replaces the gradient
        } else {
            if (gradient < 0)
                gradient = face;
            buffer_.GradientFill(face, gradient, gradientMode_, screenPixels());
        }
    } else if (buttonStyle_ == 2 && (Enabled() || mode_ > 0) && SH > 0) {
        // The shine: each row a little darker, 25 below the fill at the bottom edge.
        const float perRow = 25.0f / float(SH);
        for (int i = 0; i <= SH; ++i) {
            const auto d = std::int16_t(std::nearbyint(-perRow * float(i)));
            buffer_.DrawRect(0, i, SW, i + 1, Shade(fill, d, true));
        }
    } else {
        buffer_.DrawRect(0, 0, SW, SH, fill);
    }
}

void lumoButtons_H::settleResult(EdgeColours& colours, short& result) const
{
    if (buttonShape_ < 6 || (buttonShape_ == 6 && !hovering_ && !pressedLook()))
        result = 1;
    else
        colours[12] = kBlack;  // shapes 6 to 8 are framed in black
}
