// The eight renderers. Each picks its face, gradient and caption colours, paints the
// background and the content, and settles the result code Redraw acts on. Bevel rings,
// corner pixels and focus indicators are drawn by the style renderers proper; until
// they exist every style shows its face colours and content on the common background.
#include "buttons/lumo_buttons_h.h"

using namespace vistrelo::buttons;

void lumoButtons_H::renderPlain(EdgeColours& colours, short& edgeState, short& result)
{
    const Colour F = mode_ > 0 && value_ ? checkedFaceColor_ : faceColor_;
    Colour G = TranslateColor(gradientColor_);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    const Colour C = Enabled() || mode_ == 0 ? kNoColour : kGrey;
    bool modeFlag = mode_ > 0;
    DrawContent(F, C, value_, modeFlag);
    settleResult(colours, result);
}

void lumoButtons_H::RenderStyle0(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    renderPlain(colours, edgeState, result);
}

void lumoButtons_H::RenderStyle1(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    renderPlain(colours, edgeState, result);
}

void lumoButtons_H::RenderStyle2(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    const bool enabled = Enabled();
    const Colour P = mode_ > 0 && value_ ? checkedFaceColor_ : faceColor_;
    Colour F = P;
    if (mode_ == 0) {
        if (pressedLook() && gradientMode_ == 0)
            F = pressedFaceColor_;
        else
            F = enabled ? P : Shade(P, -24, true);
    }
    const Colour C = enabled ? kBlack : Shade(F, -104, true);
    Colour G = F;
    if (buttonShape_ < 7 && gradientMode_ != 0)
        G = Shade(TranslateColor(gradientColor_), 48, true);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    bool modeFlag = true;
    DrawContent(F, C, value_, modeFlag);
    if (buttonShape_ >= 4) {
        // Round and custom shapes show their state in the outline colour only.
        if (flag(kDefaultLook) && !hovering_)
            colours[12] = 0xEF826B;
        else if (hovering_)
            colours[12] = 0x0096E7;
        else
            result = 1;
    }
}

void lumoButtons_H::RenderStyle3(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    Colour F = faceColor_;
    if (mode_ > 0 && value_)
        F = checkedFaceColor_;
    else if (mode_ == 0 && pressedLook())
        F = pressedFaceColor_;
    Colour G = TranslateColor(gradientColor_);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    const Colour C = Enabled() ? kGrey : Shade(kGrey, -16, false);
    bool modeFlag = true;
    DrawContent(F, C, false, modeFlag);  // style 3 never shifts its content
    settleResult(colours, result);
}

void lumoButtons_H::RenderStyle4(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    renderPlain(colours, edgeState, result);
}

void lumoButtons_H::RenderStyle5(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    renderPlain(colours, edgeState, result);
}

void lumoButtons_H::RenderStyle6(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    renderPlain(colours, edgeState, result);
}

void lumoButtons_H::RenderStyle7(EdgePoints&, EdgeColours& colours, short& edgeState, short& result)
{
    const bool enabled = Enabled();
    const bool pushed = pressedLook();
    Colour F = faceColor_;
    if (mode_ == 0 && pushed)
        F = pressedFaceColor_;
    else if (mode_ > 0 && value_)
        F = checkedFaceColor_;
    Colour G = F;
    if (!value_ && gradientMode_ != 0) {
        G = Shade(TranslateColor(gradientColor_), 31, false);
        if (pushed)
            F = faceColor_;  // the gradient is drawn unpressed
    }
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;

    Colour C;
    if ((pushed && mode_ == 0) || value_)
        C = !enabled && value_ ? Shade(F, -32, true) : faceColor_;
    else if (enabled)
        C = TranslateColor(foreColor_);
    else
        C = mode_ == 0 ? kNoColour : kGrey;

    bool modeFlag = mode_ > 0;
    if (hoverForeColor_ == foreColor_ || value_) {
        // A hovered style-7 button keeps C unless a distinct hover caption colour is set.
        const Colour remembered = hoverForeColor_;
        hoverForeColor_ = C;
        DrawContent(F, C, value_, modeFlag);
        hoverForeColor_ = remembered;
    } else {
        DrawContent(F, C, value_, modeFlag);
    }
    settleResult(colours, result);
}
