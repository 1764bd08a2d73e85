#pragma once

#include "buttons/lumo_buttons_h.h"

namespace vistrelo::buttons {

// A look inside one button for the render tool and the tests: its state, caches, shape
// and the picture it shows, which the windows never need. The styles themselves are
// functions of buttons/style_render.h and are tested without a button; the window's
// region is its mask, and Refresh() redraws.
class LumoProbe {
public:
    using Flag = lumoButtons_H::StateFlag;
    static constexpr quint16 kDefaultLook = lumoButtons_H::kDefaultLook;
    static constexpr quint16 kPressed = lumoButtons_H::kPressed;
    static constexpr quint16 kOver = lumoButtons_H::kOver;
    static constexpr quint16 kMoved = lumoButtons_H::kMoved;

    explicit LumoProbe(lumoButtons_H& button) : b_(button) {}

    quint16 stateFlags() const { return b_.stateFlags_; }
    void setStateFlags(quint16 flags) { b_.stateFlags_ = flags; }
    bool hovering() const { return b_.hovering_; }
    void setHovering(bool on) { b_.hovering_ = on; }
    bool held() const { return b_.held_; }
    void setHeld(bool on) { b_.held_ = on; }
    bool drawingDelayed() const { return b_.drawingDelayed_; }
    short imgSize() const { return b_.imgSize_; }
    short lastButton() const { return b_.lastButton_; }

    Colour containerBackColor() const { return b_.containerBackColor_; }

    const QImage& shapeBitmap() const { return b_.shapeBitmap_; }

    int faceLeft() const { return b_.faceLeft_; }
    int faceRight() const { return b_.faceRight_; }
    const std::optional<QRegion>& innerRegion1() const { return b_.innerRegion1_; }
    const std::optional<QRegion>& innerRegion2() const { return b_.innerRegion2_; }
    PixelRect captionRect() const { return b_.captionRect_; }
    PixelRect pictureRect() const { return b_.pictureRect_; }

    const BackBuffer& backBuffer() const { return b_.buffer_; }
    // The picture the window shows.
    const QImage& surface() const { return b_.surface_; }
    int redrawCount() const { return b_.redrawCount_; }

    // The resize handling as the host runs it on a size change.
    void resizeHandling() { b_.ResizeHandling(); }
    // One hover check now, as the 50 ms tick runs it; whether the tick is running.
    void checkHover() { b_.CheckHover(b_.hoverTimer_.timerId()); }
    bool hoverTimerActive() const { return b_.hoverTimer_.isActive(); }

private:
    lumoButtons_H& b_;
};

}  // namespace vistrelo::buttons
