// The main window's layout and modes on a real X server: bare (no window manager, so no
// frame), and under openbox through with_openbox.sh.
#include "shell/form1_fixture.h"
#include "playback/player.h"
#include "support/scoped_settings.h"
#include "support/twips.h"
#include "window/top_level_window.h"
#include "support/x11_tools.h"

#include <QComboBox>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include "support/wait.h"
#include <QTimer>

namespace vistrelo::window::test {
using ::vistrelo::test::waitUntil;
namespace {

class Form1OnX : public vistrelo::test::Form1Fixture {
protected:
    QRect start;

    void SetUp() override
    {
        const QString wm = expectedWindowManager();
        managed = !wm.isEmpty();
        if (managed) {
            ASSERT_TRUE(windowManagerRunning()) << "the window manager " << wm.toStdString() << " is not running";
        }
        form->Form_Load();
        form->Timer7->stop();
        form->Timer3->stop();
        form->move(40, 30);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // A window manager frames the window once it is mapped; none does without one.
        WAIT_ASSERT_EQ(form->topLevel().frameMargins(), form->windowHandle()->frameMargins());
        start = form->geometry();
        frame = form->topLevel().frameMargins();
    }

    int px(float twips) const { return twipsToPixels(twips, twipsPerPixel(form.get())); }
    float twips(int pixels) const { return float(pixels * twipsPerPixel(form.get())); }
    // The frame's share of the outer size, in twips.
    float frameWidth() const { return twips(frame.left() + frame.right()); }
    float frameHeight() const { return twips(frame.top() + frame.bottom()); }
    // Where the client area goes when the frame comes off around it.
    QPoint framelessTopLeft() const { return start.topLeft() - QPoint(frame.left(), frame.top()); }

    QMargins frame;
    // The run is under a window manager (tests/window/with_openbox.sh).
    bool managed = false;

    QPoint screenPoint(float leftTwips, float topTwips) const
    {
        return form->mapToGlobal(QPoint(px(leftTwips), px(topTwips)));
    }

    bool pointerTo(const QPoint& at)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }

    bool wheel(bool towardsUser)
    {
        return xdotool({QStringLiteral("click"), towardsUser ? QStringLiteral("5") : QStringLiteral("4")});
    }
};

TEST_F(Form1OnX, StartsAtTheDesignSizeItsFrameCountedInTheOuterSize)
{
    EXPECT_EQ(form->size(), QSize(px(12000), px(6705)));
    EXPECT_EQ(form->windowFields().w1, 12000 + frameWidth());
    EXPECT_EQ(form->windowFields().original_Width, 12000 + frameWidth());
    EXPECT_EQ(form->windowFields().original_Height, 6705 + frameHeight());
    EXPECT_TRUE(form->windowFields().resizeReady);
    EXPECT_EQ(form->Label1[6]->geometry(), QRect(px(7560), px(480 + 3600), px(795), px(495)));
}

TEST_F(Form1OnX, ResizingMovesTheWidgets)
{
    form->resize(start.width() + 100, start.height() + 60);
    WAIT_ASSERT_EQ(form->size(), QSize(start.width() + 100, start.height() + 60));

    EXPECT_EQ(form->windowFields().w1, 12000 + 1500 + frameWidth());
    EXPECT_EQ(form->ShockwaveFlash1->geometry(), QRect(0, 0, px(7455 + 1500), px(6690 + 900)));
    EXPECT_EQ(form->Label1[0]->pos(), QPoint(px(7560 + 1500), px(480)));
    EXPECT_EQ(form->VScroll1->pos(), QPoint(px(11520 + 1500), px(480)));
    EXPECT_EQ(form->lumoButtons_H7[0]->pos(), QPoint(0, px(5745 + 900)));
    EXPECT_EQ(form->Label3->pos(), QPoint(px(8700 + 1500), px(5640 + 900)));
    EXPECT_EQ(form->ver->pos(), QPoint(px(7680 + 1500), px(5640)));
    // Centred on the outer height, caption included.
    EXPECT_EQ(form->Command1->y(), px((6705 + 900 + frameHeight()) / 2.0f - 1095 / 2.0f));
}

TEST_F(Form1OnX, DraggedSmallerThanAtStartItSnapsBack)
{
    const QRect label = form->Label1[3]->geometry();
    const QRect volume = form->lumoButtons_H2[1]->geometry();
    form->resize(start.width() - 150, start.height() - 90);
    WAIT_ASSERT_EQ(form->size(), start.size());
    EXPECT_EQ(form->Label1[3]->geometry(), label);
    EXPECT_EQ(form->lumoButtons_H2[1]->geometry(), volume);
    EXPECT_EQ(form->ShockwaveFlash1->geometry(), QRect(0, 0, px(7455), px(6690)));
}

TEST_F(Form1OnX, StripButtonCutsTheCatalogueOffAndBringsItBack)
{
    const QRect label = form->Label1[0]->geometry();
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_TRUE(form->windowFields().compactView);
    WAIT_ASSERT_EQ(form->width(), start.width() - px(4545));
    EXPECT_EQ(form->Label1[0]->geometry(), label);
    EXPECT_EQ(form->ShockwaveFlash1->width(), px(7455));

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_FALSE(form->windowFields().compactView);
    WAIT_ASSERT_EQ(form->size(), start.size());
    EXPECT_EQ(form->Label1[0]->geometry(), label);
}

TEST_F(Form1OnX, AlwaysOnTopSetsTheFlagAndKeepsTheWindowWhereItWas)
{
    emit form->lumoButtons_H7[1]->Click();
    EXPECT_TRUE(form->windowFields().onTop);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->isVisible());
    WAIT_ASSERT_EQ(form->geometry(), QRect(start.topLeft(), QSize(start.width() - px(4545), start.height())));

    // A window manager is told while the window stays shown.
    if (managed)
        WAIT_ASSERT_TRUE(netWmState(form->winId()).contains(u"_NET_WM_STATE_ABOVE"));

    emit form->lumoButtons_H7[1]->Click();
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->isVisible());
    WAIT_ASSERT_EQ(form->geometry(), start);
    if (managed)
        WAIT_ASSERT_TRUE(!netWmState(form->winId()).contains(u"_NET_WM_STATE_ABOVE"));
}

TEST_F(Form1OnX, StripExtrasRoundTrip)
{
    const QRect label = form->Label1[0]->geometry();
    emit form->lumoButtons_H7[2]->Click();

    EXPECT_TRUE(form->windowFields().frameless);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->windowFields().compactView);
    EXPECT_FALSE(form->windowFields().skipMove);
    EXPECT_TRUE(form->isVisible());
    // The window gives up its frame and keeps its client area, which moves to where the
    // frame began (without a window manager there is no frame and nothing moves).
    const QSize compact(start.width() - px(4545), start.height());
    WAIT_ASSERT_EQ(form->geometry(), QRect(framelessTopLeft(), compact));
    EXPECT_EQ(form->Label1[0]->geometry(), label);
    for (auto* mode : form->lumoButtons_H7)
        EXPECT_TRUE(mode->isHidden());

    emit form->lumoButtons_H7[2]->Click();

    EXPECT_FALSE(form->windowFields().frameless);
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->windowFields().compactView);
    WAIT_ASSERT_EQ(form->size(), compact);
    EXPECT_EQ(form->Label1[0]->geometry(), label);

    // A later drag moves the controls by its own amount: no skip was left pending.
    form->resize(form->width() + 40, form->height());
    WAIT_ASSERT_EQ(form->Label1[0]->x(), label.x() + 40);
}

TEST_F(Form1OnX, ExpandingWithoutRoomKeepsTheWidth)
{
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    const int wide = form->screen()->geometry().width() - 100;
    form->resize(wide, form->height());
    WAIT_ASSERT_EQ(form->width(), wide);
    const int player = form->ShockwaveFlash1->width();

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_FALSE(form->windowFields().compactView);
    WAIT_ASSERT_EQ(form->width(), wide);
    EXPECT_EQ(form->ShockwaveFlash1->width(), player - px(4545));
    EXPECT_EQ(form->VScroll1->geometry().right(), wide - 1 - px(12000 - 11775));
}

TEST_F(Form1OnX, FullScreenCoversTheScreenAndEscapedRestores)
{
    const QRect label = form->Label1[2]->geometry();
    const QRect player = form->ShockwaveFlash1->geometry();
    emit form->lumoButtons_H7[0]->Click();

    const QRect screen = form->screen()->geometry();
    EXPECT_TRUE(form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), screen);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->Command1->isHidden());
    EXPECT_EQ(form->ShockwaveFlash1->width(), screen.width());
    EXPECT_NEAR(form->ShockwaveFlash1->geometry().center().y(), screen.height() / 2, 1);
    // The outer geometry, frame included.
    EXPECT_EQ(form->windowFields().savedRect.window,
              (WholeTwipsRect{.Left = 600, .Top = 450, .Width = qint32(12000 + frameWidth()),
                              .Height = qint32(6705 + frameHeight())}));

    // The player's picture changed shape: re-fitted to the screen width.
    emit form->ShockwaveFlash1->FSCommand(QString(), QString());
    EXPECT_EQ(form->ShockwaveFlash1->width(), screen.width());

    form->escaped();
    EXPECT_FALSE(form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), start);
    // The player has a window of its own, whose geometry Qt takes over again from each
    // of the X server's confirmations as they come in.
    WAIT_ASSERT_EQ(form->ShockwaveFlash1->geometry(), player);
    EXPECT_EQ(form->Label1[2]->geometry(), label);
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(form->Command1->isHidden());
    EXPECT_FALSE(form->lumoButtons_H7[0]->isHidden());
    EXPECT_FALSE(form->lumoButtons_H7[1]->isHidden());
    EXPECT_TRUE(form->lumoButtons_H7[2]->isHidden());

    // The key-up call of the same press.
    form->escaped();
    EXPECT_EQ(form->geometry(), start);
}

TEST_F(Form1OnX, ModeButtonsShowOnMouseMovementAndHideThreeSecondsLater)
{
    form->Timer8->stop();
    for (auto* mode : form->lumoButtons_H7)
        mode->hide();

    // The background above the channel list.
    ASSERT_TRUE(pointerTo(screenPoint(9000, 200)));
    ASSERT_TRUE(pointerTo(screenPoint(9300, 250)));
    WAIT_ASSERT_TRUE(!form->lumoButtons_H7[0]->isHidden());
    EXPECT_FALSE(form->lumoButtons_H7[1]->isHidden());
    EXPECT_FALSE(form->lumoButtons_H7[2]->isHidden());
    EXPECT_TRUE(form->Timer8->isActive());
    EXPECT_EQ(form->Timer8->interval(), 3000);

    WAIT_ASSERT_TRUE(form->lumoButtons_H7[0]->isHidden());
    EXPECT_TRUE(form->lumoButtons_H7[2]->isHidden());
    EXPECT_FALSE(form->Timer8->isActive());
}

TEST_F(Form1OnX, TheStripAlongThePlayerTopShowsThemToo)
{
    for (auto* mode : form->lumoButtons_H7)
        mode->hide();
    ASSERT_TRUE(pointerTo(form->Frame1->mapToGlobal(QPoint(40, 0))));
    ASSERT_TRUE(pointerTo(form->Frame1->mapToGlobal(QPoint(80, 0))));
    WAIT_ASSERT_TRUE(!form->lumoButtons_H7[1]->isHidden());
}

// The player draws its picture in a window of its own; what the layout stacks on the
// player must still be seen on screen, before and after full screen makes the windows anew.
TEST_F(Form1OnX, TheControlsStackedOnThePlayerShowOverItsPicture)
{
    WAIT_ASSERT_TRUE(form->ShockwaveFlash1->canRender());
    const auto onScreen = [&](QWidget* control) {
        const QPoint middle = control->rect().center();
        const QPoint at = control->mapToGlobal(middle);
        const QRgb seen = form->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
        return (seen & 0xFFFFFF) == (control->grab().toImage().pixel(middle) & 0xFFFFFF);
    };
    const auto checkStacking = [&] {
        form->autoHide();
        form->Timer8->stop();
        const std::pair<const char*, QWidget*> stacked[] = {{"Full Screen", form->lumoButtons_H7[0]},
                                                            {"Always on Top", form->lumoButtons_H7[1]},
                                                            {"Strip Extras", form->lumoButtons_H7[2]},
                                                            {"strip button", form->Command1}};
        for (const auto& [name, control] : stacked) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(control->isVisible());
            WAIT_ASSERT_TRUE(onScreen(control));
        }
    };
    checkStacking();

    // Full screen and back changes the window's hints on the way.
    emit form->lumoButtons_H7[0]->Click();
    WAIT_ASSERT_EQ(form->geometry(), form->screen()->geometry());
    form->escaped();
    WAIT_ASSERT_EQ(form->geometry(), start);
    checkStacking();
}

// The window's size and position are kept for the next run; full screen and the compact
// view are not: the next run starts in the plain view, where those modes would return to.
TEST_F(Form1OnX, TheSizeAndPositionAreKeptForTheNextRun)
{
    const QRect moved(120, 90, start.width() + 200, start.height() + 100);
    const struct {
        const char* what;
        bool compact;
        bool fullScreen;
    } cases[] = {
        {"the plain view", false, false},
        {"the compact view", true, false},
        {"full screen", false, true},
        {"full screen from the compact view", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vistrelo::test::ScopedSettings settings;
        auto first = std::make_unique<Form1>();
        first->Form_Load();
        first->Timer7->stop();
        first->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
        first->setGeometry(moved);
        WAIT_ASSERT_EQ(first->geometry(), moved);
        if (c.compact) {
            emit first->Command1->Click();
            WAIT_ASSERT_EQ(first->width(), moved.width() - px(4545));
        }
        if (c.fullScreen) {
            emit first->lumoButtons_H7[0]->Click();
            WAIT_ASSERT_EQ(first->geometry(), first->screen()->geometry());
        }
        first->close();
        first.reset();

        auto next = std::make_unique<Form1>();
        next->Form_Load();
        next->Timer7->stop();
        next->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(next.get()));
        const QRect designPlayer = next->ShockwaveFlash1->geometry();
        next->restoreWindowGeometry();
        WAIT_EXPECT_EQ(next->geometry(), moved);
        EXPECT_FALSE(next->windowFields().inFullScreen);
        EXPECT_FALSE(next->windowFields().compactView);
        // Laid out for the size, as a drag to it would.
        EXPECT_EQ(next->ShockwaveFlash1->size(), designPlayer.size() + QSize(200, 100));
        EXPECT_EQ(next->VScroll1->x(), px(11520) + 200);
        next->close();
    }
}

// A kept position on a screen that is gone puts the window on the one there is.
TEST_F(Form1OnX, AKeptPositionOffEveryScreenComesBackOnScreen)
{
    vistrelo::test::ScopedSettings settings;
    ASSERT_TRUE(vistrelo::settings::write(vistrelo::settings::kWindowGeometry,
                                          QStringLiteral("4000,200,%1,%2").arg(start.width()).arg(start.height())));
    form->restoreWindowGeometry();
    // At the screen's top left; a window manager may move it down by its frame.
    const QRect screen = form->screen()->availableGeometry();
    const QRect corner(screen.topLeft(), QSize(frame.left() + 1, frame.top() + 1));
    WAIT_EXPECT_TRUE(corner.contains(form->geometry().topLeft()));
    EXPECT_EQ(form->size(), start.size());
}

class WheelOnX : public Form1OnX {
protected:
    void SetUp() override
    {
        Form1OnX::SetUp();
        writeCatalogue(numberedCatalogue(30));
        loadAndList();
        ASSERT_EQ(form->cnt, 30);
    }
};

TEST_F(WheelOnX, PagesTheListSevenRowsANotch)
{
    ASSERT_TRUE(pointerTo(form->lumoButtons_H1[3]->mapToGlobal(QPoint(20, 10))));
    for (int expected : {7, 14, 21, 23, 23}) {
        ASSERT_TRUE(wheel(true));
        WAIT_ASSERT_EQ(form->VScroll1->value(), expected);
        EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), "C" + QString::number(expected));
    }
    ASSERT_TRUE(wheel(false));
    WAIT_ASSERT_EQ(form->VScroll1->value(), 16);
}

TEST_F(WheelOnX, OverTheScrollBarTheWindowPagesToo)
{
    ASSERT_TRUE(pointerTo(form->VScroll1->mapToGlobal(form->VScroll1->rect().center())));
    ASSERT_TRUE(wheel(true));
    WAIT_ASSERT_EQ(form->VScroll1->value(), 7);
    ASSERT_TRUE(wheel(true));
    WAIT_ASSERT_EQ(form->VScroll1->value(), 14);
}

// Counts the wheel events that reach an object.
class WheelSeen : public QObject {
public:
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        wheels += event->type() == QEvent::Wheel;
        return false;
    }
};

TEST_F(WheelOnX, OverTheCountryBoxTheBoxTakesIt)
{
    WheelSeen atBox;
    form->Combo1->installEventFilter(&atBox);
    ASSERT_TRUE(pointerTo(form->Combo1->mapToGlobal(form->Combo1->rect().center())));
    ASSERT_TRUE(wheel(true));
    WAIT_ASSERT_EQ(atBox.wheels, 1);
    EXPECT_EQ(form->VScroll1->value(), 0);
}

TEST_F(WheelOnX, NoPagingAfterUnload)
{
    form->Form_Unload();
    ASSERT_EQ(form->cnt, 30);
    WheelSeen atWindow;
    form->installEventFilter(&atWindow);
    ASSERT_TRUE(pointerTo(form->lumoButtons_H1[1]->mapToGlobal(QPoint(20, 10))));
    ASSERT_TRUE(wheel(true));
    WAIT_ASSERT_EQ(atWindow.wheels, 1);
    EXPECT_EQ(form->VScroll1->value(), 0);
}

}  // namespace
}  // namespace vistrelo::window::test
