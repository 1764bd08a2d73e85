#pragma once

#include <functional>

namespace vistrelo::window {

// A source of the desktop's key events. `onKey` is called on the UI thread once per key
// event, down or up, telling whether the key is Esc. A watch never consumes a key.
class KeyWatch {
public:
    using KeyHandler = std::function<void(bool isEscape)>;
    virtual ~KeyWatch() = default;
    // True once events are flowing.
    virtual bool isRecording() const = 0;
};

}  // namespace vistrelo::window
