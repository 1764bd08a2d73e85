// The guide in the main window: a guide served on loopback, read back from the channel
// buttons' tool tips and the banner over the picture.
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "guide_fixture.h"
#include "hostile_guides.h"
#include "playback/player.h"
#include "shell/form1_fixture.h"
#include "support/http_test_server.h"
#include "support/scoped_settings.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using vistrelo::test::fixtureBytes;
using vistrelo::test::fixtureNow;
using vistrelo::test::HttpReply;
using vistrelo::test::HttpTestServer;
using vistrelo::test::ScopedSettings;

namespace {

const QString kErsteTip = QStringLiteral("Now 19:00\u201320:00 Tagesschau & Wetter\nNext 20:00\u201321:30 Tatort: <Der Fall>");

class GuideWindow : public vistrelo::test::Form1Fixture {
protected:
    ScopedSettings settings;
    QTemporaryDir cache;
    HttpTestServer server;

    void SetUp() override
    {
        server.on("/epg.xml.gz", HttpReply::answer(200, fixtureBytes("guide.xml.gz")));
        QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"))
            .setValue(QStringLiteral("Guide/Sources"), QString::fromLatin1(server.root() + "/epg.xml.gz"));
        vistrelo::guide::Guide& guide = form->guidePresenter().guide();
        guide.setCacheFolder(cache.path());
        guide.setClock([] { return fixtureNow(); });
        // Listed, never played: the banner does not need a stream.
        writeCatalogue("Das Erste;Germany`http://127.0.0.1:9/1`r`}BBC One`http://127.0.0.1:9/2`r`}"
                       "Arte tele;France`http://127.0.0.1:9/3`r`}Local News`http://127.0.0.1:9/4`r`");
        form->resize(800, 600);
        loadAndList();
    }

    vistrelo::guide::InfoBanner* banner() const { return form->guidePresenter().banner(); }
};

TEST_F(GuideWindow, ChannelToolTipsShowNowAndNext)
{
    WAIT_EXPECT_EQ_WITHIN(form->lumoButtons_H1[0]->toolTip(), kErsteTip, 10000);
    // By name only, without its country.
    EXPECT_EQ(form->lumoButtons_H1[2]->toolTip(),
              QStringLiteral("Now 18:45\u201320:00 Arte Journal\nNext 20:00\u201321:55 Doku"));
    // No guide for it, and the empty rows: no tool tip.
    EXPECT_EQ(form->lumoButtons_H1[3]->toolTip(), QString());
    EXPECT_EQ(form->lumoButtons_H1[4]->toolTip(), QString());
    EXPECT_EQ(server.requestsFor("/epg.xml.gz").size(), 1);
}

TEST_F(GuideWindow, TheBannerShowsOnAChannelSwitchAboveThePictureAndFades)
{
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !form->guidePresenter().guide().isBusy(); }, 10000));
    form->show();
    emit form->lumoButtons_H1[0]->Click();
    EXPECT_TRUE(banner()->isVisible());
    // The current programme's description under it; the tool tip keeps to now and next.
    EXPECT_EQ(banner()->text(), QStringLiteral("1  Das Erste\nNow 19:00\u201320:00 Tagesschau & Wetter\nNachrichten\n"
                                               "Next 20:00\u201321:30 Tatort: <Der Fall>"));
    // 19:30 in a programme from 19:00 to 20:00.
    EXPECT_DOUBLE_EQ(banner()->progress()->fraction(), 0.5);

    // Over the picture, in a native window stacked above the player's.
    const QRect picture = form->ShockwaveFlash1->geometry();
    EXPECT_TRUE(picture.contains(banner()->geometry())) << banner()->geometry().x();
    EXPECT_TRUE(banner()->testAttribute(Qt::WA_NativeWindow));
    // Clear of the mode buttons at the picture's left edge.
    for (auto* button : form->lumoButtons_H7)
        EXPECT_FALSE(button->geometry().intersects(banner()->geometry()));
    const QObjectList siblings = form->children();
    EXPECT_GT(siblings.indexOf(banner()), siblings.indexOf(form->ShockwaveFlash1));

    // A channel the guide does not know: number and name only.
    emit form->lumoButtons_H1[3]->Click();
    EXPECT_EQ(banner()->text(), QStringLiteral("4  Local News"));
    EXPECT_FALSE(banner()->progress()->isVisible());

    // Gone after four seconds and the fade.
    WAIT_EXPECT_TRUE_WITHIN(banner()->isHidden(), vistrelo::guide::InfoBanner::kShownMs + 3000);
}

TEST_F(GuideWindow, TheBannerFollowsThePictureAndCtrlIShowsItAgain)
{
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !form->guidePresenter().guide().isBusy(); }, 10000));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    emit form->lumoButtons_H1[1]->Click();
    EXPECT_EQ(banner()->text(),
              QStringLiteral("2  BBC One\nNow 19:00\u201320:00 News at Six\nNext 20:00\u201321:30 Evening Show"));
    banner()->hide();

    // As in full screen: the picture takes the whole window, the banner goes with it.
    form->ShockwaveFlash1->setGeometry(form->rect());
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_TRUE(form->rect().contains(banner()->geometry()));
    EXPECT_GT(banner()->geometry().bottom(), form->height() - 60);
    EXPECT_TRUE(banner()->text().startsWith(QStringLiteral("2  BBC One\n")));
}

TEST_F(GuideWindow, AGuideThatFailsLeavesNumberAndNameAndNoMessage)
{
    server.on("/epg.xml.gz", HttpReply::answer(200, "<html>not a guide</html>"));
    // A fresh start reading a broken guide (the set-up's start is still fetching the good
    // one; a new cache folder and new channels start over).
    QTemporaryDir emptyCache;
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !form->guidePresenter().guide().isBusy(); }, 10000));
    auto other = std::make_unique<Form1>();
    other->guidePresenter().guide().setCacheFolder(emptyCache.path());
    other->guidePresenter().guide().setClock([] { return fixtureNow(); });
    other->resize(800, 600);
    other->loadChannelsFromFile();
    bool favourites = false;
    other->loadChannels(favourites);
    ASSERT_TRUE(vistrelo::test::waitUntil([&] { return !other->guidePresenter().guide().isBusy(); }, 10000));
    EXPECT_EQ(other->lumoButtons_H1[0]->toolTip(), QString());
    emit other->lumoButtons_H1[0]->Click();
    EXPECT_EQ(other->guidePresenter().banner()->text(), QStringLiteral("1  Das Erste"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A list that names a channel with 15 MB, and a guide whose title for it is 100,000
// characters: the banner and the tool tip lay out no more than fits their width, so a
// switch takes the window's thread for a moment, not for seconds.
TEST(GuideText, HugeNamesAndLongTitlesAreElidedToTheirWidth)
{
    ScopedSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<tv><channel id=\"big.tv\"><display-name>Big</display-name></channel>\n"
                   + vistrelo::test::programmeXml("big.tv", fixtureNow(), "<title>" + QByteArray(100000, 'T') + "</title>")
                   + "</tv>\n");
    }
    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo")).setValue(QStringLiteral("Guide/Sources"), path);
    QWidget window;
    window.resize(800, 600);
    auto* picture = new QWidget(&window);
    picture->setGeometry(0, 0, 800, 500);
    vistrelo::guide::GuidePresenter presenter(&window, picture);
    presenter.guide().setCacheFolder(dir.filePath(QStringLiteral("cache")));
    presenter.guide().setClock([] { return fixtureNow(); });
    const vistrelo::guide::ChannelKey channel{QStringLiteral("big.tv"),
                                              QString(15 * 1024 * 1024, u'N') + QStringLiteral(";Country")};
    presenter.setChannels({channel});
    ASSERT_TRUE(vistrelo::test::waitUntil(
        [&] { return !presenter.guide().isBusy() && presenter.guide().data() && !presenter.guide().data()->isEmpty(); },
        20000));
    window.show();

    QElapsedTimer clock;
    clock.start();
    presenter.showChannel(1, channel);
    QCoreApplication::processEvents();
    const QString tip = presenter.toolTip(channel);
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_LT(elapsedMs, 250);

    const vistrelo::guide::InfoBanner* banner = presenter.banner();
    const QStringList lines = banner->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2);  // no next programme
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1  NNN"))) << qPrintable(lines[0].left(40));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Now ")));
    for (const QString& line : lines) {
        EXPECT_TRUE(line.endsWith(u'\u2026')) << qPrintable(line.left(40));
        EXPECT_LE(QFontMetrics(banner->font()).horizontalAdvance(line), banner->width());
    }
    const QFontMetrics tipMetrics(QToolTip::font());
    ASSERT_TRUE(tip.startsWith(QStringLiteral("Now "))) << qPrintable(tip.left(40));
    EXPECT_FALSE(tip.contains(u'\n'));
    EXPECT_TRUE(tip.endsWith(u'\u2026'));
    EXPECT_LE(tipMetrics.horizontalAdvance(tip),
              tipMetrics.averageCharWidth() * vistrelo::guide::GuidePresenter::kToolTipChars);
    std::cout << "[ measured ] banner and tool tip of a 15 MB name: " << elapsedMs << " ms\n";
}

}  // namespace
