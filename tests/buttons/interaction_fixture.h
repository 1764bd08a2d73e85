#pragma once

#include "button_fixture.h"

#include <QObject>
#include <QStringList>
#include <QTest>

namespace vistrelo::test {

// Every event one button raises, in order, as text: "MouseDown 1 0" (Button, Shift),
// "MouseUp 1 0 last 2" (with the lastButton its handler sees), "KeyDown 32 0",
// "KeyPress 32", "KeyUp 32 0", "MouseOnButton 1", "Click" or "Click checked" (Value
// True when it is raised), "DoubleClick 1". Moves are only counted.
class EventLog : public QObject {
public:
    explicit EventLog(lumoButtons_H* button);

    QStringList entries;
    int moves = 0;

    int count(const QString& entry) const { return int(entries.count(entry)); }
    void clear()
    {
        entries.clear();
        moves = 0;
    }
};

// Input as the window delivers it. The pointer moves through the window system; presses,
// releases and keys go straight to the widget, as they do to the one holding the pointer
// or the focus.
QPoint centreOf(const QWidget* w);
// The pointer moves to `at` on `w` with no mouse button held.
void movePointer(QWidget* w, QPoint at);
// A press and release at the centre.
void clickOn(lumoButtons_H* b, Qt::MouseButton which = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The four events of a double-click: press, release, double-click, release.
void doubleClickOn(lumoButtons_H* b, Qt::MouseButton which = Qt::LeftButton);
void sendKey(QWidget* w, QEvent::Type type, Qt::Key key, const QString& text = QString(), bool autoRepeat = false);
// A press and release of `key`.
void typeKey(QWidget* w, Qt::Key key, const QString& text = QString());

// A shown container window with one 100 x 30 button at (40, 40), its events logged.
class InteractionFixture : public ButtonFixture {
protected:
    EventLog log{button};

    void SetUp() override;

    // The pointer moves over `b` until its hover look is on.
    void hoverIn(lumoButtons_H* b);
};

}  // namespace vistrelo::test
