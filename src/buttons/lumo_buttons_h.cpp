#include "buttons/lumo_buttons_h.h"
#include "buttons/option_group.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace vistrelo::buttons;

lumoButtons_H::lumoButtons_H(QWidget* parent, int index) : QWidget(parent), index_(index)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    InitProperties();
}

lumoButtons_H::~lumoButtons_H()
{
    // The group holds no reference that outlives us, but it must not keep an empty slot.
    if (mode_ == 2) {
        if (OptionGroup* group = OptionGroup::of(container_))
            group->leave(this);
    }
    innerRegion2_.reset();
    innerRegion1_.reset();
    buffer_.release();
    shapeBitmap_ = QImage();
}

bool lumoButtons_H::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == shortcutId_ && shortcutId_ != 0) {
            // An access key clicks the button like a keyboard click.
            if (!flag(kDefaultLook))
                Redraw();
            lastButton_ = 1;
            clickHandling();
            return true;
        }
    }
    if (event->type() == QEvent::ParentChange) {
        // A reparented option button moves to its new container's group.
        const bool inGroup = mode_ == 2;
        if (inGroup)
            OptionToggle(kLeaveGroup);
        container_ = parentWidget();
        if (inGroup)
            OptionToggle(kJoinGroup);
        AmbientChanged(QStringLiteral("BackColor"));
    }
    return QWidget::event(event);
}

void lumoButtons_H::paintEvent(QPaintEvent*)
{
    // A paint request ends any delay; the picture is redrawn only if something changed
    // while it could not be.
    drawingDelayed_ = false;
    painting_ = true;
    if (surfaceStale_ || surface_.size() != size())
        redraw(false);
    painting_ = false;

    QPainter painter(this);
    if (surface_.size() != size())
        painter.fillRect(rect(), QColor::fromRgb(toQRgb(containerBackColor_)));
    painter.drawImage(0, 0, surface_);
}

void lumoButtons_H::resizeEvent(QResizeEvent*)
{
    ResizeHandling();
}

void lumoButtons_H::showEvent(QShowEvent*)
{
    if (!userMode_ && showFocusRect_ && displayAsDefault_) {
        setFlag(kDefaultLook, true);
        Redraw();
    }
}

void lumoButtons_H::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        // Font changes that did not come through the Font property (inherited ones).
        if (!settingBase_) {
            RefreshCache(QStringLiteral("Font"));
            LayoutCaption();
            Redraw();
        }
        break;
    case QEvent::PaletteChange:
        // System colours come from the palette.
        RefreshCache(QStringLiteral("BackColor"));
        containerBackColor_ = containerColour();
        Redraw();
        break;
    default: break;
    }
    QWidget::changeEvent(event);
}

namespace {

short buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

short buttonsCode(Qt::MouseButtons buttons)
{
    return short((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
                 (buttons & Qt::MiddleButton ? 4 : 0));
}

short shiftCode(Qt::KeyboardModifiers modifiers)
{
    return short((modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
                 (modifiers & Qt::AltModifier ? 4 : 0));
}

}  // namespace

void lumoButtons_H::clickHandling()
{
    if (lastButton_ != 1)
        return;
    if (mode_ == 1 || mode_ == 2) {
        if (mode_ == 2 && value_)
            return;  // a checked option button stays checked and raises nothing
        setValue(!value_);
    }
    emit Click();
}

void lumoButtons_H::pressLeft()
{
    setFlag(kPressed, true);
    held_ = true;
    drawingDelayed_ = false;
    Redraw();
}

void lumoButtons_H::enterHover(bool leftDown)
{
    setFlag(kOver, true);
    bool on = true;
    emit MouseOnButton(on);
    hovering_ = true;
    drawingDelayed_ = false;
    if (leftDown)
        held_ = true;
    Redraw();
}

void lumoButtons_H::leaveHover()
{
    setFlag(kOver, false);
    hovering_ = false;
    drawingDelayed_ = false;
    bool on = false;
    emit MouseOnButton(on);
    held_ = false;
    Redraw();
}

void lumoButtons_H::mousePressEvent(QMouseEvent* event)
{
    short button = buttonCode(event->button());
    short shift = shiftCode(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    lastButton_ = button;
    if (button == 1) {
        if (!hovering_ && windowRegion_.contains(event->position().toPoint()))
            enterHover(true);
        pressLeft();
    }
    emit MouseDown(button, shift, x, y);
}

void lumoButtons_H::mouseReleaseEvent(QMouseEvent* event)
{
    short button = buttonCode(event->button());
    short shift = shiftCode(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    const bool inside = windowRegion_.isEmpty() ? rect().contains(event->position().toPoint())
                                                : windowRegion_.contains(event->position().toPoint());
    held_ = false;
    if (button == 1) {
        setFlag(kPressed, false);
        drawingDelayed_ = false;
        if (mode_ == 0)
            Redraw();
    }
    emit MouseUp(button, shift, x, y);
    lastButton_ = button;
    if (button == 1 && inside)
        clickHandling();
}

void lumoButtons_H::mouseMoveEvent(QMouseEvent* event)
{
    short button = buttonsCode(event->buttons());
    short shift = shiftCode(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    const QPoint at = event->position().toPoint();
    const bool inside = windowRegion_.isEmpty() ? rect().contains(at) : windowRegion_.contains(at);
    if (!hovering_ && inside)
        enterHover(button == 1);
    else if (hovering_ && !inside)
        leaveHover();
    emit MouseMove(button, shift, x, y);
}

void lumoButtons_H::leaveEvent(QEvent*)
{
    if (hovering_)
        leaveHover();
}

void lumoButtons_H::keyPressEvent(QKeyEvent* event)
{
    short keyCode = short(event->key() & 0xFFFF);
    short shift = shiftCode(event->modifiers());
    if (event->key() == Qt::Key_Space && !flag(kPressed)) {
        setFlag(kOver, true);
        held_ = true;
        setFlag(kPressed, true);
        Redraw();
        if (!hovering_)
            setFlag(kOver, false);
    }
    emit KeyDown(keyCode, shift);
    if (!event->text().isEmpty()) {
        short keyAscii = short(event->text().at(0).unicode());
        emit KeyPress(keyAscii);
    }
}

void lumoButtons_H::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    short keyCode = short(event->key() & 0xFFFF);
    short shift = shiftCode(event->modifiers());
    held_ = false;
    if (event->key() == Qt::Key_Space && flag(kPressed)) {
        setFlag(kPressed, false);
        lastButton_ = 1;
        if (mode_ == 0) {
            Redraw();
            clickHandling();
        } else {
            emit KeyUp(keyCode, shift);
            clickHandling();
            return;
        }
    }
    emit KeyUp(keyCode, shift);
}
