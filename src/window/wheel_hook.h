#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vistrelo::window {

// Hands every wheel message that reaches the form itself to the form's
// MouseWheel(MouseKeys, Rotation, Xpos, Ypos), called by name; the message goes on as usual.
class WheelHook : public QObject {
    Q_OBJECT

public:
    explicit WheelHook(QObject* parent = nullptr);
    ~WheelHook() override;

    void hookWheel(QWidget* form);
    void unhookWheel();
    bool isHooked() const { return !form_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> form_;
};

}  // namespace vistrelo::window
