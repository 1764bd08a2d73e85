#pragma once

#include "fake_window.h"
#include "window/form_layout.h"
#include "window/screen_modes.h"
#include "window/window_fields.h"
#include "window/window_layout.h"

#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <gtest/gtest.h>
#include <vector>

namespace vistrelo {

// Found by argument lookup beside TwipsRect.
inline bool operator==(const TwipsRect& a, const TwipsRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

inline std::ostream& operator<<(std::ostream& out, const TwipsRect& r)
{
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << "}";
}

}  // namespace vistrelo

namespace vistrelo::window {

inline std::ostream& operator<<(std::ostream& out, const WholeTwipsRect& r)
{
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << "}";
}

}  // namespace vistrelo::window

namespace vistrelo::window::test {

// How a resize of dx x dy moves one control, as the design table of the main window says.
struct MoveRule {
    std::string name;
    std::function<TwipsRect&(FormLayout&)> pick;
    bool left = false;
    bool top = false;
    bool width = false;
    bool height = false;
};

inline std::vector<MoveRule> designMoveRules()
{
    std::vector<MoveRule> rules = {
        {"ShockwaveFlash1", [](FormLayout& l) -> TwipsRect& { return l.ShockwaveFlash1; }, false, false, true, true},
        {"Frame1", [](FormLayout& l) -> TwipsRect& { return l.Frame1; }, true},
        {"VScroll1", [](FormLayout& l) -> TwipsRect& { return l.VScroll1; }, true},
        {"Label8", [](FormLayout& l) -> TwipsRect& { return l.Label8; }, true},
        {"Combo1", [](FormLayout& l) -> TwipsRect& { return l.Combo1; }, true},
        {"lumoButtons_H8", [](FormLayout& l) -> TwipsRect& { return l.lumoButtons_H8; }, true},
        {"ver", [](FormLayout& l) -> TwipsRect& { return l.ver; }, true},
        {"Label3", [](FormLayout& l) -> TwipsRect& { return l.Label3; }, true, true},
        {"Label4", [](FormLayout& l) -> TwipsRect& { return l.Label4; }, true, true},
    };
    for (int i = 0; i < 3; ++i)
        rules.push_back({"lumoButtons_H7(" + std::to_string(i) + ")",
                         [i](FormLayout& l) -> TwipsRect& { return l.lumoButtons_H7[i]; }, false, true});
    for (int i = 0; i < 7; ++i) {
        rules.push_back(
            {"Label1(" + std::to_string(i) + ")", [i](FormLayout& l) -> TwipsRect& { return l.Label1[i]; }, true});
        rules.push_back({"lumoButtons_H1(" + std::to_string(i) + ")",
                         [i](FormLayout& l) -> TwipsRect& { return l.lumoButtons_H1[i]; }, true});
    }
    for (int i = 0; i < 2; ++i)
        rules.push_back({"lumoButtons_H2(" + std::to_string(i) + ")",
                         [i](FormLayout& l) -> TwipsRect& { return l.lumoButtons_H2[i]; }, true, true});
    return rules;
}

// Every control of `now` stands where a resize of dx x dy moves it from `from`; the strip
// button is left out (it is centred on the window, not moved).
inline void expectMovedBy(FormLayout from, FormLayout now, float dx, float dy)
{
    for (const MoveRule& rule : designMoveRules()) {
        TwipsRect expected = rule.pick(from);
        expected.Left += rule.left ? dx : 0;
        expected.Top += rule.top ? dy : 0;
        expected.Width += rule.width ? dx : 0;
        expected.Height += rule.height ? dy : 0;
        EXPECT_EQ(rule.pick(now), expected) << rule.name << " after a resize of " << dx << " x " << dy;
    }
    EXPECT_EQ(now.Command1.Left, from.Command1.Left + dx);
    EXPECT_EQ(now.Line1.X1, from.Line1.X1 + dx);
    EXPECT_EQ(now.Line1.X2, from.Line1.X2 + dx);
    EXPECT_EQ(now.Line1.Y1, from.Line1.Y1 + dy);
    EXPECT_EQ(now.Line1.Y2, from.Line1.Y2 + dy);
}

// The main window's model at start-up: recorded sizes, then the first resize of showing it.
// The fake window has a caption frame and sizing border of 160 x 385 twips.
class WindowModelFixture : public ::testing::Test {
protected:
    WindowFields f;
    FormLayout c = FormLayout::design();
    FakeWindow w;
    WindowLayout layout{f, c, w};
    ScreenModes modes{f, c, w, layout};

    static constexpr float kStartWidth = 12000 + 160;
    static constexpr float kStartHeight = 6705 + 385;

    WindowModelFixture()
    {
        w.onResize = [this] { layout.onResize(); };
        w.onStateChange = [this] { layout.windowStateChanged(); };
        layout.recordStartSize();
        layout.onResize();
    }

    float stripButtonCentredTop() const { return w.Height() / 2 - c.Command1.Height / 2; }
};

}  // namespace vistrelo::window::test
