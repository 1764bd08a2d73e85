#include "shell/number_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace vistrelo {
namespace {

const QColor kBackground(24, 24, 28);         // the guide banner's
const QColor kDigits(128, 255, 128);          // the light green of the playing channel's number

}  // namespace

NumberOverlay::NumberOverlay(QWidget* window, QWidget* picture) : QWidget(window), picture_(picture)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    p.setColor(QPalette::WindowText, kDigits);
    setPalette(p);

    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = label_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2.4);
    label_->setFont(big);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->addWidget(label_);

    hide_.setSingleShot(true);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
    if (picture_)
        picture_->installEventFilter(this);
    hide();
}

NumberOverlay::~NumberOverlay()
{
    if (picture_)
        picture_->removeEventFilter(this);
}

void NumberOverlay::showText(const QString& text)
{
    hide_.stop();
    label_->setText(text);
    place();
    show();
    raise();
}

void NumberOverlay::showFor(const QString& text, int ms)
{
    showText(text);
    hide_.start(ms);
}

QString NumberOverlay::text() const
{
    return isHidden() ? QString() : label_->text();
}

bool NumberOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && !isHidden())
        place();
    return QWidget::eventFilter(watched, event);
}

void NumberOverlay::place()
{
    if (!picture_)
        return;
    // The top right corner of the picture, as television sets show it: clear of the mode
    // buttons at the bottom left, the strip button half-way down the right edge and the
    // guide's banner along the foot.
    // Only the part of the picture the window shows: the player may reach past it.
    const QRect picture = picture_->geometry().intersected(parentWidget()->rect());
    const QSize want = layout()->sizeHint();
    const int margin = std::max(8, picture.height() / 24);
    const int width = std::min(want.width(), std::max(0, picture.width() - 2 * margin));
    const int height = std::min(want.height(), std::max(0, picture.height() - 2 * margin));
    setGeometry(picture.right() + 1 - margin - width, picture.top() + margin, width, height);
}

}  // namespace vistrelo
