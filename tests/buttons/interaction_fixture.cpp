/*
 * Implements the event log and the input helpers the interaction tests share. EventLog turns each
 * signal of one button into a line of text, with MouseUp reading the button's lastButton while its
 * handler runs, so a test can compare the whole order of events with one list. Presses, releases
 * and keys go straight to the widget through QTest or sendEvent, and pointer moves go through
 * QTest::mouseMove. SetUp shows the container and waits until it is exposed, then parks the
 * pointer away from the button and clears the log.
 */
#include "interaction_fixture.h"

#include <QKeyEvent>

namespace vistrelo::test {

// Each connection has the log as its context object, so Qt drops it when the log is destroyed.
EventLog::EventLog(lumoButtons_H* button)
{
    // Makes a new LumoProbe on each call, so it reports lastButton as it is when MouseUp is
    // raised.
    auto last = [button] { return QString::number(LumoProbe(*button).lastButton()); };
    connect(button, &lumoButtons_H::MouseDown, this, [this](short& b, short& s, float&, float&) {
        entries << QStringLiteral("MouseDown %1 %2").arg(b).arg(s);
    });
    connect(button, &lumoButtons_H::MouseUp, this, [this, last](short& b, short& s, float&, float&) {
        entries << QStringLiteral("MouseUp %1 %2 last %3").arg(b).arg(s).arg(last());
    });
    connect(button, &lumoButtons_H::MouseMove, this, [this](short&, short&, float&, float&) { ++moves; });
    connect(button, &lumoButtons_H::KeyDown, this,
            [this](short& k, short& s) { entries << QStringLiteral("KeyDown %1 %2").arg(k).arg(s); });
    connect(button, &lumoButtons_H::KeyPress, this,
            [this](short& k) { entries << QStringLiteral("KeyPress %1").arg(k); });
    connect(button, &lumoButtons_H::KeyUp, this,
            [this](short& k, short& s) { entries << QStringLiteral("KeyUp %1 %2").arg(k).arg(s); });
    connect(button, &lumoButtons_H::MouseOnButton, this,
            [this](bool& on) { entries << QStringLiteral("MouseOnButton %1").arg(on ? 1 : 0); });
    // Reads Value as Click is raised; that is how check box tests see whether the toggle came
    // first.
    connect(button, &lumoButtons_H::Click, this, [this, button] {
        entries << (button->Value() ? QStringLiteral("Click checked") : QStringLiteral("Click"));
    });
    connect(button, &lumoButtons_H::DoubleClick, this,
            [this](short& b) { entries << QStringLiteral("DoubleClick %1").arg(b); });
}

QPoint centreOf(const QWidget* w)
{
    // Widget coordinates; for a 100 x 30 button QRect::center gives (49, 14).
    return w->rect().center();
}

void movePointer(QWidget* w, QPoint at)
{
    QTest::mouseMove(w, at);
}

void clickOn(lumoButtons_H* b, Qt::MouseButton which, Qt::KeyboardModifiers modifiers)
{
    // Press and release both land at the centre, with the same modifiers and no pause between
    // them.
    QTest::mousePress(b, which, modifiers, centreOf(b));
    QTest::mouseRelease(b, which, modifiers, centreOf(b));
}

void doubleClickOn(lumoButtons_H* b, Qt::MouseButton which)
{
    QTest::mousePress(b, which, {}, centreOf(b));
    QTest::mouseRelease(b, which, {}, centreOf(b));
    // The second press arrives as a double-click event, after an ordinary press and release.
    QTest::mouseDClick(b, which, {}, centreOf(b));
    QTest::mouseRelease(b, which, {}, centreOf(b));
}

void sendKey(QWidget* w, QEvent::Type type, Qt::Key key, const QString& text, bool autoRepeat)
{
    // The event never carries modifiers; text is the character the key gives, empty for keys
    // without one.
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    // sendEvent delivers at once, so the log is complete when sendKey returns.
    QCoreApplication::sendEvent(w, &event);
}

void typeKey(QWidget* w, Qt::Key key, const QString& text)
{
    sendKey(w, QEvent::KeyPress, key, text);
    sendKey(w, QEvent::KeyRelease, key, text);
}

void InteractionFixture::SetUp()
{
    // The button at (40, 40) sits inside a 320 x 200 container window.
    container->setGeometry(100, 100, 320, 200);
    button->move(40, 40);
    container->show();
    // A failed wait stops SetUp, since pointer moves need a window that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(container.get()));
    // (5, 5) on the container is outside the button, so each test starts with no hover.
    movePointer(container.get(), QPoint(5, 5));
    // Drops whatever showing the window and parking the pointer raised.
    log.clear();
}

void InteractionFixture::hoverIn(lumoButtons_H* b)
{
    // First a point 2 pixels left of centre, then the centre, so the last move changes position
    // even if the pointer was already at the centre.
    movePointer(b, centreOf(b) - QPoint(2, 0));
    movePointer(b, centreOf(b));
    // Waits up to 5 seconds for the probe to report hovering.
    ASSERT_TRUE(QTest::qWaitFor([b] { return LumoProbe(*b).hovering(); }, 5000));
}

}  // namespace vistrelo::test
