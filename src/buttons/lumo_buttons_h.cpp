#include "buttons/lumo_buttons_h.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

lumoButtons_H::lumoButtons_H(QWidget* parent, int index) : QWidget(parent), index_(index)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

lumoButtons_H::~lumoButtons_H() = default;

void lumoButtons_H::setCaption(const QString& sCaption)
{
    caption_ = sCaption;
    update();
}

void lumoButtons_H::setCaptionAlign(int nAlign)
{
    if (nAlign < 0 || nAlign > 2)
        return;
    captionAlign_ = nAlign;
    update();
}

void lumoButtons_H::setEnabled(bool bEnabled)
{
    if (bEnabled == isEnabled())
        return;
    QWidget::setEnabled(bEnabled);
    if (!bEnabled)
        pressed_ = false;
    update();
}

void lumoButtons_H::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    p.setPen(pressed_ ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pressed_ ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;
    flags |= captionAlign_ == 0 ? Qt::AlignLeft : captionAlign_ == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect textRect = r.adjusted(4, 2, -4, -2).translated(pressed_ ? QPoint(1, 1) : QPoint());
    p.drawText(textRect, flags, QString(caption_).replace(QStringLiteral("||"), QStringLiteral("\n")));
}

void lumoButtons_H::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void lumoButtons_H::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit Click();
}

void lumoButtons_H::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pressed_ = true;
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void lumoButtons_H::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && pressed_) {
        pressed_ = false;
        update();
        emit Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
