// The eight renderers. Each one paints the background, draws picture and caption, adds
// up to three rings of bevel lines in colours chosen by the button's state (rectangles
// and slanted shapes only), a few corner pixels, settles the result code Redraw acts on
// and draws the focus indicator.
#include "buttons/bevel.h"
#include "buttons/lumo_buttons_h.h"

using namespace vistrelo::buttons;

namespace {

constexpr Colour kLightGrey = 0xE9E9E9;

void setSides(EdgeColours& colours, std::initializer_list<int> sides, Colour c)
{
    for (const int side : sides)
        colours[std::size_t(side)] = c;
}

}  // namespace

void lumoButtons_H::DrawEdges(EdgePoints& points, const EdgeColours& colours, int outerPenStyle)
{
    points = edgePoints(width(), height(), faceLeft_, faceRight_, buttonShape_);
    drawEdges(buffer_, points, colours, outerPenStyle);
}

void lumoButtons_H::DrawFocus(Colour colour, bool solid, bool aroundContent)
{
    const int shape = buttonShape_;
    if (!flag(kDefaultLook) || shape > 6)
        return;
    if (shape >= 4) {
        if (buttonStyle_ == 2)
            return;
        aroundContent = true;
    }
    const int SW = width();
    const int SH = height();
    const int L = faceLeft_;
    const int R = faceRight_;

    if (shape >= 1 && shape <= 3) {
        // Slanted shapes follow their edges with a solid line whatever `solid` says; a
        // colour left unset comes out black.
        const int f = L != 0 ? 1 : 0;
        const int g = SW > R ? 1 : 0;
        SetPenBrush(true, 1, colour < 0 ? kBlack : colour);
        buffer_.polyline({QPoint(L + 4 - 6 * f, SH - 5), QPoint(f == 1 ? 8 : 4, 4), QPoint(R + 4 * g - 5, 4),
                          QPoint(SW - 5 - 6 * g, SH - 5), QPoint(L - 4 * f + 3, SH - 5)});
        return;
    }

    SetPenBrush(true, 1, colour < 0 ? kBlack : colour);
    PixelRect r{L + 4, 4, R - 4, SH - 4};
    if (aroundContent) {
        if (!caption_.isEmpty()) {
            r = captionRect_;
        } else {
            r = pictureRect_;
            r.bottom = std::min(r.bottom, SH - 4);
            r.right = std::min(r.right, SW - 4);
        }
        const int e = captionRect_.right >= R - 4 || captionRect_.left <= L + 4 ? 1 : 2;
        const int k = (value_ || pressedLook()) && buttonStyle_ != 3 ? 1 : 0;
        const int s = shape < 4 ? 1 : 0;
        r = PixelRect{r.left + s * k - e, r.top + k - e, r.right + e + 2 * s * k, r.bottom + e + 2 * k};
    }
    if (!solid) {
        buffer_.invertFocusFrame(r);
    } else if (aroundContent) {
        buffer_.polyline({QPoint(r.left, r.top), QPoint(r.right - 1, r.top), QPoint(r.right - 1, r.bottom - 1),
                          QPoint(r.left, r.bottom - 1), QPoint(r.left, r.top)});
    } else {
        buffer_.polyline({QPoint(r.left, r.bottom), QPoint(r.left, r.top), QPoint(r.right, r.top),
                          QPoint(r.right, r.bottom), QPoint(r.left, r.bottom)});
    }
}

// A classic raised button.
void lumoButtons_H::RenderStyle0(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
{
    const Colour F = mode_ > 0 && value_ ? checkedFaceColor_ : faceColor_;
    Colour G = TranslateColor(gradientColor_);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    Colour C = Enabled() || mode_ == 0 ? kNoColour : kGrey;
    bool modeFlag = mode_ > 0;
    DrawContent(F, C, value_, modeFlag);

    if (buttonShape_ < 4) {
        Colour light = pressedLook() ? F : kLightGrey;
        const bool sunken = (held_ && mode_ > 0) || value_;
        if (sunken) {
            edgeState = 3;
            light = kLightGrey;
            C = kBlack;
        } else if (buttonShape_ > 0) {
            C = Shade(F, -48, false);
        }
        switch (edgeState) {
        case 0:
            setSides(colours, {1, 2, 3, 4}, kNoColour);
            setSides(colours, {5, 6}, light);
            setSides(colours, {7, 8}, kGrey);
            break;
        case 1:
            setSides(colours, {1, 2}, light);
            setSides(colours, {3, 4}, kGrey);
            setSides(colours, {5, 6}, kWhite);
            setSides(colours, {7, 8}, kBlack);
            break;
        case 2:
            setSides(colours, {1, 2, 3, 4, 5, 6}, kNoColour);
            setSides(colours, {7, 8}, kGrey);
            break;
        default:
            setSides(colours, {1, 2, 3, 4, 5, 6}, kNoColour);
            setSides(colours, {7, 8}, light);
            break;
        }
        if (sunken) {
            setSides(colours, {9, 10}, kBlack);
            setSides(colours, {11, 12}, kWhite);
        } else {
            setSides(colours, {9, 10}, flag(kDefaultLook) ? kBlack : kWhite);
            setSides(colours, {11, 12}, kBlack);
        }
        DrawEdges(points, colours, -1);
    }
    settleResult(colours, result);
    DrawFocus(C, value_, false);
}

// Two-line bevel with a black frame.
void lumoButtons_H::RenderStyle1(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
{
    const Colour F = mode_ > 0 && value_ ? checkedFaceColor_ : faceColor_;
    Colour G = TranslateColor(gradientColor_);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    Colour C = Enabled() || mode_ == 0 ? kNoColour : kGrey;
    bool modeFlag = mode_ > 0;
    DrawContent(F, C, value_, modeFlag);

    if (buttonShape_ < 4) {
        if ((held_ && mode_ > 0) || value_) {
            C = kBlack;
            edgeState = 2;
        } else {
            if (buttonShape_ > 0)
                C = Shade(F, -48, false);
            if (edgeState < 2)
                edgeState = 1;
        }
        const bool sunk = edgeState == 2;
        setSides(colours, {1, 2, 5, 6}, sunk ? kGrey : kWhite);
        setSides(colours, {3, 4, 7, 8}, sunk ? kWhite : kGrey);
        setSides(colours, {9, 10, 11, 12}, kBlack);
        DrawEdges(points, colours, -1);
    }
    settleResult(colours, result);
    DrawFocus(C, value_, false);
}

// Rounded bevel with fixed state colours: blue while default, orange under the pointer.
// The look of every button in the program's windows.
void lumoButtons_H::RenderStyle2(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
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
        return;
    }

    Colour outer = 0x733C00;
    if (enabled) {
        if ((held_ && mode_ > 0) || value_)
            edgeState = flag(kDefaultLook) ? 1 : 2;
        if (flag(kOver) && !flag(kPressed))
            edgeState = 3;
        else if (edgeState == 1 && !showFocusRect_)
            edgeState = 0;
        const auto S = [P](std::int16_t d) { return Shade(P, d, true); };
        struct Ring {
            Colour side[8];
        };
        const Ring byState[4] = {
            {{S(-10), S(10), S(-24), S(-32), S(-5), S(16), S(-36), S(-48)}},
            {{0xF0D1B5, 0xF7D7BD, 0xF0D1B5, 0xE7AE8C, 0xE7AE8C, 0xFFDFBF, 0xE7AE8C, 0xEF826B}},
            {{S(-22), S(-24), P, S(10), S(-32), S(-32), S(5), S(16)}},
            {{0x6BCBFF, 0x8CDBFF, 0x6BCBFF, 0x31B2FF, 0x31B2FF, 0xA6E9FF, 0x31B2FF, 0x0096E7}},
        };
        const Ring& ring = byState[std::clamp<int>(edgeState, 0, 3)];
        for (int side = 1; side <= 8; ++side)
            colours[std::size_t(side)] = ring.side[side - 1];
    } else {
        setSides(colours, {1, 2, 3, 4, 5, 6, 7, 8}, kNoColour);
        outer = Shade(P, -84, true);
    }
    setSides(colours, {9, 10, 11, 12}, outer);
    DrawEdges(points, colours, -1);

    // With the window region's corner cuts these round the corners.
    const int SW = width();
    const int SH = height();
    if (faceLeft_ == 0) {
        buffer_.setPixel(1, SH - 2, outer);
        buffer_.setPixel(1, 1, outer);
    }
    if (faceRight_ == SW) {
        buffer_.setPixel(SW - 2, SH - 2, outer);
        buffer_.setPixel(SW - 2, 1, outer);
    }
}

// Flat face with a thin light-and-dark frame; the content never shifts.
void lumoButtons_H::RenderStyle3(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
{
    const bool enabled = Enabled();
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
    const Colour C = enabled ? kGrey : Shade(kGrey, -16, false);
    bool modeFlag = true;
    DrawContent(F, C, false, modeFlag);

    if (buttonShape_ < 4) {
        const Colour dark = Shade(kGrey, -26, false);
        Colour light = kWhite;
        if (enabled || mode_ > 0) {
            setSides(colours, {1, 2, 3, 4}, kNoColour);
            if (mode_ > 0)
                edgeState = value_ || held_ ? 2 : 3;
            if (edgeState < 2)
                edgeState = 1;
            setSides(colours, {5, 6}, edgeState == 2 ? F : kWhite);
            setSides(colours, {7, 8}, dark);
        } else {
            setSides(colours, {1, 2, 3, 4, 5, 6, 7, 8}, F);
            light = dark;
        }
        setSides(colours, {9, 10}, dark);
        setSides(colours, {11, 12}, light);
        DrawEdges(points, colours, -1);
    }
    settleResult(colours, result);
    DrawFocus(0xCC9999, true, true);
}

// Flat face with a single raised or sunken frame.
void lumoButtons_H::RenderStyle4(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
{
    const Colour F = mode_ > 0 && value_ ? checkedFaceColor_ : faceColor_;
    Colour G = TranslateColor(gradientColor_);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    Colour C = Enabled() || mode_ == 0 ? kNoColour : kGrey;
    bool modeFlag = mode_ > 0;
    DrawContent(F, C, value_, modeFlag);

    if (buttonShape_ < 4) {
        setSides(colours, {1, 2, 3, 4, 5, 6, 7, 8}, kNoColour);
        if ((held_ && mode_ > 0) || value_) {
            C = kBlack;
            edgeState = 2;
        } else {
            if (buttonShape_ > 0)
                C = Shade(F, -48, false);
            if (edgeState < 2)
                edgeState = 1;
        }
        const bool raised = edgeState == 1;
        setSides(colours, {9, 10}, raised ? kWhite : kGrey);
        setSides(colours, {11, 12}, raised ? kGrey : kWhite);
        DrawEdges(points, colours, -1);
    }
    settleResult(colours, result);
    DrawFocus(C, value_, false);
}

// Flat until the pointer is over it.
void lumoButtons_H::RenderStyle5(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
{
    Colour K = kBlack;
    Colour F = faceColor_;
    if (mode_ > 0 && value_)
        F = checkedFaceColor_;
    else if (buttonShape_ > 0)
        K = Shade(containerBackColor_, -32, false);
    Colour G = TranslateColor(gradientColor_);
    const Colour C = Enabled() || mode_ == 0 ? kNoColour : kGrey;
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    bool modeFlag = mode_ > 0;
    DrawContent(F, C, value_, modeFlag);

    const bool designing = !userMode_;
    if (designing && buttonShape_ >= 4 && buttonShape_ <= 6) {
        // The designer's hint of where an invisible round button lies.
        buffer_.removeClip();
        SetPenBrush(true, 1, Shade(containerBackColor_, -32, false), false, 1, kPenDot);
        buffer_.ellipseOutline(0, 0, width() - 1, height() - 1);
        buffer_.setClip(innerRegion1_);
    } else if (buttonShape_ < 4) {
        setSides(colours, {1, 2, 3, 4, 5, 6, 7, 8}, kNoColour);
        if (flag(kOver) || value_) {
            if ((held_ && mode_ > 0) || value_)
                edgeState = 2;
            if (edgeState < 2)
                edgeState = 1;
            const bool raised = edgeState == 1;
            setSides(colours, {9, 10}, raised ? kWhite : kGrey);
            setSides(colours, {11, 12}, raised ? kGrey : kWhite);
        } else {
            Colour outer = kNoColour;
            if (designing) {
                outer = Shade(containerBackColor_, -64, false);
                if (outer == 0)
                    outer = kWhite;
            }
            setSides(colours, {9, 10, 11, 12}, outer);
        }
        DrawEdges(points, colours, designing ? kPenDot : kPenSolid);
    }
    settleResult(colours, result);
    DrawFocus(K, value_, false);
}

// Soft two-ring bevel.
void lumoButtons_H::RenderStyle6(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
{
    const Colour F = mode_ > 0 && value_ ? checkedFaceColor_ : faceColor_;
    Colour G = TranslateColor(gradientColor_);
    Colour hover = hoverFaceColor_;
    PaintBackground(F, edgeState, result, G, hover);
    if (result == 0)
        return;
    Colour C = Enabled() || mode_ == 0 ? kNoColour : kGrey;
    bool modeFlag = mode_ > 0;
    DrawContent(F, C, value_, modeFlag);

    if (buttonShape_ < 4) {
        const Colour dark = kGrey;
        const Colour light = Shade(0xDFDFDF, 8, false);
        setSides(colours, {1, 2, 3, 4}, kNoColour);
        if ((held_ && mode_ > 0) || value_) {
            C = kBlack;
            edgeState = 1;
        } else {
            edgeState = pressedLook() ? 1 : 0;
            if (buttonShape_ > 0)
                C = Shade(F, -48, false);
        }
        const bool raised = edgeState == 0;
        setSides(colours, {5, 6, 9, 10}, raised ? light : dark);
        setSides(colours, {7, 8, 11, 12}, raised ? dark : light);
        DrawEdges(points, colours, -1);
    }
    settleResult(colours, result);
    DrawFocus(C, value_, false);
}

// Raised face that turns dark when pressed or checked.
void lumoButtons_H::RenderStyle7(EdgePoints& points, EdgeColours& colours, short& edgeState, short& result)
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
    Colour K = kNoColour;
    if (hoverForeColor_ == foreColor_ || value_) {
        // A hovered style-7 button keeps C unless a distinct hover caption colour is set.
        const Colour remembered = hoverForeColor_;
        hoverForeColor_ = C;
        DrawContent(F, C, value_, modeFlag);
        hoverForeColor_ = remembered;
        K = remembered;
    } else {
        DrawContent(F, C, value_, modeFlag);
    }

    if (buttonShape_ < 4) {
        if ((held_ && mode_ > 0) || value_)
            edgeState = value_ ? 2 : 0;
        Colour light = Shade(F, 31, true);
        Colour dark = Shade(F, -64, true);
        Colour highlight = kWhite;
        Colour face = F;
        if (edgeState == 2) {
            const Colour g = gradientMode_ != 0 ? faceColor_ : kGrey;
            face = g;
            highlight = Shade(g, -32, false);
            light = Shade(g, -64, false);
            dark = Shade(g, -16, false);
        }
        setSides(colours, {1, 2}, highlight);
        setSides(colours, {3, 4}, face);
        setSides(colours, {5, 6}, light);
        setSides(colours, {7, 8}, dark);
        setSides(colours, {9, 10, 11, 12}, kBlack);
        DrawEdges(points, colours, -1);

        const int SW = width();
        const int SH = height();
        if (faceLeft_ == 0) {
            buffer_.setPixel(3, 3, highlight);
            buffer_.setPixel(1, SH - 3, face);
            buffer_.setPixel(2, 2, light);
            buffer_.setPixel(1, SH - 2, kBlack);
            buffer_.setPixel(1, 1, kBlack);
        }
        if (faceRight_ == SW) {
            buffer_.setPixel(SW - 4, SH - 4, face);
            buffer_.setPixel(SW - 3, 1, face);
            buffer_.setPixel(SW - 3, SH - 3, dark);
            buffer_.setPixel(SW - 2, SH - 2, kBlack);
            buffer_.setPixel(SW - 2, 1, kBlack);
        }
    }
    settleResult(colours, result);
    DrawFocus(K, value_, true);
}
