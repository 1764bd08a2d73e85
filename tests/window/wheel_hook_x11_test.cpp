// The wheel hook on a real X server, with real wheel clicks.
#include "window/wheel_hook.h"
#include "support/x11_tools.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include "support/wait.h"
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vistrelo::window::test {
using ::vistrelo::test::waitUntil;
namespace {

// A window with a MouseWheel of its own, one child that takes wheel events and one that
// does not.
class WheelWindow : public QWidget {
    Q_OBJECT
public:
    // Holds the four arguments of one wheelTurned signal, in the order MouseWheel receives them.
    struct Call {
        int keys, rotation, x, y;
    };
    // Appended to by MouseWheel in arrival order; the tests wait on its size because the X events
    // arrive asynchronously.
    QList<Call> calls;
    // Counts wheel events that reach the window's own wheelEvent, including those passed on from
    // the label, which has no wheel handling of its own.
    int ownWheelEvents = 0;
    QLabel* label = new QLabel(QStringLiteral("label"), this);
    QScrollBar* bar = new QScrollBar(Qt::Vertical, this);

    WheelWindow()
    {
        resize(300, 200);
        label->setGeometry(10, 10, 100, 40);
        bar->setGeometry(200, 10, 20, 150);
        // With a range above zero, one notch down moves the value off 0, which
        // AChildThatTakesTheWheelKeepsIt waits for.
        bar->setRange(0, 100);
    }

    void MouseWheel(int MouseKeys, int Rotation, int Xpos, int Ypos)
    {
        calls.append({MouseKeys, Rotation, Xpos, Ypos});
    }

protected:
    // Counts the event and then ignores it, so the window does not accept it as handled.
    void wheelEvent(QWheelEvent* event) override
    {
        ++ownWheelEvents;
        event->ignore();
    }
};

class WheelHookOnX : public ::testing::Test {
protected:
    WheelWindow window;
    WheelHook hook;

    void SetUp() override
    {
        // Places the window on screen so that absolute pointer moves from xdotool land on it.
        window.move(100, 100);
        window.show();
        // Real input sent before the window is mapped and exposed would miss it, so the test stops
        // here until it is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The connection is made before hookWheel, so any wheelTurned emitted once hooked reaches
        // MouseWheel.
        QObject::connect(&hook, &WheelHook::wheelTurned, &window, &WheelWindow::MouseWheel);
        hook.hookWheel(&window);
    }

    // Moves the real pointer 5,5 pixels into the widget, in global coordinates, and returns
    // whether xdotool succeeded. The first test expects exactly this point back as x and y.
    bool pointAt(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(QPoint(5, 5));
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
};

// X button 5 is the wheel turned towards the user and arrives as rotation -120; button 4 turns it
// away and gives +120. The hook reports the turn, and the window still gets its own wheel event.
TEST_F(WheelHookOnX, AWheelMessageReachingTheWindowCallsMouseWheelAndGoesOn)
{
    ASSERT_TRUE(pointAt(window.label));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    WAIT_ASSERT_EQ(window.calls.size(), 1);
    EXPECT_EQ(window.calls[0].rotation, -120);
    EXPECT_EQ(window.calls[0].keys, 0);
    EXPECT_EQ(QPoint(window.calls[0].x, window.calls[0].y), window.label->mapToGlobal(QPoint(5, 5)));
    // One own wheel event shows the hooked event also went on to the window and was not swallowed.
    EXPECT_EQ(window.ownWheelEvents, 1);

    // Holds Control only around the button 4 click in a single xdotool run, so the second call
    // must carry the Control flag 0x8.
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                         QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    WAIT_ASSERT_EQ(window.calls.size(), 2);
    EXPECT_EQ(window.calls[1].rotation, 120);
    EXPECT_EQ(window.calls[1].keys, 0x8);
}

// The scroll bar accepts the wheel event itself, so the hook must not report it. Waiting on the
// bar's value first makes sure the click was delivered before calls is checked.
TEST_F(WheelHookOnX, AChildThatTakesTheWheelKeepsIt)
{
    ASSERT_TRUE(pointAt(window.bar));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    WAIT_ASSERT_TRUE(window.bar->value() > 0);
    EXPECT_TRUE(window.calls.isEmpty());
}

// After unhookWheel the click still reaches wheelEvent, and the test waits for that, but
// MouseWheel must not be called.
TEST_F(WheelHookOnX, NothingAfterUnhooking)
{
    hook.unhookWheel();
    ASSERT_TRUE(pointAt(window.label));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    WAIT_ASSERT_EQ(window.ownWheelEvents, 1);
    EXPECT_TRUE(window.calls.isEmpty());
}

}  // namespace
}  // namespace vistrelo::window::test

#include "wheel_hook_x11_test.moc"
