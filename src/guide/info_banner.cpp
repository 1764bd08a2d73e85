/*
 * Builds the opaque channel banner that lies over the player and fades away. showChannel fills the
 * elided labels, chooses which rows show, places the banner and restarts the shown_ timer. When
 * that timer fires, the fade_ animation runs from 1 to 0 through setFade, which blends the
 * palette's colours into the background, and the banner is hidden when the animation ends.
 * placeOver keeps the last picture rectangle, so that showChannel and setLogo can lay the banner
 * out again when its contents change height.
 */
#include "guide/info_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vistrelo::guide {
namespace {

const QColor kBackground(24, 24, 28);
const QColor kText(240, 240, 240);
const QColor kDimText(190, 190, 190);
const QColor kProgress(128, 255, 128);  // the light green of the playing channel's number

QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

QString shownPart(const QString& text)
{
    if (text.size() <= kMaxShownChars)
        return text;
    qsizetype n = kMaxShownChars;
    // Keeping a high surrogate as the last unit would split a pair, so the cut ends one unit
    // earlier, keeping 511 units.
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

// A label of one line that shows its text elided to its width, again whenever the width
// changes. Its width comes from the banner, never from its text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::NoTextInteraction);
        // An Ignored width keeps the label's size hint, which follows its full text, from widening
        // the banner.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text)
    {
        full_ = shownPart(text);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    void showEvent(QShowEvent* event) override
    {
        QLabel::showEvent(event);
        elide();
    }

private:
    // Until it is shown the label has no width of its own.
    void elide()
    {
        const int room = contentsRect().width();
        // While the label is hidden or has no width, the full text is kept as it is. showEvent and
        // resizeEvent elide it once a width exists.
        setText(isVisible() && room > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_);
    }
    QString full_;
};

void ProgrammeProgress::setFraction(double fraction)
{
    // The current time can lie before start or after stop, so a fraction of 1.2 paints a full bar,
    // and a negative one paints an empty bar.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
}

void ProgrammeProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    // The + 0.5 rounds to the nearest pixel. With a width of 200 and a fraction of 0.333, 67
    // pixels are filled.
    painter.fillRect(QRect(0, 0, int(width() * fraction_ + 0.5), height()), palette().color(QPalette::Highlight));
}

InfoBanner::InfoBanner(QWidget* parent) : QWidget(parent)
{
    // Over the player's native window only another native window shows; translucency
    // does not, so the banner is opaque and fades its text into its background.
    setAttribute(Qt::WA_NativeWindow);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    channel_ = new ElidedLabel(this);
    QFont bold = channel_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    channel_->setFont(bold);
    now_ = new ElidedLabel(this);
    subTitle_ = new ElidedLabel(this);
    description_ = new ElidedLabel(this);
    progress_ = new ProgrammeProgress(this);
    progress_->setFixedHeight(3);
    next_ = new ElidedLabel(this);

    logo_ = new QLabel(this);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(3);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(logo_);
    heading->addWidget(channel_, 1);
    layout->addLayout(heading);
    layout->addWidget(now_);
    layout->addWidget(subTitle_);
    layout->addWidget(description_);
    layout->addWidget(progress_);
    layout->addWidget(next_);

    shown_.setSingleShot(true);
    shown_.setInterval(kShownMs);
    connect(&shown_, &QTimer::timeout, this, [this] { fade_.start(); });
    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    fade_.setDuration(kFadeMs);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFade(v.toDouble()); });
    connect(&fade_, &QVariantAnimation::finished, this, &QWidget::hide);
    // Sets the full-strength palette before the banner is first shown.
    setFade(1.0);
    hide();
}

void InfoBanner::setFade(double opacity)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    // Window stays the background colour, so at opacity 0 every foreground colour equals it and
    // the rows vanish.
    p.setColor(QPalette::WindowText, blend(kBackground, kText, opacity));
    p.setColor(QPalette::Mid, blend(kBackground, QColor(80, 80, 80), opacity));
    p.setColor(QPalette::Highlight, blend(kBackground, kProgress, opacity));
    setPalette(p);
    QPalette dim = p;
    dim.setColor(QPalette::WindowText, blend(kBackground, kDimText, opacity));
    // These two labels have their own palette, so they do not follow the banner's palette and must
    // be recoloured at each step of the fade.
    next_->setPalette(dim);
    description_->setPalette(dim);
}

void InfoBanner::showChannel(int number, const QString& name, const NowNext& nowNext, qint64 nowMs)
{
    // A switch during the fade cancels it and restores full colour. shown_ is restarted below, so
    // the four seconds count again.
    fade_.stop();
    setFade(1.0);
    channel_->setFullText(QString::number(number) + QStringLiteral("  ") + shownPart(name));
    const Programme* now = nowNext.now ? &*nowNext.now : nullptr;
    now_->setVisible(now);
    subTitle_->setVisible(now && !now->subTitle.isEmpty());
    description_->setVisible(now && !now->description.isEmpty());
    // A programme that runs on has no share of its length to show.
    progress_->setVisible(now && now->hasStop());
    next_->setVisible(bool(nowNext.next));
    now_->setFullText(now ? formatNow(*now) : QString());
    subTitle_->setFullText(now ? now->subTitle : QString());
    description_->setFullText(now ? now->description : QString());
    next_->setFullText(nowNext.next ? formatNext(*nowNext.next) : QString());
    if (now && now->hasStop())
        progress_->setFraction(double(nowMs - now->start) / double(std::max<qint64>(1, now->stop - now->start)));
    // The banner's height comes from the layout's size hint, which changes with the rows just
    // shown or hidden.
    placeOver(picture_);
    show();
    raise();
    shown_.start();
}

void InfoBanner::setLogo(const QImage& logo)
{
    if (logo.isNull()) {
        logo_->clear();
        logo_->hide();
    } else {
        logo_->setPixmap(QPixmap::fromImage(logo));
        logo_->setFixedSize(logo.size());
        logo_->show();
    }
    placeOver(picture_);
}

void InfoBanner::placeOver(const QRect& picture)
{
    picture_ = picture;
    // An empty rectangle is remembered but does not move the banner.
    if (picture.isEmpty())
        return;
    // Centred along the foot of the picture, clear of the mode buttons at its left edge
    // and the strip button at its right.
    const int side = std::max(40, picture.width() / 20);
    const int foot = std::max(8, picture.height() / 30);
    // For a 400-pixel-wide picture, width = min(320, 360) = 320. The outer max keeps the width at
    // least zero when the picture is narrower than 80.
    const int width = std::max(0, std::min(picture.width() - 2 * side, std::max(360, picture.width() / 2)));
    const int height = std::max(0, std::min(layout()->sizeHint().height(), picture.height() - 2 * foot));
    setGeometry(picture.left() + (picture.width() - width) / 2, picture.bottom() + 1 - foot - height, width, height);
}

QString InfoBanner::text() const
{
    // Uses the elided texts. isHidden, unlike isVisible, still reports the rows when the banner
    // itself is hidden.
    QStringList lines{channel_->text()};
    for (const ElidedLabel* label : {now_, subTitle_, description_}) {
        if (!label->isHidden())
            lines.append(label->text());
    }
    if (!next_->isHidden())
        lines.append(next_->text());
    return lines.join(u'\n');
}

}  // namespace vistrelo::guide
