#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace vistrelo {

// The channel number being typed, large, at the top right of the picture. Like the guide's
// banner it has a native window of its own, so it shows above the player's, and it is
// opaque, as nothing translucent shows over a native window.
class NumberOverlay : public QWidget {
    Q_OBJECT

public:
    // Over `picture`, a child of `window` that it follows as it moves and resizes.
    NumberOverlay(QWidget* window, QWidget* picture);
    ~NumberOverlay() override;

    // Shows `text` until hidden.
    void showText(const QString& text);
    // Shows `text` for `ms` milliseconds.
    void showFor(const QString& text, int ms);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> picture_;
    QLabel* label_ = nullptr;
    QTimer hide_;
};

}  // namespace vistrelo
