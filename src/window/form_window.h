#pragma once

#include "window/form_layout.h"

namespace vistrelo::window {

// What the layout and the screen modes need of the main window. Geometry is the outer
// geometry in twips, caption and borders included.
class FormWindow {
public:
    virtual ~FormWindow() = default;

    virtual float Left() const = 0;
    virtual float Top() const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    // A change of size runs the window's resize handling at once, nested in the call.
    virtual void setLeft(float left) = 0;
    virtual void setTop(float top) = 0;
    virtual void setWidth(float width) = 0;
    virtual void setHeight(float height) = 0;

    virtual bool isMaximized() const = 0;
    // Leaving the maximized state puts the normal geometry back at once.
    virtual void setMaximized(bool maximized) = 0;

    // The screen the window is on.
    virtual TwipsRect screen() const = 0;
    // What the caption frame and sizing border add to the window's size; while they are
    // off, what they added when last on.
    virtual TwipsSize frameSize() const = 0;

    // Frame switches. Each keeps the outer geometry, so the client area takes up the change.
    virtual void setDialogFrame(bool on) = 0;
    virtual void setSizingFrame(bool on) = 0;
    // Border style: none, or sizable with caption.
    virtual void setSizableBorder(bool sizable) = 0;
    virtual void setTopMost(bool on) = 0;

    // Makes the window system give the window the geometry set last: sends it again until
    // the window system has it (within a short time); the controls end where they are.
    virtual void settleGeometry() = 0;
    // Lets pending window events run.
    virtual void processEvents() = 0;
    // The layout's geometry or control states changed; the window shows them.
    virtual void controlsChanged() = 0;
    // Switches the three-second hide timer on (restarting it) or off.
    virtual void setHideTimer(bool on) = 0;
};

}  // namespace vistrelo::window
