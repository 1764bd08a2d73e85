#include "window/top_level_window.h"

#include "support/twips.h"
#ifdef VISTRELO_HAVE_X11
#include "window/x11_geometry.h"
#endif

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace vistrelo::window {
namespace {

// How long leaving full screen waits for the window manager to put the frame back on.
constexpr int kFrameChangeWait = 1000;
// How long a geometry is pressed on the window manager, and how long the X server must
// have held it.
constexpr int kSettleWait = 3000;
constexpr int kSettleHeld = 150;

}  // namespace

TopLevelWindow::TopLevelWindow(QWidget& widget, Handlers handlers) : widget_(widget), handlers_(std::move(handlers))
{
    widget_.installEventFilter(this);
}

TopLevelWindow::~TopLevelWindow()
{
    widget_.removeEventFilter(this);
}

double TopLevelWindow::perPixel() const
{
    return twipsPerPixel(&widget_);
}

QRect TopLevelWindow::outerRect() const
{
    return widget_.geometry().marginsAdded(frame_);
}

void TopLevelWindow::setOuterRect(const QRect& outer)
{
    const QRect client = outer.marginsRemoved(frame_);
    requested_ = client;
    if (client == widget_.geometry())
        return;
    const QSize before = widget_.size();
    resizeSeen_ = false;
    widget_.setGeometry(client);
    // A hidden window gets its resize event only when shown; the layout needs it now.
    if (widget_.size() != before && !resizeSeen_ && handlers_.resized)
        handlers_.resized();
}

float TopLevelWindow::Left() const
{
    return float(outerRect().x() * perPixel());
}

float TopLevelWindow::Top() const
{
    return float(outerRect().y() * perPixel());
}

float TopLevelWindow::Width() const
{
    return float(outerRect().width() * perPixel());
}

float TopLevelWindow::Height() const
{
    return float(outerRect().height() * perPixel());
}

void TopLevelWindow::setLeft(float left)
{
    QRect outer = outerRect();
    outer.moveLeft(twipsToPixels(left, perPixel()));
    setOuterRect(outer);
}

void TopLevelWindow::setTop(float top)
{
    QRect outer = outerRect();
    outer.moveTop(twipsToPixels(top, perPixel()));
    setOuterRect(outer);
}

void TopLevelWindow::setWidth(float width)
{
    QRect outer = outerRect();
    outer.setWidth(twipsToPixels(width, perPixel()));
    setOuterRect(outer);
}

void TopLevelWindow::setHeight(float height)
{
    QRect outer = outerRect();
    outer.setHeight(twipsToPixels(height, perPixel()));
    setOuterRect(outer);
}

bool TopLevelWindow::isMaximized() const
{
    return widget_.isMaximized();
}

void TopLevelWindow::setMaximized(bool maximized)
{
    if (maximized == widget_.isMaximized())
        return;
    if (maximized) {
        // The window manager sizes the window; its resize arrives as an ordinary one.
        widget_.setWindowState(widget_.windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect normal = widget_.normalGeometry();
    widget_.setWindowState(widget_.windowState() & ~Qt::WindowMaximized);
    if (normal.isValid())
        setOuterRect(normal.marginsAdded(frame_));
}

TwipsRect TopLevelWindow::screen() const
{
    const QScreen* s = widget_.screen();
    const QRect r = s ? s->geometry() : QRect();
    const double tpp = perPixel();
    return {float(r.x() * tpp), float(r.y() * tpp), float(r.width() * tpp), float(r.height() * tpp)};
}

TwipsSize TopLevelWindow::frameSize() const
{
    const QMargins m = style_.hasFrame() ? frame_ : framedMargins_;
    const double tpp = perPixel();
    return {float((m.left() + m.right()) * tpp), float((m.top() + m.bottom()) * tpp)};
}

void TopLevelWindow::setDialogFrame(bool on)
{
    FrameStyle style = style_;
    style.dialogFrame = on;
    applyStyle(style);
}

void TopLevelWindow::setSizingFrame(bool on)
{
    FrameStyle style = style_;
    style.sizingFrame = on;
    applyStyle(style);
}

void TopLevelWindow::setSizableBorder(bool sizable)
{
    FrameStyle style = style_;
    style.dialogFrame = sizable;
    style.sizingFrame = sizable;
    applyStyle(style);
}

void TopLevelWindow::setTopMost(bool on)
{
    FrameStyle style = style_;
    style.topMost = on;
    applyStyle(style);
}

void TopLevelWindow::applyStyle(const FrameStyle& style)
{
    syncFrame();
    const QRect outer = outerRect();
    const QMargins before = frame_;
    if (style.hasFrame() && !style_.hasFrame())
        frame_ = framedMargins_;
    else if (!style.hasFrame())
        frame_ = QMargins();

    if (style != style_) {
        style_ = style;
        changingStyle_ = true;
        const Qt::WindowFlags flags = windowFlagsFor(style);
        if (QWindow* window = widget_.windowHandle(); window && widget_.testAttribute(Qt::WA_WState_Created)) {
            // Only hints change: tell the window system in place. QWidget::setWindowFlags
            // would make the native window anew, unmapping it and leaving the child windows
            // inside it (the player's picture) destroyed with the old one.
            widget_.overrideWindowFlags(flags);
            window->setFlags(flags);
        } else {
            widget_.setWindowFlags(flags);
        }
        changingStyle_ = false;
    }
    // Until the window manager has redrawn the frame, the window system still reports the
    // old one; that report is not a change.
    if (frame_ != before)
        staleFrame_ = before;
    // Same outer geometry: the client area takes up what the frame gave or took.
    setOuterRect(outer);
    widget_.update();
}

void TopLevelWindow::syncFrame()
{
    if (changingStyle_ || !widget_.isVisible())
        return;
    const QWindow* window = widget_.windowHandle();
    if (!window)
        return;
    const QMargins m = window->frameMargins();
    if (staleFrame_) {
        if (m == *staleFrame_)
            return;
        staleFrame_.reset();
    }
    if (m == frame_)
        return;
    const double tpp = perPixel();
    const float dw = float((m.left() + m.right() - frame_.left() - frame_.right()) * tpp);
    const float dh = float((m.top() + m.bottom() - frame_.top() - frame_.bottom()) * tpp);
    frame_ = m;
    if (style_.hasFrame())
        framedMargins_ = m;
    if (handlers_.frameChanged)
        handlers_.frameChanged(dw, dh);
}

bool TopLevelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &widget_)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        resizeSeen_ = true;
        syncFrame();
        if (handlers_.resized)
            handlers_.resized();
        break;
    case QEvent::Move:
    case QEvent::Show:
        syncFrame();
        break;
    case QEvent::WindowStateChange:
        if (handlers_.windowStateChanged)
            handlers_.windowStateChanged();
        break;
    default:
        break;
    }
    return false;
}

void TopLevelWindow::settleGeometry()
{
#ifdef VISTRELO_HAVE_X11
    // Qt records a geometry as the window's once it asked for it, and asks again only for a
    // different one; the window manager, busy with a frame or layer change, may drop the
    // request or answer with an older size. Compare with the X server's until it has held
    // the geometry for a few event passes.
    if (!requested_.isValid())
        return;
    processEvents();
    const QRect wanted = requested_;
    const QDeadlineTimer deadline(kSettleWait);
    QDeadlineTimer held(kSettleHeld);
    while (widget_.isVisible() && !held.hasExpired() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const std::optional<QRect> server = x11ServerGeometry(widget_);
        if (!server)
            return;
        if (*server == wanted && widget_.geometry() == wanted)
            continue;
        held.setRemainingTime(kSettleHeld);
        // Qt sends only a geometry that differs from the one it records; where it records
        // the wanted one already, ask the X server directly.
        if (widget_.geometry() == wanted)
            x11RequestGeometry(widget_, wanted);
        else
            widget_.setGeometry(wanted);
    }
#endif
}

void TopLevelWindow::processEvents()
{
    QCoreApplication::processEvents();
    // After a frame switch the window manager puts the frame on in its own time, and may
    // move or size the window as it does: a geometry set before it has done so can be
    // undone. Wait (up to a second) until it reports the new frame.
    const QDeadlineTimer deadline(kFrameChangeWait);
    while (staleFrame_ && widget_.isVisible() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        syncFrame();
    }
}

void TopLevelWindow::controlsChanged()
{
    if (handlers_.controlsChanged)
        handlers_.controlsChanged();
}

void TopLevelWindow::setHideTimer(bool on)
{
    if (handlers_.setHideTimer)
        handlers_.setHideTimer(on);
}

}  // namespace vistrelo::window
