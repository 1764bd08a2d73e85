#pragma once

#include <Qt>

namespace vistrelo::window {

// The window's frame as two switches, the caption frame and the sizing border, plus the
// topmost layer.
struct FrameStyle {
    bool dialogFrame = true;
    bool sizingFrame = true;
    bool topMost = false;

    bool hasFrame() const { return dialogFrame || sizingFrame; }
    friend bool operator==(const FrameStyle&, const FrameStyle&) = default;
};

// The top-level window flags that give a window this frame.
Qt::WindowFlags windowFlagsFor(const FrameStyle& style);

}  // namespace vistrelo::window
