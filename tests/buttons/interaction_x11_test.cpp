// The button under a real X server: focus, activation, shortcuts and the real pointer.
#include "interaction_fixture.h"
#include "shell/form1.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <functional>

namespace vistrelo::test {
namespace {

// Runs xdotool with the given arguments and reports true only when it finished within 10 seconds,
// exited normally and returned 0. A missing tool or a timeout returns false, so callers wrap it in
// ASSERT_TRUE to stop a test whose X input never happened.
bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The container is the active window; a second button holds the focus.
class X11Interaction : public InteractionFixture {
protected:
    // Built as a member initializer, so it exists before SetUp runs; at x 180 it does not overlap
    // the fixture's own button.
    lumoButtons_H* other = makeButton(QSize(100, 30));

    void SetUp() override
    {
        other->move(180, 40);
        InteractionFixture::SetUp();
        // Activation on a real X server is asynchronous, so the test waits until the window is
        // reported active before it asks for keyboard focus.
        container->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(container.get()));
        other->setFocus();
        // The focus request is confirmed by polling for up to 5 seconds rather than assumed,
        // because under X it may land only after later event processing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 5000));
        // Clears the events recorded during setup so that the tests' expected entry lists start
        // empty.
        log.clear();
    }

    // `count` option buttons in a frame of their own, below the two buttons.
    std::vector<lumoButtons_H*> optionFrame(int count)
    {
        // The frame is a child of the container, so it is deleted along with it; giving the
        // options their own parent widget puts them in a group separate from the two top-level
        // buttons.
        auto* frame = new QWidget(container.get());
        frame->setGeometry(0, 80, 320, 120);
        std::vector<lumoButtons_H*> options;
        for (int i = 0; i < count; ++i) {
            lumoButtons_H* b = makeButton(QSize(60, 20), frame);
            // Options start at x 10 and are spaced 70 apart (10, 80, 150 for three), each 60 wide,
            // inside the frame that starts at y 80.
            b->move(10 + 70 * i, 10);
            b->setMode(ButtonMode::OptionButton);
            options.push_back(b);
        }
        frame->show();
        return options;
    }

    // Returns one character per option in vector order, '1' when checked; for example, only the
    // third of three checked gives "001".
    static QString checkedOf(const std::vector<lumoButtons_H*>& options)
    {
        QString out;
        for (lumoButtons_H* b : options)
            out += b->Value() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }
};

// --- Access keys, default and cancel ---

struct KeyCase {
    const char* name;
    ButtonMode mode;
    std::function<void(lumoButtons_H*)> prepare;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int clicks;
    bool checkedAfter;
};

// Each row sends a key to the other button, which holds the focus, while the tested button has the
// caption "&Play". Alt+P reaches any mode, but not a disabled or hidden button. Enter (main or
// keypad) clicks only a default command button, and Esc clicks only a cancel command button.
const KeyCase kKeyCases[] = {
    {"AltKeyClicksCommandButton", ButtonMode::Command, [](lumoButtons_H*) {}, Qt::Key_P, Qt::AltModifier, 1, false},
    {"AltKeyTogglesCheckBox", ButtonMode::CheckBox, [](lumoButtons_H*) {}, Qt::Key_P, Qt::AltModifier, 1, true},
    {"AltKeyChecksOption", ButtonMode::OptionButton, [](lumoButtons_H*) {}, Qt::Key_P, Qt::AltModifier, 1, true},
    {"PlainKeyIsNoAccessKey", ButtonMode::Command, [](lumoButtons_H*) {}, Qt::Key_P, Qt::NoModifier, 0, false},
    {"AltKeyOfDisabledButton", ButtonMode::Command, [](lumoButtons_H* b) { b->setEnabled(false); }, Qt::Key_P, Qt::AltModifier, 0, false},
    {"AltKeyOfHiddenButton", ButtonMode::Command, [](lumoButtons_H* b) { b->hide(); }, Qt::Key_P, Qt::AltModifier, 0, false},
    {"EnterClicksDefaultCommandButton", ButtonMode::Command, [](lumoButtons_H* b) { b->setDefault(true); }, Qt::Key_Return,
     Qt::NoModifier, 1, false},
    {"KeypadEnterClicksDefaultCommandButton", ButtonMode::Command, [](lumoButtons_H* b) { b->setDefault(true); }, Qt::Key_Enter,
     Qt::KeypadModifier, 1, false},
    {"EnterOnDefaultCheckBoxDoesNothing", ButtonMode::CheckBox, [](lumoButtons_H* b) { b->setDefault(true); }, Qt::Key_Return,
     Qt::NoModifier, 0, false},
    {"EnterWithoutDefaultDoesNothing", ButtonMode::Command, [](lumoButtons_H*) {}, Qt::Key_Return, Qt::NoModifier, 0, false},
    {"EscClicksCancelCommandButton", ButtonMode::Command, [](lumoButtons_H* b) { b->setCancel(true); }, Qt::Key_Escape,
     Qt::NoModifier, 1, false},
    {"EscOnCancelOptionDoesNothing", ButtonMode::OptionButton, [](lumoButtons_H* b) { b->setCancel(true); }, Qt::Key_Escape,
     Qt::NoModifier, 0, false},
};

// gtest prints a parameter with PrintTo in failure messages; printing only the name keeps the
// std::function members out of the output.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowKey : public X11Interaction, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WindowKey, ReachesTheButtonFromAnywhereInTheWindow)
{
    const KeyCase& c = GetParam();
    button->setCaption(QStringLiteral("&Play"));
    button->setMode(c.mode);
    c.prepare(button);
    log.clear();
    QTest::keyClick(other, c.key, c.modifiers);
    // Check boxes and option buttons log their click as "Click checked", so both forms are
    // counted.
    EXPECT_EQ(log.count("Click") + log.count("Click checked"), c.clicks);
    EXPECT_EQ(button->Value(), c.checkedAfter);
    if (c.clicks > 0) {
        EXPECT_EQ(probe().lastButton(), 1);
    }
    // Only access keys are expected to take the focus; Enter and Esc clicks are not checked for
    // focus.
    if (c.modifiers == Qt::AltModifier && c.clicks > 0) {
        EXPECT_TRUE(button->hasFocus()) << "an access key takes the focus to its button";
    }
    // A KeyDown for code 13 in the tested button's log would mean the Return press reached the
    // button itself instead of being handled for the window.
    EXPECT_FALSE(log.entries.contains("KeyDown 13 0")) << "the key went to the window, not the button";
}

// The test name suffix comes from each case's name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Keys, WindowKey, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Interaction, AWindowHasOneDefaultAndOneCancelButton)
{
    button->setDefault(true);
    button->setCancel(true);
    EXPECT_TRUE(probe().stateFlags() & LumoProbe::kDefaultLook);
    // Making the other button default and cancel takes both roles, and the default look, away from
    // the first button, since a window keeps only one of each.
    other->setDefault(true);
    other->setCancel(true);
    EXPECT_FALSE(button->Default());
    EXPECT_FALSE(button->Cancel());
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kDefaultLook);

    QSignalSpy otherClicks(other, &lumoButtons_H::Click);
    QTest::keyClick(other, Qt::Key_Return);
    QTest::keyClick(other, Qt::Key_Escape);
    // Return and Escape both go to the new holder, giving two clicks on it and none on the first
    // button.
    EXPECT_EQ(otherClicks.count(), 2);
    EXPECT_EQ(log.count("Click"), 0);
}

TEST_F(X11Interaction, ASharedAccessKeyOnlyMovesTheFocus)
{
    button->setCaption(QStringLiteral("&Play"));
    other->setCaption(QStringLiteral("&Pause"));
    // The fixture's log watches only the tested button, so the other button gets a log of its own.
    EventLog otherLog(other);
    QWidget* focused[2];
    for (QWidget*& f : focused) {
        // Each press goes to whichever widget holds the focus at that moment, the way a real
        // keystroke would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        f = QApplication::focusWidget();
    }
    EXPECT_EQ(log.count("Click") + otherLog.count("Click"), 0);
    EXPECT_NE(focused[0], focused[1]) << "each press moves on to the next button with the key";
    for (QWidget* f : focused)
        EXPECT_TRUE(f == button || f == other);
}

// --- Focus ---

struct TabCase {
    const char* name;
    int checkedBefore;  // -1 none
    const char* after;
    int clicks;
};

// Tab from the other button moves the focus to the first option. With nothing checked, the focus
// checks it and raises one Click; when the third is already checked, the group is left as it was.
const TabCase kTabCases[] = {
    {"IntoAGroupWithNothingCheckedChecksTheFocusedOption", -1, "100", 1},
    {"IntoAGroupWithACheckedOptionChangesNothing", 2, "001", 0},
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.name;
}

class Tabbing : public X11Interaction, public ::testing::WithParamInterface<TabCase> {};

TEST_P(Tabbing, FocusEntersTheGroup)
{
    const TabCase& c = GetParam();
    std::vector<lumoButtons_H*> options = optionFrame(3);
    if (c.checkedBefore >= 0)
        options[c.checkedBefore]->setValue(true);
    QSignalSpy clicks(options[0], &lumoButtons_H::Click);
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(options[0]->hasFocus());
    EXPECT_EQ(checkedOf(options), QString::fromLatin1(c.after));
    EXPECT_EQ(clicks.count(), c.clicks);
}

INSTANTIATE_TEST_SUITE_P(Focus, Tabbing, ::testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Interaction, ArrowKeysWalkTheFocusThroughTheGroupAndCheckIt)
{
    std::vector<lumoButtons_H*> options = optionFrame(3);
    // A log per option, kept alive in unique_ptrs until the end of the test, records any key event
    // that reaches an option.
    std::vector<std::unique_ptr<EventLog>> logs;
    for (lumoButtons_H* b : options)
        logs.push_back(std::make_unique<EventLog>(b));
    options[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return options[0]->hasFocus(); }, 5000));
    // Nothing was checked before, so giving the first option the focus checks it.
    ASSERT_EQ(checkedOf(options), "100") << "the focus checked it";

    struct Step {
        const char* key;
        int focus;
        const char* checked;
    };
    // Real key presses: the release goes to wherever the press moved the focus.
    const Step steps[] = {{"Down", 1, "010"}, {"Right", 2, "001"}, {"Down", 0, "100"}, {"Up", 2, "001"}, {"Left", 1, "010"}};
    // The steps wrap around both ways: Down from the third goes back to the first, and Up from the
    // first goes to the third. xdotool sends real press and release events through the X server,
    // which QTest::keyClick does not.
    for (const Step& s : steps) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(s.key)}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return options[s.focus]->hasFocus() && checkedOf(options) == s.checked; }, 5000))
            << s.key << ": " << checkedOf(options).toStdString();
    }
    // The group consumes the arrow keys for navigation, so no KeyDown or KeyUp may reach any
    // option's events.
    for (const auto& l : logs) {
        for (const QString& e : l->entries)
            EXPECT_FALSE(e.startsWith("KeyDown") || e.startsWith("KeyUp")) << e.toStdString();
    }
    // The second option is checked twice, by the first Down and by the final Left, giving two
    // "Click checked" entries.
    EXPECT_EQ(logs[1]->count("Click checked"), 2);
}

TEST_F(X11Interaction, SpaceHeldWhileTheFocusLeavesLetsGoWithoutAClick)
{
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 5000));
    // Sends only the press, so the button stays pressed while the focus moves away.
    sendKey(button, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(probe().stateFlags() & LumoProbe::kPressed);
    other->setFocus();
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kPressed);
    EXPECT_FALSE(probe().held());
    // The release arrives at a different widget after the press state was dropped, so no click may
    // result.
    sendKey(other, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(log.count("Click"), 0);
}

// --- The real pointer ---

class RealPointer : public X11Interaction {
protected:
    // True while xdotool's button press has succeeded and no release has yet been sent, so
    // TearDown knows whether to release it.
    bool holding = false;

    // A test that stops half way must not leave the X server's button down for the next.
    void TearDown() override
    {
        if (holding)
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    // Moves the real pointer through the X server, so enter, leave and move events arrive as they
    // would from a user.
    void pointerAt(QWidget* w, QPoint at) { QCursor::setPos(w->mapToGlobal(at)); }
    bool waitFor(const QString& entry, int times = 1)
    {
        // Polls for up to 5 seconds until the entry has been logged at least `times` times.
        return QTest::qWaitFor([&] { return log.count(entry) >= times; }, 5000);
    }
};

TEST_F(RealPointer, HoverComesAndGoesWithThePointer)
{
    pointerAt(button, centreOf(button));
    ASSERT_TRUE(waitFor("MouseOnButton 1"));
    EXPECT_TRUE(probe().hoverTimerActive());
    // The point (300, 190) lies in the container, away from both buttons and the option area.
    pointerAt(container.get(), QPoint(300, 190));
    ASSERT_TRUE(waitFor("MouseOnButton 0"));
    EXPECT_FALSE(probe().hoverTimerActive());
    // Pointer moves are counted in log.moves and not listed in the entries, so the list holds only
    // the two hover changes.
    EXPECT_EQ(log.entries, QStringList({"MouseOnButton 1", "MouseOnButton 0"}));
}

TEST_F(RealPointer, PressDragOutReleaseIsNoClick)
{
    pointerAt(button, centreOf(button));
    ASSERT_TRUE(waitFor("MouseOnButton 1"));
    // The result is stored before it is asserted, so TearDown still releases the X button if a
    // later assertion stops the test.
    holding = xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    ASSERT_TRUE(holding);
    ASSERT_TRUE(waitFor("MouseDown 1 0"));
    pointerAt(container.get(), QPoint(300, 190));
    ASSERT_TRUE(waitFor("MouseOnButton 0"));
    EXPECT_TRUE(probe().stateFlags() & LumoProbe::kPressed);
    EXPECT_FALSE(probe().held());
    // Moves outside still reach the button that holds the pointer, and do not hover it.
    const int moves = log.moves;
    pointerAt(container.get(), QPoint(290, 180));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.moves > moves; }, 5000));
    EXPECT_FALSE(probe().hovering());
    // A successful release clears the flag, so TearDown does not send a second release.
    holding = !xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_FALSE(holding);
    ASSERT_TRUE(waitFor("MouseUp 1 0 last 1"));
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kPressed);
    // The sequence has no Click entry, because the release happened away from the button.
    EXPECT_EQ(log.entries, QStringList({"MouseOnButton 1", "MouseDown 1 0", "MouseOnButton 0", "MouseUp 1 0 last 1"}));
}

TEST_F(RealPointer, DoubleClickTogglesACheckBoxOnce)
{
    button->setMode(ButtonMode::CheckBox);
    pointerAt(button, centreOf(button));
    ASSERT_TRUE(waitFor("MouseOnButton 1"));
    // Two clicks 60 ms apart arrive as a double-click; the second press is logged as DoubleClick
    // followed by MouseDown, and its release does not toggle again.
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    // The second release is logged with "last -1", so waiting for that entry means the whole
    // double-click has been processed.
    ASSERT_TRUE(waitFor("MouseUp 1 0 last -1"));
    EXPECT_EQ(log.entries, QStringList({"MouseOnButton 1", "MouseDown 1 0", "MouseUp 1 0 last 1", "Click checked",
                                        "DoubleClick 1", "MouseDown 1 0", "MouseUp 1 0 last -1"}));
    EXPECT_TRUE(button->Value());
}

// --- The main window's buttons ---

TEST(MainWindowButtons, AChannelButtonAnswersARealClick)
{
    // The working folder gives the catalogue file written below a place to live for this test
    // only.
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    // Rows of type "r" are marked as played without reaching the player.
    ASSERT_TRUE(folder.writeCatalogueFile(
        "A`rtsp://127.0.0.1:9/a`r`}B`rtsp://127.0.0.1:9/b`r`}C`rtsp://127.0.0.1:9/c`r`\r\n"));
    Form1 form;
    form.loadChannelsFromFile();
    bool favourites = false;
    form.loadChannels(favourites);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Picks the third channel button, index 2, which the catalogue line should have enabled.
    lumoButtons_H* channel = form.lumoButtons_H1[2];
    ASSERT_TRUE(channel->Enabled());
    const QPoint at = channel->mapToGlobal(channel->rect().center());
    // --sync makes xdotool wait until the pointer has reached the point before clicking.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    // The click is seen in the form's state: the scroll bar's Tag takes the clicked index as a
    // string, and the matching label turns to the colour (128, 255, 128).
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.VScroll1->Tag == QLatin1String("2"); }, 5000));
    EXPECT_EQ(form.Label1[2]->palette().color(QPalette::WindowText), QColor(128, 255, 128));
}

}  // namespace
}  // namespace vistrelo::test
