#include "window/wheel_hook.h"

#include "window/wheel.h"

#include <QWheelEvent>
#include <QWidget>

namespace vistrelo::window {

WheelHook::WheelHook(QObject* parent) : QObject(parent) {}

WheelHook::~WheelHook()
{
    unhookWheel();
}

void WheelHook::hookWheel(QWidget* form)
{
    unhookWheel();
    form_ = form;
    if (form_)
        form_->installEventFilter(this);
}

void WheelHook::unhookWheel()
{
    if (form_)
        form_->removeEventFilter(this);
    form_.clear();
}

bool WheelHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || watched != form_)
        return false;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    // A message with no vertical turn stands for no wheel message here: horizontal
    // wheels and the start and end marks of touchpad scrolling.
    const int rotation = wheel->angleDelta().y();
    if (rotation == 0)
        return false;
    const QPoint at = wheel->globalPosition().toPoint();
    emit wheelTurned(mouseKeys(wheel->buttons(), wheel->modifiers()), rotation, at.x(), at.y());
    return false;
}

}  // namespace vistrelo::window
