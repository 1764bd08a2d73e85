// The main window with logos from a real server on loopback: drawn on the channel buttons,
// asked for in the order the list shows them, given to the desktop as cached files, and
// not at all with [Logos] Show=false.
#include "bus_client.h"
#include "catalogue/m3u_playlist.h"
#include "guide/info_banner.h"
#include "guide/guide_presenter.h"
#include "logo_fixture.h"
#include "playback/player.h"
#include "private_bus.h"
#include "shell/channel_logos.h"
#include "shell/form1_fixture.h"
#include "support/scoped_settings.h"

#include <QDir>
#include <QLabel>
#include <QScrollBar>

namespace vistrelo::test {
namespace {

namespace cat = vistrelo::catalogue;

// A channel button's pixel where its picture sits (left, at mid-height).
QColor pictureCentre(lumoButtons_H& button)
{
    const QImage shot = button.grab().toImage();
    return shot.pixelColor(4 + 16, shot.height() / 2);
}

bool isRed(const QColor& c)
{
    return c.red() > 220 && c.green() < 40 && c.blue() < 40;
}

class LogoWindow : public Form1Fixture {
protected:
    void SetUp() override { qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit()); }
    void TearDown() override
    {
        Form1Fixture::TearDown();
        qunsetenv("XDG_CACHE_HOME");
    }

    // `n` channels "C0".., those for which `logo(i)` holds with a logo at /logo<i>.png.
    template <typename HasLogo>
    void writeChannels(int n, HasLogo logo)
    {
        QByteArrayList records;
        for (int i = 0; i < n; ++i) {
            QByteArray record = "C" + QByteArray::number(i) + "`http://127.0.0.1:9/" + QByteArray::number(i) + "``";
            if (logo(i)) {
                cat::ChannelExtras extras;
                extras.tvgLogo = QString::fromLatin1(logoPath(i).prepend(server.root()));
                record += "`" + cat::composeExtras(extras).toUtf8();
            }
            records << record;
        }
        writeCatalogue(records.join('}'));
    }
    static QByteArray logoPath(int i) { return "/logo" + QByteArray::number(i) + ".png"; }
    QList<QByteArray> requestedPaths() const
    {
        QList<QByteArray> out;
        for (const HttpRequest& r : server.requests())
            out << r.path;
        return out;
    }
    // The first four fetched (started together) are all in `first`, and `first` all came
    // before anything of `then`, but for fetches started in the same turn (four at most).
    static void expectOrder(const QList<QByteArray>& requested, const QSet<QByteArray>& first, const QSet<QByteArray>& then)
    {
        ASSERT_EQ(requested.size(), first.size() + then.size());
        for (qsizetype i = 0; i < 4; ++i)
            EXPECT_TRUE(first.contains(requested[i])) << i << " " << requested[i].constData();
        for (qsizetype i = 0; i < requested.size(); ++i) {
            if (first.contains(requested[i]))
                EXPECT_LT(i, first.size() + 3) << requested[i].constData();
            else
                EXPECT_TRUE(then.contains(requested[i])) << requested[i].constData();
        }
    }
    static QSet<QByteArray> pathsOf(int from, int to)
    {
        QSet<QByteArray> out;
        for (int i = from; i < to; ++i)
            out.insert(logoPath(i));
        return out;
    }

    ScopedSettings settings;
    QTemporaryDir cacheHome;
    HttpTestServer server;
};

TEST_F(LogoWindow, TheLogoReachesTheButtonsPixelsBesideItsCaption)
{
    server.on(logoPath(0), HttpReply::answer(200, logoPng(Qt::red, {80, 40})));
    // A dark logo on a transparent ground: shown on its light plate.
    server.on(logoPath(2), HttpReply::answer(200, logoPng(Qt::black, {64, 64}, true)));
    writeChannels(10, [](int i) { return i == 0 || i == 2 || i == 3; });  // the third's is a 404
    form->show();
    loadAndList();
    lumoButtons_H& first = *form->lumoButtons_H1[0];
    WAIT_ASSERT_TRUE_WITHIN(isRed(pictureCentre(first)), 30000);
    EXPECT_EQ(first.Caption(), "C0");
    EXPECT_EQ(first.PictureSize(), 2);  // 32 pixels: the button's height less its margins
    lumoButtons_H& dark = *form->lumoButtons_H1[2];
    WAIT_ASSERT_TRUE_WITHIN(!dark.Picture().isNull(), 30000);
    const QImage shot = dark.grab().toImage();
    EXPECT_LT(shot.pixelColor(20, shot.height() / 2).lightness(), 40);  // the logo
    EXPECT_GT(shot.pixelColor(9, shot.height() / 2).lightness(), 230);  // its plate
    // No logo, and a logo that cannot be had: the button as without logos.
    WAIT_ASSERT_TRUE_WITHIN(form->channelLogos().logos()
                                && server.requestsFor(logoPath(3)).size() == 1, 30000);
    for (int i : {1, 3})
        EXPECT_TRUE(form->lumoButtons_H1[static_cast<std::size_t>(i)]->Picture().isNull()) << i;

    // Scrolled away and back: the logo leaves with its record and returns from memory.
    form->VScroll1->setValue(3);
    EXPECT_TRUE(first.Picture().isNull());
    form->VScroll1->setValue(0);
    EXPECT_FALSE(first.Picture().isNull());
    EXPECT_EQ(server.requestsFor(logoPath(0)).size(), 1);
}

TEST_F(LogoWindow, TheButtonsOnScreenAreFetchedFirstThenThePagesBesideThem)
{
    for (int i = 0; i < 60; ++i)
        server.on(logoPath(i), HttpReply::answer(200, logoPng(QColor::fromHsv(i * 6, 200, 200))));
    writeChannels(60, [](int) { return true; });
    form->show();
    loadAndList();
    WAIT_ASSERT_TRUE_WITHIN(server.requests().size() == 14, 30000);
    expectOrder(requestedPaths(), pathsOf(0, 7), pathsOf(7, 14));

    // Four pages on: those buttons first, then the pages before and after; nothing for the
    // pages nobody looked at.
    form->VScroll1->setValue(28);
    WAIT_ASSERT_TRUE_WITHIN(server.requests().size() == 14 + 7 + 14, 30000);
    expectOrder(requestedPaths().mid(14), pathsOf(28, 35), pathsOf(21, 28).unite(pathsOf(35, 42)));
    for (const QByteArray& path : pathsOf(42, 60))
        EXPECT_TRUE(server.requestsFor(path).isEmpty()) << path.constData();
}

TEST_F(LogoWindow, ShowFalseFetchesNothingAndDrawsNoLogo)
{
    ASSERT_TRUE(settings.writeFile("[Logos]\nShow=false\n"));
    server.on(logoPath(0), HttpReply::answer(200, logoPng(Qt::red)));
    writeChannels(10, [](int) { return true; });
    form->show();
    loadAndList();
    form->VScroll1->setValue(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->channelLogos().enabled());
    // Never made: nothing could have been asked for.
    EXPECT_EQ(form->channelLogos().logos(), nullptr);
    for (auto* button : form->lumoButtons_H1)
        EXPECT_TRUE(button->Picture().isNull());
    EXPECT_FALSE(form->guidePresenter().banner()->logo()->isVisible());
}

TEST_F(LogoWindow, TheDesktopAndTheBannerGetTheCachedFileNeverTheAddress)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    const QDBusConnection client = bus.connection(QStringLiteral("client"));
    form->connectDesktop(bus.connection(QStringLiteral("program")));
    QFile profile(folder.file(QStringLiteral("player.conf")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("ao=null\nvo=null\n");
    profile.close();
    form->ShockwaveFlash1->LoadMovie(0, profile.fileName());

    server.on(logoPath(40), HttpReply::answer(200, logoPng(Qt::red)));
    writeChannels(50, [](int i) { return i == 40; });
    form->show();
    loadAndList();
    // Channel 41 plays, far from the buttons shown: its logo is asked for as the one playing.
    form->channels().startRow(40, channels::Reveal::Stay);
    auto art = [&] {
        return readProperty(client, QStringLiteral("org.mpris.MediaPlayer2.vistrelo"),
                            QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Player"),
                            QStringLiteral("Metadata"))
            .toMap()
            .value(QStringLiteral("mpris:artUrl"))
            .toString();
    };
    WAIT_ASSERT_TRUE_WITHIN(!art().isEmpty(), 30000);
    const QUrl url(art());
    ASSERT_TRUE(url.isLocalFile()) << art().toStdString();
    EXPECT_EQ(QFileInfo(url.toLocalFile()).path(), cacheHome.filePath(QStringLiteral("Vistrelo/logos")));
    EXPECT_TRUE(QImage(url.toLocalFile()).pixelColor(32, 32) == QColor(Qt::red));
    EXPECT_TRUE(form->guidePresenter().banner()->logo()->isVisibleTo(form->guidePresenter().banner()));
    EXPECT_FALSE(form->guidePresenter().banner()->logo()->pixmap().isNull());
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(form->lumoButtons_H1[static_cast<std::size_t>(i)]->Picture().isNull());
}

}  // namespace
}  // namespace vistrelo::test
