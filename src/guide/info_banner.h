#pragma once

#include "guide/guide_data.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

namespace vistrelo::guide {

class ElidedLabel;

// One line of at most this many characters is laid out, however long the text given: more
// never fits a label, and laying out megabytes took the window's thread for seconds.
inline constexpr qsizetype kMaxShownChars = 512;
// `text` cut to kMaxShownChars (never inside a surrogate pair).
QString shownPart(const QString& text);

// The thin line under "Now": how much of the current programme has run.
class ProgrammeProgress : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {100, 3}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

// The information banner over the picture: channel number and name, then now (with its
// sub-title and the first line of its description when it has them) and next, with the
// current programme's progress. It shows for four seconds, then fades. It has a
// native window of its own so that it stays above the player's.
class InfoBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShownMs = 4000;
    static constexpr int kFadeMs = 400;

    explicit InfoBanner(QWidget* parent);

    // Shows the banner for a channel: `nowNext` may be empty, then only number and name show.
    void showChannel(int number, const QString& name, const NowNext& nowNext, qint64 nowMs);
    // The channel's logo, beside its number and name; a null image for none.
    void setLogo(const QImage& logo);
    const QLabel* logo() const { return logo_; }
    // Lays the banner along the foot of `picture` (in the parent's coordinates).
    void placeOver(const QRect& picture);

    // The text as shown, one line per row: "12  Name", "Now ...", its sub-title, its
    // description, "Next ..."; a line too long for the banner ends in "…".
    QString text() const;
    const ProgrammeProgress* progress() const { return progress_; }

private:
    void setFade(double opacity);

    QLabel* logo_ = nullptr;
    ElidedLabel* channel_ = nullptr;
    ElidedLabel* now_ = nullptr;
    ElidedLabel* subTitle_ = nullptr;
    ElidedLabel* description_ = nullptr;
    ProgrammeProgress* progress_ = nullptr;
    ElidedLabel* next_ = nullptr;
    QTimer shown_;
    QVariantAnimation fade_;
    QRect picture_;
};

}  // namespace vistrelo::guide
