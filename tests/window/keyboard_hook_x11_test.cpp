// Under a real X server: the keyboard watch sees Esc whichever client has the focus.
#include "shell/form1_fixture.h"
#include "playback/player.h"
#include "window/keyboard_hook.h"
#include "support/x11_tools.h"

#include <QTest>
#include "support/wait.h"
#include <QTimer>

namespace vistrelo::window::test {
using ::vistrelo::test::waitUntil;
namespace {

// Counts escapePressed emissions; one key tap gives two, for the press and the release.
class EscCounter : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    void escaped() { ++calls; }
};

// Wires a hook to a counter and requires the X11 Record watch. An xev client takes the focus, so
// keys go to another program and not to this one.
class RecordedHook : public ::testing::Test {
protected:
    EscCounter counter;
    KeyboardHook hook;
    XevWitness witness;

    void SetUp() override
    {
        // The connection is made before hooking, so no emission that starts with the recording is
        // lost.
        QObject::connect(&hook, &KeyboardHook::escapePressed, &counter, &EscCounter::escaped);
        hook.hookKeyboard();
        ASSERT_EQ(hook.watch(), KeyboardHook::Watch::X11Record);
        // Recording is only checked after a wait, since it may begin some time after hookKeyboard
        // returns.
        WAIT_ASSERT_TRUE(hook.isRecording());
        ASSERT_TRUE(witness.started());
        ASSERT_TRUE(witness.focus());
    }
};

// The watch sees every chord, and each chord also reaches the focused client. The witness then
// counts two Escape events per tap.
TEST_F(RecordedHook, EveryEscEventWithAnyModifierCallsEscapedAndReachesTheFocusedClient)
{
    const char* const chords[] = {"Escape", "ctrl+Escape", "alt+Escape", "shift+Escape", "ctrl+alt+Escape"};
    for (const char* chord : chords) {
        // Counts are taken before each chord because the earlier chords have already added to
        // them.
        const int calls = counter.calls;
        const int seen = witness.escapeEvents();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(chord)})) << chord;
        // Down and up: two calls per press.
        WAIT_ASSERT_EQ(counter.calls, calls + 2);
        WAIT_ASSERT_EQ(witness.escapeEvents(), seen + 2);
    }
}

TEST_F(RecordedHook, OtherKeysPassWithoutACall)
{
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("Tab"),
                         QStringLiteral("alt+Tab"), QStringLiteral("ctrl+a"), QStringLiteral("Return"),
                         QStringLiteral("F11")}));
    // The events arrive in order: once this Esc is seen, the keys before it have been too.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    WAIT_ASSERT_EQ(counter.calls, 2);
    // Lets any emission still queued run, so a late call caused by the earlier keys would show up
    // in the count.
    QTest::qWait(0);
    EXPECT_EQ(counter.calls, 2);
    // The witness saw the other keys too, so they reached the focused client.
    EXPECT_TRUE(witness.output().contains(QStringLiteral("(keysym 0x61, a)")));
    EXPECT_TRUE(witness.output().contains(QStringLiteral("(keysym 0xff09, Tab)")));
}

// A second, still-hooked watch proves that the Esc was delivered at all. Its two calls stand
// against zero for the unhooked one.
TEST_F(RecordedHook, NoCallAfterUnhooking)
{
    EscCounter other;
    KeyboardHook still;
    QObject::connect(&still, &KeyboardHook::escapePressed, &other, &EscCounter::escaped);
    still.hookKeyboard();
    WAIT_ASSERT_TRUE(still.isRecording());

    hook.unhookKeyboard();
    EXPECT_FALSE(hook.isHooked());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    WAIT_ASSERT_EQ(other.calls, 2);
    EXPECT_EQ(counter.calls, 0);
    WAIT_ASSERT_EQ(witness.escapeEvents(), 2);
}

TEST_F(RecordedHook, AHookWindowThatIsGoneIsNotCalled)
{
    auto gone = std::make_unique<EscCounter>();
    EscCounter other;
    KeyboardHook still;
    QObject::connect(&still, &KeyboardHook::escapePressed, &other, &EscCounter::escaped);
    still.hookKeyboard();
    WAIT_ASSERT_TRUE(still.isRecording());

    // Removes every connection from the hook to `counter`, so `gone` is the only receiver left.
    hook.disconnect(&counter);
    QObject::connect(&hook, &KeyboardHook::escapePressed, gone.get(), &EscCounter::escaped);
    // Destroying a QObject drops its connections, so the Esc that follows must reach nobody.
    gone.reset();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    WAIT_ASSERT_EQ(other.calls, 2);
    EXPECT_EQ(counter.calls, 0);
}

// Three taps in a row show that every press arrives, not only the first. Each tap must land within
// 2000 ms.
TEST(RecordedHookAlone, AnEscThatNoWindowTakesStillArrives)
{
    EscCounter counter;
    KeyboardHook hook;
    QObject::connect(&hook, &KeyboardHook::escapePressed, &counter, &EscCounter::escaped);
    hook.hookKeyboard();
    WAIT_ASSERT_TRUE(hook.isRecording());
    // With the focus on the bare root window no client gets the key, and the server has no
    // other reason to send what it recorded.
    QuietKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());
    keyboard.focusRootWindow();
    for (int press = 1; press <= 3; ++press) {
        keyboard.tapEscape();
        // The count accumulates at two per tap: 2, then 4, then 6.
        ASSERT_TRUE(waitUntil([&] { return counter.calls == 2 * press; }, 2000)) << "press " << press;
    }
}

// The program in full screen, another client in front with the focus.
class FullScreenOnX : public vistrelo::test::Form1Fixture {
protected:
    // Both timers are stopped so they cannot change the window during the test. The window must be
    // exposed before the watch is checked.
    void SetUp() override
    {
        form->Form_Load();
        form->Timer7->stop();
        form->Timer3->stop();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->keyboardHook().watch(), KeyboardHook::Watch::X11Record);
        WAIT_ASSERT_TRUE(form->keyboardHook().isRecording());
    }
};

// The first mode button enters full screen. The witness takes the focus only afterwards, so the
// form is not active when Esc comes. Leaving must restore the form's geometry, the player's
// geometry and the flags, and the Esc must still reach the other client.
TEST_F(FullScreenOnX, EscInAnotherProgramLeavesFullScreenAndReachesThatProgram)
{
    const QRect windowed = form->geometry();
    const QRect player = form->ShockwaveFlash1->geometry();

    emit form->lumoButtons_H7[0]->Click();
    ASSERT_TRUE(form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), form->screen()->geometry());

    XevWitness witness;
    ASSERT_TRUE(witness.started());
    ASSERT_TRUE(witness.focus());
    // With the form still active, the Esc could arrive through Qt instead of through the watch.
    WAIT_ASSERT_TRUE(!form->isActiveWindow());

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    WAIT_ASSERT_TRUE(!form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), windowed);
    // The player has a window of its own, whose geometry Qt takes over again from each
    // of the X server's confirmations as they come in.
    WAIT_ASSERT_EQ(form->ShockwaveFlash1->geometry(), player);
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    WAIT_ASSERT_EQ(witness.escapeEvents(), 2);
}

// A modifier held with Esc does not stop the form from leaving full screen.
TEST_F(FullScreenOnX, CtrlEscLeavesFullScreenToo)
{
    const QRect windowed = form->geometry();
    emit form->lumoButtons_H7[0]->Click();
    ASSERT_TRUE(form->windowFields().inFullScreen);

    XevWitness witness;
    ASSERT_TRUE(witness.started());
    ASSERT_TRUE(witness.focus());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Escape")}));
    WAIT_ASSERT_TRUE(!form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), windowed);
    WAIT_ASSERT_EQ(witness.escapeEvents(), 2);
}

// Form_Unload must take the watch down.
TEST_F(FullScreenOnX, UnloadRemovesTheWatch)
{
    form->Form_Unload();
    EXPECT_FALSE(form->keyboardHook().isHooked());
}

}  // namespace
}  // namespace vistrelo::window::test

#include "keyboard_hook_x11_test.moc"
