#pragma once

#include "window/twips_rect.h"

#include <array>

namespace vistrelo::window {

// A line on the window, its two ends in twips.
struct TwipsLine {
    float X1 = 0;
    float Y1 = 0;
    float X2 = 0;
    float Y2 = 0;
};

struct TwipsSize {
    float Width = 0;
    float Height = 0;
};

// Where the main window's controls are, in twips as the window model keeps them, and the
// control states the screen modes switch. The window applies it to its widgets in one place.
struct FormLayout {
    TwipsRect ShockwaveFlash1{0, 0, 7455, 6690};
    TwipsRect Frame1{0, 0, 7455, 15};
    TwipsRect Command1{7390, 2580, 135, 1095};
    std::array<TwipsRect, 3> lumoButtons_H7{{{0, 5745, 435, 405}, {0, 6145, 435, 285}, {0, 6420, 435, 285}}};
    std::array<TwipsRect, 7> Label1{};
    std::array<TwipsRect, 7> lumoButtons_H1{};
    TwipsRect VScroll1{11520, 480, 255, 4215};
    TwipsRect Label8{9060, 4800, 375, 255};
    TwipsRect Combo1{9460, 4740, 1460, 315};
    TwipsRect lumoButtons_H8{10900, 4740, 430, 300};
    TwipsLine Line1{7620, 5580, 11880, 5580};
    TwipsRect ver{7680, 5640, 315, 255};
    TwipsRect Label3{8700, 5640, 855, 375};
    TwipsRect Label4{8700, 5940, 735, 495};
    std::array<TwipsRect, 2> lumoButtons_H2{{{9735, 5700, 780, 915}, {10560, 5700, 1335, 915}}};

    bool Command1Visible = true;
    std::array<bool, 3> lumoButtons_H7Visible{true, true, true};
    // "Strip Extras" is off while the window is maximized.
    bool stripExtrasEnabled = true;

    // The design of the main window: client area 12000 x 6705.
    static FormLayout design();

    // Every control that has a rectangle (the line has none), in design order.
    template <typename F>
    void forEachRect(F&& f)
    {
        f(ShockwaveFlash1);
        f(Frame1);
        f(Command1);
        for (TwipsRect& r : lumoButtons_H7)
            f(r);
        for (std::size_t i = 0; i < Label1.size(); ++i) {
            f(Label1[i]);
            f(lumoButtons_H1[i]);
        }
        f(VScroll1);
        f(Label8);
        f(Combo1);
        f(lumoButtons_H8);
        f(ver);
        f(Label3);
        f(Label4);
        for (TwipsRect& r : lumoButtons_H2)
            f(r);
    }
};

inline constexpr float kDesignClientWidth = 12000;
inline constexpr float kDesignClientHeight = 6705;

}  // namespace vistrelo::window
