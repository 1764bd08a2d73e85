#pragma once

#include "window/key_watch.h"

#include <QObject>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QTimer;
struct _XDisplay;

namespace vistrelo::window {

// The desktop's key events through the X11 RECORD extension: a context recording the key
// presses and releases of every client, enabled on a data connection of its own that is
// read when its socket is readable. Recording is passive: the keys reach their clients
// untouched.
class X11KeyRecord final : public QObject, public KeyWatch {
    Q_OBJECT

public:
    // Connects to the X display the application uses. Nothing when there is no X server
    // or it has no RECORD extension.
    static std::unique_ptr<X11KeyRecord> open(KeyHandler onKey);
    ~X11KeyRecord() override;

    bool isRecording() const override { return recording_; }

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };
    using DisplayPtr = std::unique_ptr<_XDisplay, DisplayCloser>;

    // The context, created on the control connection; disabled and freed there.
    class Context {
    public:
        Context(_XDisplay* control, unsigned long id) : control_(control), id_(id) {}
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;
        ~Context();
        unsigned long id() const { return id_; }

    private:
        _XDisplay* control_;
        unsigned long id_;
    };

    X11KeyRecord(KeyHandler onKey, DisplayPtr control, DisplayPtr data);
    bool start();
    void readReplies();
    void noteEvent(int category, const unsigned char* bytes, std::size_t length);
    friend struct RecordCallback;

    KeyHandler onKey_;
    // Teardown runs bottom up: stop reading, end the context, then close data before control.
    DisplayPtr control_;
    DisplayPtr data_;
    std::optional<Context> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> flushTimer_;
    std::bitset<256> escapeCodes_;
    std::vector<bool> received_;
    bool recording_ = false;
};

}  // namespace vistrelo::window
