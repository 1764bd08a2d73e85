// The button driven by the mouse and keys as its window delivers them, headless.
#include "buttons/option_group.h"
#include "interaction_fixture.h"

#include <QElapsedTimer>
#include <cstdio>
#include <QEnterEvent>
#include <QSignalSpy>
#include <functional>

namespace vistrelo::test {
namespace {

using Interaction = InteractionFixture;

// --- The event sequences ---

struct Sequence {
    // Used as the test name.
    const char* name;
    ButtonMode mode;
    // Value set before the drive runs.
    bool checked;
    std::function<void(lumoButtons_H*)> drive;
    // The log entries expected, in order.
    QStringList events;
    // Value expected after the drive.
    bool checkedAfter;
};

void hover(lumoButtons_H* b)
{
    // A single move to the centre with no wait, unlike hoverIn; where it is used, its
    // "MouseOnButton 1" comes first.
    QTest::mouseMove(b, centreOf(b));
}

void space(lumoButtons_H* b)
{
    // One press and release with text " ", neither marked auto-repeat.
    sendKey(b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    sendKey(b, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
}

const Sequence kSequences[] = {
    {"LeftClickOnCommandButton", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         hover(b);
         clickOn(b);
     },
     {"MouseOnButton 1", "MouseDown 1 0", "MouseUp 1 0 last 1", "Click"}, false},
    {"ShiftClickCarriesTheShiftState", ButtonMode::Command, false,
     [](lumoButtons_H* b) { clickOn(b, Qt::LeftButton, Qt::ShiftModifier); },
     {"MouseDown 1 1", "MouseUp 1 1 last 1", "Click"}, false},
    {"LeftClickTogglesCheckBoxBeforeClick", ButtonMode::CheckBox, false, [](lumoButtons_H* b) { clickOn(b); },
     {"MouseDown 1 0", "MouseUp 1 0 last 1", "Click checked"}, true},
    {"LeftClickUnchecksCheckedCheckBox", ButtonMode::CheckBox, true, [](lumoButtons_H* b) { clickOn(b); },
     {"MouseDown 1 0", "MouseUp 1 0 last 1", "Click"}, false},
    {"LeftDoubleClickOnCommandButton", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         // The double-click event is logged as DoubleClick and then MouseDown. Its MouseUp sees
         // last -1 and raises no second Click, so a check box toggles only once.
         hover(b);
         doubleClickOn(b);
     },
     {"MouseOnButton 1", "MouseDown 1 0", "MouseUp 1 0 last 1", "Click", "DoubleClick 1", "MouseDown 1 0",
      "MouseUp 1 0 last -1"},
     false},
    {"LeftDoubleClickTogglesCheckBoxOnce", ButtonMode::CheckBox, false, [](lumoButtons_H* b) { doubleClickOn(b); },
     {"MouseDown 1 0", "MouseUp 1 0 last 1", "Click checked", "DoubleClick 1", "MouseDown 1 0",
      "MouseUp 1 0 last -1"},
     true},
    {"RightClickOnCheckBox", ButtonMode::CheckBox, false,
     [](lumoButtons_H* b) {
         // Right-button presses are logged but raise no Click and leave a check box unchecked.
         hover(b);
         clickOn(b, Qt::RightButton);
     },
     {"MouseOnButton 1", "MouseDown 2 0", "MouseUp 2 0 last 2"}, false},
    {"RightDoubleClickIsTwoPresses", ButtonMode::Command, false,
     [](lumoButtons_H* b) { doubleClickOn(b, Qt::RightButton); },
     {"MouseDown 2 0", "MouseUp 2 0 last 2", "MouseDown 2 0", "MouseUp 2 0 last 2"}, false},
    {"MiddleClick", ButtonMode::Command, false, [](lumoButtons_H* b) { clickOn(b, Qt::MiddleButton); },
     {"MouseDown 4 0", "MouseUp 4 0 last 4"}, false},
    {"OtherMouseButtonsAreNoInput", ButtonMode::Command, false, [](lumoButtons_H* b) { clickOn(b, Qt::BackButton); },
     {}, false},
    {"ClickOnCheckedOptionRaisesNoClick", ButtonMode::OptionButton, true, [](lumoButtons_H* b) { clickOn(b); },
     {"MouseDown 1 0", "MouseUp 1 0 last 1"}, true},
    {"SpaceOnCommandButtonClicksBeforeKeyUp", ButtonMode::Command, false, space,
     {"KeyDown 32 0", "KeyPress 32", "Click", "KeyUp 32 0"}, false},
    {"SpaceOnCheckBoxRaisesKeyUpBeforeClick", ButtonMode::CheckBox, false, space,
     {"KeyDown 32 0", "KeyPress 32", "KeyUp 32 0", "Click checked"}, true},
    {"SpaceHeldRepeatsKeyDownAndClicksOnce", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         // The auto-repeated release and press add only KeyDown and KeyPress again; the final real
         // release raises Click and then KeyUp once.
         sendKey(b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
         sendKey(b, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), true);
         sendKey(b, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), true);
         sendKey(b, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
     },
     {"KeyDown 32 0", "KeyPress 32", "KeyDown 32 0", "KeyPress 32", "Click", "KeyUp 32 0"}, false},
    {"LetterKey", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         // KeyDown and KeyUp carry the key code 65, while KeyPress carries the character of the
         // text, 97 for "a".
         sendKey(b, QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
         sendKey(b, QEvent::KeyRelease, Qt::Key_A, QStringLiteral("a"));
     },
     {"KeyDown 65 0", "KeyPress 97", "KeyUp 65 0"}, false},
    {"ArrowKeysRaiseNoKeyEvents", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         // All four arrow keys, pressed and released, leave the log empty.
         for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
             sendKey(b, QEvent::KeyPress, key);
             sendKey(b, QEvent::KeyRelease, key);
         }
     },
     {}, false},
    {"ShiftRaisesNoKeyUp", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         // Shift gives KeyDown with code 16 and shift state 1, but no KeyUp.
         sendKey(b, QEvent::KeyPress, Qt::Key_Shift);
         sendKey(b, QEvent::KeyRelease, Qt::Key_Shift);
     },
     {"KeyDown 16 1"}, false},
    {"DeleteGivesNoCharacter", ButtonMode::Command, false,
     [](lumoButtons_H* b) {
         // With "\x7f" as its text, Delete raises no KeyPress; KeyDown and KeyUp still come.
         sendKey(b, QEvent::KeyPress, Qt::Key_Delete, QStringLiteral("\x7f"));
         sendKey(b, QEvent::KeyRelease, Qt::Key_Delete, QStringLiteral("\x7f"));
     },
     {"KeyDown 46 0", "KeyUp 46 0"}, false},
};

// Lets gtest print a case by its name; the struct also holds a std::function.
void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class EventSequence : public InteractionFixture, public ::testing::WithParamInterface<Sequence> {};

TEST_P(EventSequence, ComeInTheirOrder)
{
    const Sequence& s = GetParam();
    button->setMode(s.mode);
    if (s.checked)
        button->setValue(true);
    // Cleared after setup, so events raised by setMode and setValue are not compared.
    log.clear();
    s.drive(button);
    EXPECT_EQ(log.entries, QStringList(s.events));
    EXPECT_EQ(button->Value(), s.checkedAfter);
    // After every sequence nothing stays pressed and the pointer is not held.
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kPressed) << "nothing stays pushed in";
    EXPECT_FALSE(probe().held());
}

INSTANTIATE_TEST_SUITE_P(Input, EventSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interaction, PressAndSpaceShowThePushedInLook)
{
    hoverIn(button);
    QTest::mousePress(button, Qt::LeftButton, {}, centreOf(button));
    // A press over the button sets both pressed and over, and holds the pointer.
    EXPECT_EQ(probe().stateFlags() & (LumoProbe::kPressed | LumoProbe::kOver), LumoProbe::kPressed | LumoProbe::kOver);
    EXPECT_TRUE(probe().held());
    QTest::mouseRelease(button, Qt::LeftButton, {}, centreOf(button));
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kPressed);

    // Space without the pointer on the button: drawn pushed in, then `over` goes again.
    movePointer(container.get(), QPoint(5, 5));
    // Waits up to 5 seconds for the hover to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probe().hovering(); }, 5000));
    const int redraws = probe().redrawCount();
    sendKey(button, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    // Space alone redraws the button pushed in, with pressed set but not over.
    EXPECT_GT(probe().redrawCount(), redraws);
    EXPECT_EQ(probe().stateFlags() & (LumoProbe::kPressed | LumoProbe::kOver), LumoProbe::kPressed);
    EXPECT_TRUE(probe().held());
    sendKey(button, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    // The space release frees the hold.
    EXPECT_FALSE(probe().held());
}

TEST_F(Interaction, MouseUpIsRaisedBeforeLastButtonChanges)
{
    // Left down, right down, left up: MouseUp for the left button still sees the right
    // one as the last, and the click that follows counts the left again.
    QTest::mousePress(button, Qt::LeftButton, {}, centreOf(button));
    QTest::mousePress(button, Qt::RightButton, {}, centreOf(button));
    QTest::mouseRelease(button, Qt::LeftButton, {}, centreOf(button));
    QTest::mouseRelease(button, Qt::RightButton, {}, centreOf(button));
    // Click follows the left release at once, even though the right button was still down.
    EXPECT_EQ(log.entries, QStringList({"MouseDown 1 0", "MouseDown 2 0", "MouseUp 1 0 last 2", "Click",
                                        "MouseUp 2 0 last 1"}));
}

// --- Hover and the leave check ---

TEST_F(Interaction, HoverStartsOnceAndItsEndIsNoticedByTheCheck)
{
    hoverIn(button);
    // A second move inside the button logs no new enter.
    QTest::mouseMove(button, centreOf(button) + QPoint(3, 1));
    EXPECT_EQ(log.entries, QStringList{"MouseOnButton 1"}) << "one enter, however many moves";
    EXPECT_GE(log.moves, 2);
    // The hover timer runs while the pointer is on the button.
    EXPECT_TRUE(probe().hoverTimerActive());
    EXPECT_TRUE(probe().stateFlags() & LumoProbe::kOver);

    QElapsedTimer sinceLeaving;
    qint64 noticedAfter = -1;
    // Records the time from just before the pointer leaves until "MouseOnButton 0" is raised.
    QObject::connect(button, &lumoButtons_H::MouseOnButton, &log, [&](bool& on) {
        if (!on)
            noticedAfter = sinceLeaving.elapsed();
    });
    sinceLeaving.start();
    movePointer(container.get(), QPoint(5, 5));
    // Just after the move the button still hovers: the periodic check notices the leave, not the
    // move itself.
    EXPECT_TRUE(probe().hovering()) << "the leave waits for the check";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("MouseOnButton 0") == 1; }, 5000));
    // A figure for the record, not a limit: the check runs every 50 ms.
    RecordProperty("leave_noticed_after_ms", int(noticedAfter));
    // Prints the figure as well, so it shows in plain test output.
    std::printf("leave noticed after %lld ms\n", static_cast<long long>(noticedAfter));
    EXPECT_FALSE(probe().hovering());
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kOver);
    EXPECT_FALSE(probe().hoverTimerActive()) << "the timer runs only while hovering";

    hoverIn(button);
    // Hovering again logs a new enter after the leave.
    EXPECT_EQ(log.entries, QStringList({"MouseOnButton 1", "MouseOnButton 0", "MouseOnButton 1"}));
}

TEST_F(Interaction, APointerBackBeforeTheCheckKeepsTheHover)
{
    hoverIn(button);
    // The window reports the pointer leaving and coming straight back.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    const QPointF local(centreOf(button));
    // QEnterEvent takes local, window and global positions; the window one is the local point plus
    // the button's offset in the container.
    QEnterEvent enter(local, local + QPointF(button->mapTo(container.get(), QPoint())), QPointF(button->mapToGlobal(centreOf(button))));
    QCoreApplication::sendEvent(button, &enter);
    // checkHover runs the check at once. With the pointer back, the hover stays and no leave is
    // logged.
    probe().checkHover();
    EXPECT_TRUE(probe().hovering());
    EXPECT_EQ(log.count("MouseOnButton 0"), 0);

    // A Leave on its own, then a check: the hover ends with exactly one "MouseOnButton 0".
    QCoreApplication::sendEvent(button, &leave);
    probe().checkHover();
    EXPECT_FALSE(probe().hovering());
    EXPECT_EQ(log.count("MouseOnButton 0"), 1);
}

struct StillPointerCase {
    const char* name;
    std::function<void(lumoButtons_H*, QWidget*)> change;
};

// The pointer does not move; the button goes from under it.
const StillPointerCase kStillPointerCases[] = {
    {"ButtonMovedAway", [](lumoButtons_H* b, QWidget*) { b->move(200, 150); }},
    {"ButtonCoveredByAnotherControl",
     [](lumoButtons_H* b, QWidget* container) {
         // A child of the container, so it is deleted with it; raised over the button with the
         // same geometry.
         auto* cover = new QWidget(container);
         cover->setGeometry(b->geometry());
         cover->show();
         cover->raise();
     }},
    {"ButtonHidden", [](lumoButtons_H* b, QWidget*) { b->hide(); }},
};

void PrintTo(const StillPointerCase& c, std::ostream* os)
{
    *os << c.name;
}

class StillPointer : public InteractionFixture, public ::testing::WithParamInterface<StillPointerCase> {};

TEST_P(StillPointer, EndsTheHoverAtTheNextCheck)
{
    hoverIn(button);
    GetParam().change(button, container.get());
    // The pointer never moves, so only the periodic check can notice that the button is gone from
    // under it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("MouseOnButton 0") == 1; }, 5000));
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kOver);
    EXPECT_FALSE(probe().hoverTimerActive());
}

INSTANTIATE_TEST_SUITE_P(Hover, StillPointer, ::testing::ValuesIn(kStillPointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Pressing and dragging ---

TEST_F(Interaction, PressDragOutReleaseEndsThePushedInLookWithoutAClick)
{
    hoverIn(button);
    QTest::mousePress(button, Qt::LeftButton, {}, centreOf(button));
    // The button holds the pointer, so the moves outside still come here.
    QTest::mouseMove(button, QPoint(150, 15));
    QTest::mouseMove(button, QPoint(200, 100));
    EXPECT_EQ(log.count("MouseOnButton 1"), 1) << "a held pointer elsewhere does not hover";
    // Over and the hold clear once the check sees the pointer outside, while pressed stays until
    // the release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(probe().stateFlags() & LumoProbe::kOver); }, 5000));
    EXPECT_FALSE(probe().held());
    EXPECT_FALSE(probe().hovering());
    EXPECT_TRUE(probe().stateFlags() & LumoProbe::kPressed) << "pressed lasts until the release";
    QTest::mouseMove(button, QPoint(210, 100));
    EXPECT_FALSE(probe().hovering()) << "a held pointer elsewhere does not hover";

    // Released outside: MouseUp is logged but no Click follows.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kPressed);
    EXPECT_EQ(log.entries, QStringList({"MouseOnButton 1", "MouseDown 1 0", "MouseOnButton 0", "MouseUp 1 0 last 1"}));
}

TEST_F(Interaction, PressDragOutAndBackInRestoresThePushedInLook)
{
    hoverIn(button);
    QTest::mousePress(button, Qt::LeftButton, {}, centreOf(button));
    QTest::mouseMove(button, QPoint(150, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("MouseOnButton 0") == 1; }, 5000));

    // Back inside, a second enter is logged, and the hold returns because the left button is still
    // down.
    QTest::mouseMove(button, centreOf(button));
    EXPECT_EQ(log.count("MouseOnButton 1"), 2);
    EXPECT_TRUE(probe().held()) << "the left button being down";
    EXPECT_EQ(probe().stateFlags() & (LumoProbe::kPressed | LumoProbe::kOver), LumoProbe::kPressed | LumoProbe::kOver);

    QTest::mouseRelease(button, Qt::LeftButton, {}, centreOf(button));
    // The last two entries show a release after coming back still clicks.
    EXPECT_EQ(log.entries.mid(log.entries.size() - 2), QStringList({"MouseUp 1 0 last 1", "Click"}));
}

TEST_F(Interaction, ACustomClickButtonMovesWhilePressedByTheMouse)
{
    // DownRight moves the whole button by (1, 1) while the mouse holds it down, and back on
    // release.
    button->setCustomClick(ClickMove::DownRight);
    hoverIn(button);
    const QPoint home = button->pos();
    QTest::mousePress(button, Qt::LeftButton, {}, centreOf(button));
    EXPECT_EQ(button->pos(), home + QPoint(1, 1));
    QTest::mouseRelease(button, Qt::LeftButton, {}, centreOf(button));
    EXPECT_EQ(button->pos(), home);
    EXPECT_EQ(log.count("Click"), 1);
}

// --- Disabled buttons ---

struct Drive {
    const char* name;
    std::function<void(lumoButtons_H*)> run;
};

// Each kind of input a disabled button must ignore.
const Drive kDrives[] = {
    {"Hover", [](lumoButtons_H* b) { QTest::mouseMove(b, centreOf(b)); }},
    {"LeftClick", [](lumoButtons_H* b) { clickOn(b); }},
    {"RightClick", [](lumoButtons_H* b) { clickOn(b, Qt::RightButton); }},
    {"DoubleClick", [](lumoButtons_H* b) { doubleClickOn(b); }},
    {"Space", space},
    {"Letter",
     [](lumoButtons_H* b) {
         sendKey(b, QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
         sendKey(b, QEvent::KeyRelease, Qt::Key_A, QStringLiteral("a"));
     }},
};

TEST_F(Interaction, DisabledButtonsRaiseNothing)
{
    // Modes 0 to 2, each cast to ButtonMode, every one disabled before the drives run.
    for (int mode = 0; mode <= 2; ++mode) {
        button->setMode(ButtonMode(mode));
        button->setEnabled(false);
        for (const Drive& d : kDrives) {
            log.clear();
            d.run(button);
            // The message lists anything that was logged.
            EXPECT_TRUE(log.entries.isEmpty()) << d.name << " mode " << mode << ": " << log.entries.join(", ").toStdString();
            EXPECT_EQ(log.moves, 0) << d.name;
            EXPECT_FALSE(button->Value()) << d.name;
            EXPECT_EQ(probe().stateFlags() & (LumoProbe::kPressed | LumoProbe::kOver), 0) << d.name;
        }
        // Re-enabled and with the pointer parked away, so the next mode starts from no hover.
        button->setEnabled(true);
        movePointer(container.get(), QPoint(5, 5));
    }
}

// --- Option groups ---

TEST_F(Interaction, OptionGroupsArePerContainer)
{
    // Two frames inside the container, each holding its own group of option buttons.
    QWidget* frames[2] = {new QWidget(container.get()), new QWidget(container.get())};
    frames[0]->setGeometry(0, 80, 160, 120);
    frames[1]->setGeometry(160, 80, 160, 120);
    std::vector<lumoButtons_H*> groups[2];
    for (int f = 0; f < 2; ++f) {
        // Three options in the first frame, two in the second.
        for (int i = 0; i < (f == 0 ? 3 : 2); ++i) {
            lumoButtons_H* b = makeButton(QSize(60, 20), frames[f]);
            b->move(10, 10 + 30 * i);
            b->setMode(ButtonMode::OptionButton);
            b->show();
            groups[f].push_back(b);
        }
    }
    // One digit per option, 1 when checked, and a bar after each frame, as in "010|00|".
    auto checked = [&] {
        QString out;
        for (const auto& group : groups) {
            for (lumoButtons_H* b : group)
                out += b->Value() ? QLatin1Char('1') : QLatin1Char('0');
            out += QLatin1Char('|');
        }
        return out;
    };

    struct Step {
        int frame, index;
        const char* after;
    };
    // Each step clicks one option and gives the state after. Repeating frame 0 option 2 checks
    // that clicking a checked option changes nothing.
    const Step steps[] = {{0, 1, "010|00|"}, {1, 0, "010|10|"}, {0, 2, "001|10|"}, {0, 2, "001|10|"}, {1, 1, "001|01|"}};
    for (const Step& s : steps) {
        lumoButtons_H* b = groups[s.frame][s.index];
        const bool wasChecked = b->Value();
        // A new spy each step counts only that click's Click signals.
        QSignalSpy clicks(b, &lumoButtons_H::Click);
        clickOn(b);
        EXPECT_EQ(checked(), QString::fromLatin1(s.after)) << s.frame << "/" << s.index;
        EXPECT_EQ(clicks.count(), wasChecked ? 0 : 1) << "one Click for checking, none for a checked option";
    }
}

TEST_F(Interaction, ADestroyedOptionLeavesItsGroup)
{
    lumoButtons_H* options[3];
    for (int i = 0; i < 3; ++i) {
        options[i] = makeButton(QSize(60, 20));
        options[i]->move(170, 10 + 30 * i);
        options[i]->setMode(ButtonMode::OptionButton);
        options[i]->show();
    }
    options[1]->setValue(true);
    // The checked option is deleted while still checked.
    delete options[1];
    // OptionGroup::of returns the container's group, which must have dropped the deleted option.
    auto* group = buttons::OptionGroup::of(container.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count(), 2);

    options[0]->setValue(true);
    // Clicking the third option still unchecks the first, so the group works after the deletion.
    clickOn(options[2]);
    EXPECT_TRUE(options[2]->Value());
    EXPECT_FALSE(options[0]->Value());
}

}  // namespace
}  // namespace vistrelo::test
