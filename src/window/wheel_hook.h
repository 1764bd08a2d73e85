#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vistrelo::window {

// Reports every wheel message that reaches the hooked form itself with wheelTurned(), before
// the form handles it; the message goes on as usual.
class WheelHook : public QObject {
    Q_OBJECT

public:
    explicit WheelHook(QObject* parent = nullptr);
    ~WheelHook() override;

    void hookWheel(QWidget* form);
    void unhookWheel();
    bool isHooked() const { return !form_.isNull(); }

signals:
    // `mouseKeys` the buttons and modifiers held (wheel.h), `rotation` the vertical wheel
    // distance (positive away from the user, never 0), (`x`, `y`) the pointer on the screen
    // in pixels.
    void wheelTurned(int mouseKeys, int rotation, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> form_;
};

}  // namespace vistrelo::window
