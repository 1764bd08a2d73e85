#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class lumoButtons_H;

namespace vistrelo::buttons {

// The option buttons of one container window, in slot order (slot 1 first). It lives as
// a child of the container while it has members; it holds no button alive, and a
// destroyed button drops out of it.
class OptionGroup final : public QObject {
    Q_OBJECT

public:
    // The group attached to `container`; nullptr when it has none (or no container).
    static OptionGroup* of(QWidget* container);
    // The group attached to `container`, created on first use.
    static OptionGroup* ensure(QWidget* container);

    int count() const { return int(members_.size()); }
    // The button in `slot` (1-based); nullptr for an empty or forgotten slot.
    lumoButtons_H* at(int slot) const;
    int slotOf(const lumoButtons_H* button) const;

    void join(lumoButtons_H* button);
    // Later members move down one slot. An emptied group deletes itself: do not use it
    // after the last member has left.
    void leave(const lumoButtons_H* button);

private:
    explicit OptionGroup(QWidget* container);

    QList<QPointer<lumoButtons_H>> members_;
};

}  // namespace vistrelo::buttons
