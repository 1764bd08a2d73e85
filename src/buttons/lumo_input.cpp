// How the button answers the mouse, the keyboard, access keys and focus: the state it
// keeps for drawing, the events it raises and their order. Handlers connected to the
// events may change the button while it is inside these steps, so the order is kept
// exactly (MouseUp before lastButton changes, Click before KeyUp on a command button).
#include "buttons/input_codes.h"
#include "buttons/lumo_buttons_h.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <cmath>

using namespace vistrelo::buttons;

namespace {

QPoint pixelAt(QPointF pos)
{
    return QPoint(int(std::floor(pos.x())), int(std::floor(pos.y())));
}

}  // namespace

// --- Where the pointer is ---

void lumoButtons_H::notePointer(QPointF globalPos)
{
    pointerAt_ = globalPos;
    pointerLeft_ = false;
}

bool lumoButtons_H::hitsButton(QPointF pos) const
{
    const QPoint at = pixelAt(pos);
    return windowRegion_.isEmpty() ? rect().contains(at) : windowRegion_.contains(at);
}

bool lumoButtons_H::pointerOnWindow(QPointF globalPos) const
{
    // The innermost visible widget at that point must be this button: outside its region
    // the container is there, and a control lying on top of it hides it.
    const QWidget* top = window();
    if (!top->isVisible())
        return false;
    const QPoint at = pixelAt(top->mapFromGlobal(globalPos));
    if (!top->rect().contains(at))
        return false;
    if (const QWidget* hit = top->childAt(at))
        return hit == this;
    return top == this && hitsButton(mapFromGlobal(globalPos));
}

// --- Mouse ---

void lumoButtons_H::pressHandling(short Button, short Shift, float X, float Y)
{
    lastButton_ = Button;
    if (Button == 1) {
        setFlag(kPressed, true);
        pressedByKey_ = false;
        held_ = true;
        drawingDelayed_ = false;
        Redraw();
        // The pointer stays captured until the release: Qt grabs it for the pressed widget.
    }
    emit MouseDown(Button, Shift, X, Y);
}

void lumoButtons_H::mousePressEvent(QMouseEvent* event)
{
    notePointer(event->globalPosition());
    const short button = mouseButtonOf(event->button());
    if (button == 0)
        return;  // back, forward and the like are no input of the control
    if (button == 1)
        clickArmed_ = true;
    pressHandling(button, shiftStateOf(event->modifiers()), float(event->position().x()),
                  float(event->position().y()));
}

void lumoButtons_H::mouseDoubleClickEvent(QMouseEvent* event)
{
    notePointer(event->globalPosition());
    if (event->button() != Qt::LeftButton) {
        // Only the left button double-clicks; a quick second press of another is a press.
        mousePressEvent(event);
        return;
    }
    // Qt sends this in place of the second press; not being a press, it arms no click
    // for its release.
    float X = float(event->position().x());
    float Y = float(event->position().y());
    short Button = lastButton_;
    emit DoubleClick(Button);
    if (lastButton_ == 1) {
        pressHandling(1, 0, X, Y);
        lastButton_ = -1;
    } else {
        short left = 1;
        short Shift = 0;
        emit MouseDown(left, Shift, X, Y);
    }
}

void lumoButtons_H::mouseMoveEvent(QMouseEvent* event)
{
    notePointer(event->globalPosition());
    short Button = mouseButtonsOf(event->buttons());
    short Shift = shiftStateOf(event->modifiers());
    float X = float(event->position().x());
    float Y = float(event->position().y());
    // A move that reaches the button only because it holds the pointer does not count.
    if (!hovering_ && pointerOnWindow(event->globalPosition()))
        startHover(Button);
    emit MouseMove(Button, Shift, X, Y);
}

void lumoButtons_H::mouseReleaseEvent(QMouseEvent* event)
{
    notePointer(event->globalPosition());
    const short released = mouseButtonOf(event->button());
    if (released == 0)
        return;
    short Button = released;
    short Shift = shiftStateOf(event->modifiers());
    float X = float(event->position().x());
    float Y = float(event->position().y());
    held_ = false;
    bool click = false;
    if (released == 1) {
        // Qt lets go of the pointer with this release.
        setFlag(kPressed, false);
        drawingDelayed_ = false;
        if (mode_ == ButtonMode::Command)
            Redraw();  // check boxes and options redraw through the Value change of the click
        // The platform's click rule: a left press on the button released over it.
        click = clickArmed_ && hitsButton(event->position());
        clickArmed_ = false;
    }
    emit MouseUp(Button, Shift, X, Y);
    lastButton_ = released;
    if (click)
        clickHandling();
}

void lumoButtons_H::enterEvent(QEnterEvent* event)
{
    notePointer(event->globalPosition());
    QWidget::enterEvent(event);
}

void lumoButtons_H::leaveEvent(QEvent* event)
{
    // The hover check notices it on its next tick; a pointer that comes straight back
    // leaves the hover look alone.
    pointerLeft_ = true;
    QWidget::leaveEvent(event);
}

// --- Click ---

void lumoButtons_H::clickHandling()
{
    if (lastButton_ != 1)
        return;
    if (mode_ != ButtonMode::Command) {
        if (mode_ == ButtonMode::OptionButton && value_)
            return;  // a checked option button stays checked and raises nothing
        setValue(!value_);
    }
    emit Click();
}

// --- Keyboard ---

void lumoButtons_H::arrowToContainer(const QKeyEvent& event)
{
    QWidget* container = container_.data();
    if (!container)
        return;
    // The container gets the arrow as if it had been pressed there. It is delivered at
    // once rather than posted, so that the release, which may already be queued, finds
    // the focus where the arrow put it.
    QKeyEvent arrow(QEvent::KeyPress, event.key(), event.modifiers(), event.nativeScanCode(),
                    event.nativeVirtualKey(), event.nativeModifiers(), QString(), false, 1);
    QCoreApplication::sendEvent(container, &arrow);
    if (arrow.isAccepted())
        return;
    // A container without arrow handling of its own moves the focus among its controls,
    // round in focus order.
    const bool forward = event.key() == Qt::Key_Right || event.key() == Qt::Key_Down;
    for (QWidget* w = forward ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->parentWidget() == container && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void lumoButtons_H::keyPressEvent(QKeyEvent* event)
{
    short KeyCode = keyCodeOf(event->key(), event->modifiers());
    short Shift = shiftStateOf(event->modifiers());
    if (isArrowKey(KeyCode)) {
        KeyCode = 0;
        arrowToContainer(*event);
    } else if (KeyCode == keys::kSpace && !flag(kPressed)) {
        setFlag(kOver, true);
        held_ = true;
        setFlag(kPressed, true);
        pressedByKey_ = true;
        Redraw();
        if (!hovering_)
            setFlag(kOver, false);
    }
    if (KeyCode != 0)
        emit KeyDown(KeyCode, Shift);

    // The character, if the key gives one (Delete gives none).
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0) != QChar(0x7F)) {
        short KeyAscii = short(text.at(0).unicode());
        emit KeyPress(KeyAscii);
    }
}

void lumoButtons_H::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;  // a held key repeats its press only
    short KeyCode = keyCodeOf(event->key(), event->modifiers());
    short Shift = shiftStateOf(event->modifiers());
    held_ = false;
    if (KeyCode == keys::kSpace) {
        if (flag(kPressed)) {
            setFlag(kPressed, false);
            pressedByKey_ = false;
            lastButton_ = 1;
            if (mode_ == ButtonMode::Command) {
                Redraw();
                clickHandling();
            } else {
                emit KeyUp(KeyCode, Shift);
                KeyCode = 0;  // raised once
                clickHandling();
            }
        }
    } else if (isArrowKey(KeyCode)) {
        KeyCode = 0;
        // With the arrow's press having moved the focus here, this checks the option.
        if (mode_ == ButtonMode::OptionButton && !value_) {
            lastButton_ = 1;
            clickHandling();
        }
    } else if (KeyCode == keys::kShift) {
        KeyCode = 0;
    }
    if (KeyCode != 0)
        emit KeyUp(KeyCode, Shift);
}

// --- Focus ---

void lumoButtons_H::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Moving into an option group where nothing is checked checks the focused option.
    if (mode_ == ButtonMode::OptionButton && !value_ && !OptionToggle(kAskGroup)) {
        lastButton_ = 1;
        clickHandling();
    }
}

void lumoButtons_H::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Space held while the focus goes elsewhere never brings its release here: let the
    // button out without a click rather than leave it pushed in.
    if (pressedByKey_ && flag(kPressed)) {
        setFlag(kPressed, false);
        pressedByKey_ = false;
        held_ = false;
        drawingDelayed_ = false;
        Redraw();
    }
}

// --- Access keys, default and cancel ---

bool lumoButtons_H::shortcutEvent(QShortcutEvent* event)
{
    const int id = event->shortcutId();
    if (id == 0)
        return false;
    short KeyAscii = 0;
    if (id == shortcutId_)
        KeyAscii = accessKey_.isEmpty() ? short(0) : short(accessKey_.at(0).toUpper().unicode());
    else if (id == defaultShortcutIds_[0] || id == defaultShortcutIds_[1])
        KeyAscii = keys::kReturn;
    else if (id == cancelShortcutId_)
        KeyAscii = keys::kEscape;
    else
        return false;
    if (id == shortcutId_) {
        // The access key takes the focus to the button first; when several controls of
        // the window share the key, it only moves the focus between them.
        if (focusPolicy() & Qt::TabFocus)
            setFocus(Qt::ShortcutFocusReason);
        if (event->isAmbiguous())
            return true;
    }
    AccessKeyPress(KeyAscii);
    return true;
}

void lumoButtons_H::AccessKeyPress(short KeyAscii)
{
    const bool enterOrEscape = KeyAscii == keys::kReturn || KeyAscii == keys::kEscape;
    if (enterOrEscape && mode_ != ButtonMode::Command)
        return;  // a default or cancel check box or option button ignores the key
    if (!enterOrEscape && !flag(kDefaultLook))
        Redraw();
    lastButton_ = 1;
    clickHandling();
}

int lumoButtons_H::grabKey(int shortcutId, Qt::Key key, bool on)
{
    if (shortcutId != 0)
        releaseShortcut(shortcutId);
    return on ? grabShortcut(QKeySequence(key)) : 0;
}

void lumoButtons_H::setDefault(bool isDefault)
{
    if (isDefault) {
        for (lumoButtons_H* other : window()->findChildren<lumoButtons_H*>()) {
            if (other != this && other->default_)
                other->setDefault(false);
        }
    }
    default_ = isDefault;
    defaultShortcutIds_[0] = grabKey(defaultShortcutIds_[0], Qt::Key_Return, isDefault);
    defaultShortcutIds_[1] = grabKey(defaultShortcutIds_[1], Qt::Key_Enter, isDefault);
    // The window shows its default button as such.
    if (displayAsDefault_ != isDefault)
        setDisplayAsDefault(isDefault);
}

void lumoButtons_H::setCancel(bool isCancel)
{
    if (isCancel) {
        for (lumoButtons_H* other : window()->findChildren<lumoButtons_H*>()) {
            if (other != this && other->cancel_)
                other->setCancel(false);
        }
    }
    cancel_ = isCancel;
    cancelShortcutId_ = grabKey(cancelShortcutId_, Qt::Key_Escape, isCancel);
}
