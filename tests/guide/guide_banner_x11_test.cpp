// The banner on a real X server: its pixels show above the player's native window, in
// the normal view and in full screen.
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "guide_fixture.h"
#include "playback/player.h"
#include "shell/form1_fixture.h"
#include "support/scoped_settings.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QColor kBannerBackground(24, 24, 28);

// The colour on screen at `point` of `widget` (what the X server shows, whichever
// window is on top).
QColor onScreen(QWidget* widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return grab.isNull() ? QColor() : grab.pixelColor(0, 0);
}

class GuideBannerX11 : public vistrelo::test::Form1Fixture {
protected:
    vistrelo::test::ScopedSettings settings;
    QTemporaryDir cache;

    void SetUp() override
    {
        QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"))
            .setValue(QStringLiteral("Guide/Sources"), vistrelo::test::fixturePath("guide.xml"));
        form->guidePresenter().guide().setCacheFolder(cache.path());
        form->guidePresenter().guide().setClock([] { return vistrelo::test::fixtureNow(); });
        writeCatalogue("BBC One`http://127.0.0.1:9/1`r`}Local News`http://127.0.0.1:9/2`r`");
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        loadAndList();
        ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !form->guidePresenter().guide().isBusy(); }, 10000));
    }

    vistrelo::guide::InfoBanner* banner() const { return form->guidePresenter().banner(); }
};

TEST_F(GuideBannerX11, ShowsAboveThePictureInTheNormalViewAndInFullScreen)
{
    emit form->lumoButtons_H1[0]->Click();
    ASSERT_TRUE(banner()->isVisible());
    // A point of the banner's margin, inside the picture.
    const QPoint margin(3, 3);
    ASSERT_TRUE(form->ShockwaveFlash1->geometry().contains(banner()->geometry()));
    WAIT_EXPECT_EQ(onScreen(banner(), margin), kBannerBackground);

    // Full screen: the picture fills the screen; the banner shows above it again.
    emit form->lumoButtons_H7[0]->Click();
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return form->isFullScreen() || form->windowFields().inFullScreen; }, 5000));
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(banner()->isVisible());
    EXPECT_TRUE(form->ShockwaveFlash1->geometry().contains(banner()->geometry()));
    WAIT_EXPECT_EQ(onScreen(banner(), margin), kBannerBackground);
    EXPECT_TRUE(banner()->text().startsWith(QStringLiteral("1  BBC One\nNow ")));
}

}  // namespace
