#include "window/keyboard_hook.h"

#include "window/key_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#if VISTRELO_HAVE_X11
#include "window/x11_key_record.h"
#endif

namespace vistrelo::window {
namespace {

// Without X11: the key events that reach this program's windows.
class ProgramKeyFilter final : public QObject, public KeyWatch {
public:
    explicit ProgramKeyFilter(KeyHandler onKey) : onKey_(std::move(onKey))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ProgramKeyFilter() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool isRecording() const override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key event reaches its window first and then travels through the widgets;
        // taking it at the window sees each event once.
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType())
            onKey_(static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape);
        return false;
    }

private:
    KeyHandler onKey_;
};

}  // namespace

KeyboardHook::KeyboardHook(QObject* parent) : QObject(parent) {}

KeyboardHook::~KeyboardHook()
{
    unhookKeyboard();
}

void KeyboardHook::hookKeyboard()
{
    unhookKeyboard();
    auto onKey = [this](bool isEscape) { keyboardProc(isEscape); };
#if VISTRELO_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        keyWatch_ = X11KeyRecord::open(onKey);
        if (keyWatch_) {
            watch_ = Watch::X11Record;
            return;
        }
    }
#endif
    if (QCoreApplication::instance()) {
        keyWatch_ = std::make_unique<ProgramKeyFilter>(onKey);
        watch_ = Watch::InProgram;
    }
}

void KeyboardHook::unhookKeyboard()
{
    keyWatch_.reset();
    watch_ = Watch::None;
}

bool KeyboardHook::isHooked() const
{
    return keyWatch_ != nullptr;
}

bool KeyboardHook::isRecording() const
{
    return keyWatch_ && keyWatch_->isRecording();
}

void KeyboardHook::keyboardProc(bool isEscape)
{
    filterKey(isEscape);
}

void KeyboardHook::filterKey(bool isEscape)
{
    if (!isEscape)
        return;
    // A receiver may let pending events run, and the next Esc event may arrive inside it;
    // it waits for the running emission to finish, so they never nest and none is lost.
    ++pendingEscapes_;
    if (dispatching_)
        return;
    dispatching_ = true;
    while (pendingEscapes_ > 0) {
        --pendingEscapes_;
        emit escapePressed();
    }
    dispatching_ = false;
}

}  // namespace vistrelo::window
