/*
 * Stands in for FormWindow so layout code can be driven without a window system. Sizes are plain
 * twips rectangles, and the client area changes only through the outer size, maximizing or a frame
 * change. Every change that alters client() runs onResize at once, inside the setter, so a handler
 * sees the new sizes and may call back in; on maximize, onStateChange runs before that resize.
 * processEvents and settleGeometry both count themselves and run onProcessEvents, letting a test
 * inject events at those points.
 */
#pragma once

#include "window/form_window.h"
#include "window/frame_style.h"

#include <functional>

namespace vistrelo::window::test {

// A window as the layout sees one, in twips: an outer rectangle around a client area, a
// frame that the frame switches take off or put back while the outer rectangle stays, and
// a resize event raised at once, nested in the call, whenever the client size changes.
class FakeWindow final : public FormWindow {
public:
    std::function<void()> onResize;
    std::function<void()> onStateChange;
    // Events that arrive while the window lets them through.
    std::function<void()> onProcessEvents;

    // The outer size is the 12000 by 6705 design client area plus the frame, so a framed window
    // starts with exactly that client area.
    TwipsRect outer{0, 0, 12000 + 160, 6705 + 385};
    TwipsRect screenRect{0, 0, 28800, 16200};
    TwipsSize frame{160, 385};
    FrameStyle style;
    bool maximized = false;
    TwipsRect normal;
    bool hideTimer = false;
    int hideTimerStarts = 0;
    int processEventsCalls = 0;
    int settleGeometryCalls = 0;
    int controlsChangedCalls = 0;
    int resizeEvents = 0;

    // With a frame, 12160 by 7090 outer gives 12000 by 6705; without one the client is the whole
    // outer rectangle.
    TwipsSize client() const
    {
        const bool framed = style.hasFrame();
        return {outer.Width - (framed ? frame.Width : 0), outer.Height - (framed ? frame.Height : 0)};
    }

    // The user drags the window to a new outer size.
    void dragTo(float width, float height)
    {
        const TwipsSize before = client();
        outer.Width = width;
        outer.Height = height;
        raiseResizeIfChanged(before);
    }

    float Left() const override { return outer.Left; }
    float Top() const override { return outer.Top; }
    float Width() const override { return outer.Width; }
    float Height() const override { return outer.Height; }
    // Moving changes no size, so it raises no resize.
    void setLeft(float left) override { outer.Left = left; }
    void setTop(float top) override { outer.Top = top; }
    void setWidth(float width) override { dragTo(width, outer.Height); }
    void setHeight(float height) override { dragTo(outer.Width, height); }

    bool isMaximized() const override { return maximized; }
    void setMaximized(bool on) override
    {
        // A repeated request does nothing, so normal keeps the rectangle from before the first
        // maximize.
        if (on == maximized)
            return;
        const TwipsSize before = client();
        maximized = on;
        if (on) {
            // normal is saved only when maximizing, and restoring puts it back whole.
            normal = outer;
            outer = screenRect;
        } else {
            outer = normal;
        }
        if (onStateChange)
            onStateChange();
        raiseResizeIfChanged(before);
    }

    TwipsRect screen() const override { return screenRect; }
    TwipsSize frameSize() const override { return frame; }

    // The frame switches change style but keep outer, so when hasFrame turns the client grows or
    // shrinks by frame, and a resize follows.
    void setDialogFrame(bool on) override
    {
        FrameStyle s = style;
        s.dialogFrame = on;
        restyle(s);
    }
    void setSizingFrame(bool on) override
    {
        FrameStyle s = style;
        s.sizingFrame = on;
        restyle(s);
    }
    void setSizableBorder(bool sizable) override
    {
        FrameStyle s = style;
        s.dialogFrame = sizable;
        s.sizingFrame = sizable;
        restyle(s);
    }
    // Top-most is not part of hasFrame's inputs here, so it never raises a resize.
    void setTopMost(bool on) override { style.topMost = on; }

    void processEvents() override
    {
        ++processEventsCalls;
        if (onProcessEvents)
            onProcessEvents();
    }
    void settleGeometry() override
    {
        ++settleGeometryCalls;
        if (onProcessEvents)
            onProcessEvents();
    }
    void controlsChanged() override { ++controlsChangedCalls; }
    void setHideTimer(bool on) override
    {
        hideTimer = on;
        // Counts every call that turns the timer on, repeated ones included.
        hideTimerStarts += on ? 1 : 0;
    }

private:
    void restyle(const FrameStyle& s)
    {
        const TwipsSize before = client();
        style = s;
        raiseResizeIfChanged(before);
    }

    void raiseResizeIfChanged(const TwipsSize& before)
    {
        const TwipsSize now = client();
        // Exact float comparison: any change in either client dimension counts as a resize.
        if (now.Width == before.Width && now.Height == before.Height)
            return;
        ++resizeEvents;
        if (onResize)
            onResize();
    }
};

}  // namespace vistrelo::window::test
