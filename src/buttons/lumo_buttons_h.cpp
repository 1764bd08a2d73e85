#include "buttons/lumo_buttons_h.h"
#include "buttons/option_group.h"

#include <QPainter>
#include <QShortcutEvent>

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
    if (hovering_)
        hoverTimer_.stop();
    // The group holds no reference that outlives us, but it must not keep an empty slot.
    if (mode_ == ButtonMode::OptionButton) {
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
    if (event->type() == QEvent::Shortcut && shortcutEvent(static_cast<QShortcutEvent*>(event)))
        return true;
    if (event->type() == QEvent::ParentChange) {
        // A reparented option button moves to its new container's group.
        const bool inGroup = mode_ == ButtonMode::OptionButton;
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
    if (surfaceStale_ || layoutPending_ || surface_.size() != size())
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
            refreshCaptionFont();
            LayoutCaption();
            Redraw();
        }
        break;
    case QEvent::PaletteChange:
        // System colours come from the palette.
        refreshFaceColours();
        containerBackColor_ = containerColour();
        Redraw();
        break;
    default: break;
    }
    QWidget::changeEvent(event);
}
