// The main window without X11: the offscreen platform, which puts a 2-pixel frame around
// every window, and the Esc watch that falls back to the program's own key events.
#include "shell/form1_fixture.h"
#include "playback/player.h"
#include "support/twips.h"
#include "window/keyboard_hook.h"
#include "window/top_level_window.h"
#include "buttons/lumo_probe.h"

#include <QLabel>

#include <QScreen>
#include <QTest>
#include "support/wait.h"
#include <QTimer>

namespace vistrelo::window::test {
using ::vistrelo::test::waitUntil;
namespace {

// Counts escapePressed signals, one per call of escaped.
class EscCounter : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    void escaped() { ++calls; }
};

// The in-program watch sees Esc in any of the program's windows whatever the modifiers, sees no
// other key, and sees nothing after unhooking.
TEST(ProgramKeyWatch, EveryEscEventOfTheProgramsWindowsCallsEscaped)
{
    EscCounter counter;
    KeyboardHook hook;
    QObject::connect(&hook, &KeyboardHook::escapePressed, &counter, &EscCounter::escaped);
    hook.hookKeyboard();
    // On the offscreen platform the hook must settle on the in-program watch.
    ASSERT_EQ(hook.watch(), KeyboardHook::Watch::InProgram);

    QWidget first;
    QWidget second;
    for (QWidget* w : {&first, &second}) {
        w->show();
        // Both windows are shown and exposed first, so the key events reach a live window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    struct Key {
        QWindow* window;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int calls;
    };
    // QTest::keyClick sends a press and a release, and each Esc click is expected to call escaped
    // twice, with or without modifiers and in either window; A and Alt+Tab must never call it.
    const Key keys[] = {
        {first.windowHandle(), Qt::Key_Escape, Qt::NoModifier, 2},
        {first.windowHandle(), Qt::Key_Escape, Qt::ControlModifier, 2},
        {first.windowHandle(), Qt::Key_Escape, Qt::AltModifier | Qt::ShiftModifier, 2},
        {second.windowHandle(), Qt::Key_Escape, Qt::NoModifier, 2},
        {first.windowHandle(), Qt::Key_A, Qt::NoModifier, 0},
        {first.windowHandle(), Qt::Key_Tab, Qt::AltModifier, 0},
    };
    // expected accumulates, so each wait checks the running total, and a stray call from an
    // earlier row would show.
    int expected = 0;
    for (const Key& k : keys) {
        QTest::keyClick(k.window, k.key, k.modifiers);
        expected += k.calls;
        WAIT_ASSERT_EQ(counter.calls, expected);
    }

    hook.unhookKeyboard();
    // After unhooking, an Esc must leave the count where it was.
    QTest::keyClick(first.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(counter.calls, expected);
}

// The main window loaded and shown on the offscreen platform; start is its first geometry, the one
// every restore must return to.
class Form1Offscreen : public vistrelo::test::Form1Fixture {
protected:
    QRect start;

    void SetUp() override
    {
        form->Form_Load();
        form->Timer7->stop();
        form->Timer3->stop();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        start = form->geometry();
    }

    // Converts design twips to pixels at this window's scale; the frame test below expects 15
    // twips to a pixel.
    int px(float twips) const { return twipsToPixels(twips, twipsPerPixel(form.get())); }
    // The compact view is 4545 twips narrower and just as tall.
    QSize compactSize() const { return {start.width() - px(4545), start.height()}; }
    // The screen's work area less the frame.
    QSize maximizedSize() const
    {
        return form->screen()->availableGeometry().marginsRemoved(form->topLevel().frameMargins()).size();
    }
};

TEST_F(Form1Offscreen, EscInsideTheProgramLeavesFullScreen)
{
    // The offscreen platform gives the in-program watch, so the key click below is what the hook
    // sees.
    ASSERT_EQ(form->keyboardHook().watch(), KeyboardHook::Watch::InProgram);
    const QRect player = form->ShockwaveFlash1->geometry();
    emit form->lumoButtons_H7[0]->Click();
    ASSERT_TRUE(form->windowFields().inFullScreen);

    // Esc must leave full screen, restore start and put the player back at its windowed geometry.
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    WAIT_ASSERT_TRUE(!form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), start);
    EXPECT_EQ(form->ShockwaveFlash1->geometry(), player);
}

TEST_F(Form1Offscreen, TheWindowSystemsFrameCountsInTheOuterSizeAndMovesNothing)
{
    const QMargins frame = form->topLevel().frameMargins();
    // A frame of 2 pixels on each side is 4 pixels across; at 15 twips a pixel it adds 60 twips to
    // both recorded outer sizes.
    ASSERT_EQ(frame, QMargins(2, 2, 2, 2));
    EXPECT_EQ(form->windowFields().w1, 12000 + 4 * 15);
    EXPECT_EQ(form->windowFields().original_Width, 12000 + 4 * 15);
    EXPECT_EQ(form->windowFields().original_Height, 6705 + 4 * 15);
    // Label1[0] still sits at its design place, 7560 by 480 twips, so the frame moved nothing
    // inside the client area.
    EXPECT_EQ(form->Label1[0]->pos(), QPoint(px(7560), px(480)));

    // Dragged smaller, it snaps back to the design client area, not to one a frame smaller.
    form->resize(start.width() - 50, start.height() - 30);
    // A size below start is not kept: the window snaps back to start.size(), and the controls keep
    // their design places.
    WAIT_ASSERT_EQ(form->size(), start.size());
    EXPECT_EQ(form->Label1[0]->pos(), QPoint(px(7560), px(480)));
    EXPECT_EQ(form->ShockwaveFlash1->size(), QSize(px(7455), px(6690)));
}

TEST_F(Form1Offscreen, StripExtrasKeepsTheClientArea)
{
    const QRect label = form->Label1[0]->geometry();
    const QRect player = form->ShockwaveFlash1->geometry();
    // lumoButtons_H7[2] turns on both frameless and compact view, leaves skipMove false, narrows
    // the window by 4545 twips and moves neither the label nor the player.
    emit form->lumoButtons_H7[2]->Click();
    EXPECT_TRUE(form->windowFields().frameless);
    EXPECT_TRUE(form->windowFields().compactView);
    EXPECT_FALSE(form->windowFields().skipMove);
    WAIT_ASSERT_EQ(form->size(), compactSize());
    EXPECT_EQ(form->Label1[0]->geometry(), label);
    EXPECT_EQ(form->ShockwaveFlash1->geometry(), player);

    // A second click brings the frame back but keeps compact view, so the size stays compact.
    emit form->lumoButtons_H7[2]->Click();
    EXPECT_FALSE(form->windowFields().frameless);
    WAIT_ASSERT_EQ(form->size(), compactSize());
    EXPECT_EQ(form->Label1[0]->geometry(), label);
    EXPECT_EQ(form->ShockwaveFlash1->geometry(), player);
}

TEST_F(Form1Offscreen, AMaximizedWindowStaysMaximizedThroughTheStripButton)
{
    form->showMaximized();
    const QSize maximized = maximizedSize();
    WAIT_ASSERT_EQ(form->size(), maximized);
    // The strip button on H7 is disabled while maximized, so the test clicks Command1 instead.
    WAIT_ASSERT_TRUE(!form->lumoButtons_H7[2]->isEnabled());

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_TRUE(form->windowFields().compactView);
    // Compact view keeps the window maximized and gives the whole width to the player.
    WAIT_ASSERT_EQ(form->size(), maximized);
    EXPECT_TRUE(form->isMaximized());
    WAIT_ASSERT_EQ(form->ShockwaveFlash1->width(), maximized.width());

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_FALSE(form->windowFields().compactView);
    WAIT_ASSERT_EQ(form->size(), maximized);
    // Out of compact view the player gives up 4545 twips again, and the scroll bar ends 225 twips,
    // 12000 less 11775, short of the right edge.
    WAIT_ASSERT_EQ(form->ShockwaveFlash1->width(), maximized.width() - px(4545));
    EXPECT_EQ(form->VScroll1->geometry().right(), maximized.width() - 1 - px(12000 - 11775));
}

TEST_F(Form1Offscreen, FullScreenFromMaximizedComesBackMaximized)
{
    form->showMaximized();
    const QSize maximized = maximizedSize();
    WAIT_ASSERT_EQ(form->size(), maximized);

    emit form->lumoButtons_H7[0]->Click();
    // Full screen drops the maximized state while it covers the screen.
    EXPECT_FALSE(form->isMaximized());
    WAIT_ASSERT_EQ(form->size(), form->screen()->geometry().size());

    form->escaped();
    // Leaving full screen maximizes again; only showNormal then returns to start.
    WAIT_ASSERT_TRUE(form->isMaximized());
    WAIT_ASSERT_EQ(form->size(), maximized);
    form->showNormal();
    WAIT_ASSERT_EQ(form->geometry(), start);
}

// Every text of the program's own on the main window, in the font it is drawn with,
// fits the control that shows it: labels (the channel numbers and the volume read-out at
// their widest) and the captions of the buttons that are not channels.
TEST_F(Form1Offscreen, EveryLabelAndCaptionOfTheWindowFitsItsText)
{
    struct Text {
        QString name;
        QWidget* control;
        QString text;
    };
    QList<Text> texts;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->window() == form.get() && !label->text().isEmpty())
            texts.append({label->objectName(), label, label->text()});
    }
    // Each Label1 is also tried with 2001, its text at the last row, and Label4 with 100, its
    // widest volume read-out.
    for (int i = 0; i < 7; ++i)
        texts.append({QStringLiteral("Label1(%1) at the last row").arg(i), form->Label1[i], QStringLiteral("2001")});
    texts.append({QStringLiteral("Label4 at full volume"), form->Label4, QStringLiteral("100")});
    ASSERT_GE(texts.size(), 7 + 7 + 4);

    for (const Text& t : texts) {
        SCOPED_TRACE(t.name.toStdString() + " \"" + t.text.toStdString() + "\"");
        auto* label = qobject_cast<QLabel*>(t.control);
        const QString before = label->text();
        // The text is swapped in, the layout rerun, and the text measured against the label's
        // contents rectangle in the label's own font; the old text goes back afterwards.
        label->setText(t.text);
        // The layout fits the labels whenever it places them.
        form->moveThem(0, 0);
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        EXPECT_LE(metrics.horizontalAdvance(t.text), room.width()) << "font " << label->font().family().toStdString();
        EXPECT_LE(metrics.height(), room.height());
        label->setText(before);
    }

    // Captions are checked by where the button draws them: LumoProbe gives the caption rectangle,
    // which must lie inside the button.
    const std::pair<const char*, lumoButtons_H*> captions[] = {{"strip button", form->Command1},
                                                               {"Apply country", form->lumoButtons_H8},
                                                               {"Lower volume", form->lumoButtons_H2[0]},
                                                               {"Raise volume", form->lumoButtons_H2[1]}};
    for (const auto& [name, button] : captions) {
        SCOPED_TRACE(name);
        buttons::LumoProbe probe(*button);
        const QRect caption = probe.captionRect().toQRect();
        EXPECT_TRUE(button->rect().contains(caption))
            << "caption " << caption.x() << "," << caption.y() << " " << caption.width() << "x" << caption.height()
            << " on a button of " << button->width() << "x" << button->height();
    }
}

}  // namespace
}  // namespace vistrelo::window::test

#include "form1_window_offscreen_test.moc"
