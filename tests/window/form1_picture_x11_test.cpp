// The picture while a channel plays, on a real X server: what shows over it in full
// screen, and what the pointer and the keys do on it.
#include "shell/form1_fixture.h"
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "playback/player.h"
#include "shell/channel_keyboard.h"
#include "shell/number_overlay.h"
#include "support/stream_server.h"
#include "support/wait.h"
#include "support/x11_tools.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace vistrelo::window::picture_test {
namespace {

using vistrelo::window::test::QuietKeyboard;
using vistrelo::window::test::xdotool;

// Runs the main window on an X server with a local stream server and a QuietKeyboard for typing,
// playing the first of two catalogue channels before each test; start keeps the windowed geometry
// that leaving full screen must restore.
class PictureOnX : public vistrelo::test::Form1Fixture {
protected:
    vistrelo::test::StreamServer server{1};
    QuietKeyboard keyboard;
    QRect start;

    void SetUp() override
    {
        // Each test needs the server, the keyboard and the clip, so a failure here stops it at
        // once.
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(keyboard.isOpen());
        ASSERT_TRUE(vistrelo::test::makeClip(server.root() + "/clip.ts", "160x120", 120));
        const QByteArray address = server.fileAddress("clip.ts").toUtf8();
        // Two channels, One and Two, both at the same clip.
        writeCatalogue("One`" + address + "``}Two`" + address + "``");
        form->Form_Load();
        // Timer7 and Timer3 are stopped before the window shows, so neither fires while the test
        // runs.
        form->Timer7->stop();
        form->Timer3->stop();
        form->move(40, 30);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // start is read only once the window is active, after the move to 40,30.
        start = form->geometry();
        loadAndList();
        form->ShockwaveFlash1->LoadMovie(0, folder.file(QStringLiteral("player.conf")));
        // Clicking the first channel button starts playback; the wait allows up to a minute for
        // the picture window to appear and the player to report playing.
        emit form->lumoButtons_H1[0]->Click();
        WAIT_ASSERT_TRUE_WITHIN(picture() != nullptr && form->ShockwaveFlash1->isPlaying(), 60000);
    }

    // The picture's own window, shown while a channel plays.
    static QWindow* picture()
    {
        // The first visible window whose class inherits VideoSurface, or null while none shows.
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->inherits("VideoSurface") && window->isVisible())
                return window;
        }
        return nullptr;
    }

    QPoint pictureCentre() const
    {
        return form->ShockwaveFlash1->mapToGlobal(form->ShockwaveFlash1->rect().center());
    }

    // A widget's rectangle in global coordinates, comparable with the screen geometry.
    static QRect onScreen(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

    // False when xdotool fails, so callers can assert on the move.
    static bool pointerTo(const QPoint& at)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }

    void enterFullScreen()
    {
        emit form->lumoButtons_H7[0]->Click();
        // Full screen counts as reached when the form covers the whole screen geometry.
        WAIT_ASSERT_EQ(form->geometry(), form->screen()->geometry());
    }
};

// The player is as wide as the screen in full screen and, being taller than wide, reaches
// past its top and foot: what shows over it must lie on the part that is on screen.
TEST_F(PictureOnX, TheBannerAndTheNumberShowInsideTheFullScreenPicture)
{
    const QRect windowedPlayer = form->ShockwaveFlash1->geometry();
    enterFullScreen();
    const QRect screen = form->screen()->geometry();
    const QRect player = onScreen(form->ShockwaveFlash1);
    // The player must reach past the screen for the test to mean anything; shown is the part of it
    // that is on screen.
    ASSERT_GT(player.height(), screen.height());
    const QRect shown = player.intersected(screen);

    vistrelo::guide::ChannelKey channel;
    channel.name = QStringLiteral("Eurosport 2 HD");
    // Puts up the banner and the number overlay at the same time.
    form->guidePresenter().showChannel(9483, channel);
    form->channelKeyboard().overlay()->showText(QStringLiteral("2648"));

    vistrelo::guide::InfoBanner* banner = form->guidePresenter().banner();
    vistrelo::NumberOverlay* overlay = form->channelKeyboard().overlay();
    for (QWidget* over : {static_cast<QWidget*>(banner), static_cast<QWidget*>(overlay)}) {
        SCOPED_TRACE(over->metaObject()->className());
        WAIT_ASSERT_TRUE(over->isVisible());
        // A non-empty rectangle lying wholly inside shown proves the widget sits over the visible
        // part of the player, not over the part off screen.
        EXPECT_FALSE(onScreen(over).isEmpty());
        EXPECT_TRUE(shown.contains(onScreen(over))) << "shown at " << ::testing::PrintToString(onScreen(over));
    }
    // The banner along the foot of what shows, the number at its top.
    EXPECT_GT(onScreen(banner).bottom(), screen.center().y());
    EXPECT_LT(onScreen(overlay).top(), screen.center().y());

    // Back in the window they follow the picture again.
    form->escaped();
    WAIT_ASSERT_EQ(form->geometry(), start);
    WAIT_ASSERT_EQ(form->ShockwaveFlash1->geometry(), windowedPlayer);
    // showAgain brings the banner back, and both widgets must then sit inside the windowed player.
    form->guidePresenter().showAgain();
    const QRect windowed = onScreen(form->ShockwaveFlash1);
    WAIT_EXPECT_TRUE(windowed.contains(onScreen(banner)));
    EXPECT_TRUE(windowed.contains(onScreen(overlay)));
}

TEST_F(PictureOnX, AMouseMoveOverThePictureShowsTheModeButtons)
{
    // With Timer8 stopped and the mode buttons hidden, only the pointer motion can bring them back
    // and restart the timer.
    form->Timer8->stop();
    for (auto* mode : form->lumoButtons_H7)
        mode->hide();

    ASSERT_TRUE(pointerTo(pictureCentre()));
    // A second move, 12 right and 7 down, gives a motion over the picture even if the pointer
    // already sat at its centre.
    ASSERT_TRUE(pointerTo(pictureCentre() + QPoint(12, 7)));
    WAIT_ASSERT_TRUE(!form->lumoButtons_H7[0]->isHidden());
    EXPECT_FALSE(form->lumoButtons_H7[1]->isHidden());
    EXPECT_FALSE(form->lumoButtons_H7[2]->isHidden());
    EXPECT_TRUE(form->Timer8->isActive());
}

TEST_F(PictureOnX, ADoubleClickOnThePictureEntersAndLeavesFullScreen)
{
    // Moves to the picture centre and clicks button 1 twice, 60 ms apart, in one xdotool run; true
    // when xdotool succeeds.
    const auto doubleClick = [&] {
        const QPoint at = pictureCentre();
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    };
    ASSERT_TRUE(doubleClick());
    // The flag changes first; the geometry follows and is waited for on its own.
    WAIT_ASSERT_TRUE(form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), form->screen()->geometry());

    ASSERT_TRUE(doubleClick());
    WAIT_ASSERT_TRUE(!form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), start);
}

TEST_F(PictureOnX, FOnThePictureEntersAndLeavesFullScreenAndNowhereElse)
{
    // In the catalogue column a letter starts a search.
    form->lumoButtons_H1[1]->setFocus(Qt::OtherFocusReason);
    // Focus is confirmed on the second channel button before typing, so the f lands in the column.
    WAIT_ASSERT_TRUE(QApplication::focusWidget() == form->lumoButtons_H1[1]);
    ASSERT_EQ(keyboard.tap(QStringLiteral("f")), 1);
    // Nothing is expected to change here, so a fixed 200 ms pause stands in for a condition before
    // checking that full screen was not entered.
    QTest::qWait(200);
    EXPECT_FALSE(form->windowFields().inFullScreen);

    // A click gives the picture the keys.
    const QPoint at = pictureCentre();
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    // The click must move keyboard focus to the player itself before f is typed.
    WAIT_ASSERT_TRUE(QApplication::focusWidget() == form->ShockwaveFlash1);
    ASSERT_EQ(keyboard.tap(QStringLiteral("f")), 1);
    WAIT_ASSERT_TRUE(form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), form->screen()->geometry());

    // A second f on the picture leaves full screen and restores start.
    ASSERT_EQ(keyboard.tap(QStringLiteral("f")), 1);
    WAIT_ASSERT_TRUE(!form->windowFields().inFullScreen);
    WAIT_ASSERT_EQ(form->geometry(), start);
}

}  // namespace
}  // namespace vistrelo::window::picture_test
