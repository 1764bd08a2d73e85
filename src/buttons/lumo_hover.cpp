// Hover tracking: the pointer entering is seen by the mouse move that brings it; its
// leaving by a check every 50 ms while the button is hovered, which also catches the
// cases no leave notification reports (the pointer dragged off while the button holds
// it, the button moved or covered under a still pointer).
#include "buttons/lumo_buttons_h.h"

#include <QTimerEvent>

namespace {

constexpr int kHoverInterval = 50;  // ms

}  // namespace

void lumoButtons_H::startHover(short Button)
{
    setFlag(kOver, true);
    bool OnButton = true;
    emit MouseOnButton(OnButton);
    hoverTimer_.start(kHoverInterval, Qt::PreciseTimer, this);
    hovering_ = true;
    drawingDelayed_ = false;
    if (Button == 1)
        held_ = true;
    Redraw();
}

void lumoButtons_H::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == hoverTimer_.timerId() && hoverTimer_.isActive())
        CheckHover(event->timerId());
    else
        QWidget::timerEvent(event);
}

void lumoButtons_H::CheckHover(int timerId)
{
    if (!pointerLeft_ && pointerOnWindow(pointerAt_))
        return;
    if (timerId == hoverTimer_.timerId())
        hoverTimer_.stop();
    setFlag(kOver, false);
    hovering_ = false;
    drawingDelayed_ = false;
    bool OnButton = false;
    emit MouseOnButton(OnButton);
    held_ = false;
    Redraw();
}
