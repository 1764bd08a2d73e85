// The guide as a user meets it: a playlist whose header names a guide, both served on
// loopback and read at start-up through the Playlist setting by the real window; the
// channel buttons' tool tips and the banner after a switch are read back from the widgets.
// Then the same start with the server gone: the saved list and the cached guide.
// The guide's times are built around the real clock, so the test holds on any day; the
// test pins TZ to Asia/Tokyo (+0900 all year), apart from both zones the guide is written in.
#include "guide/guide.h"
#include "guide/guide_download.h"
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "hostile_guides.h"
#include "shell/form1.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/scoped_environment.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "support/warning_recorder.h"
#include "update/playlist_source.h"
#include "buttons/lumo_buttons_h.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace vistrelo::test {
namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kTokyoOffsetSeconds = 9 * 3600;

// "20261214013000 +0100": the moment as the guide's own zone writes it.
QByteArray xmltvTime(qint64 ms, int offsetMinutes)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetMinutes * 60);
    const int hours = std::abs(offsetMinutes) / 60;
    const int minutes = std::abs(offsetMinutes) % 60;
    return at.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
        + QByteArray(offsetMinutes < 0 ? " -" : " +")
        + QByteArray::number(hours).rightJustified(2, '0') + QByteArray::number(minutes).rightJustified(2, '0');
}

// "HH:MM" as the window shows it under TZ=Asia/Tokyo.
QString tokyoClock(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, kTokyoOffsetSeconds).toString(QStringLiteral("HH:mm"));
}

QString line(const char* label, qint64 start, qint64 stop, const QString& title)
{
    return QString::fromLatin1(label) + u' ' + tokyoClock(start) + u'\u2013' + tokyoClock(stop) + u' ' + title;
}

struct Programme {
    const char* channel;
    qint64 start;
    qint64 stop;
    QByteArray title;  // as written in the XML
    int offsetMinutes;
};

class GuidePlaylist : public ::testing::Test {
protected:
    ScopedWorkingFolder work;
    MessageRecorder messages;
    ScopedSettings settings;
    QTemporaryDir cacheHome;
    // The per-user cache folder of this run.
    ScopedEnvironmentVariable cacheVariable{"XDG_CACHE_HOME", cacheHome.path().toLocal8Bit()};
    std::optional<HttpTestServer> server{std::in_place};
    std::unique_ptr<Form1> form;

    // The current programme began 20 minutes ago (on a whole minute), so that it runs on
    // through the test.
    const qint64 startOfNow = (QDateTime::currentMSecsSinceEpoch() / kMinuteMs - 20) * kMinuteMs;
    const qint64 nextStart = startOfNow + 60 * kMinuteMs;
    const qint64 nextStop = nextStart + 95 * kMinuteMs;

    QString guideAddress() const { return QString::fromLatin1(server->root() + "/guide.xml.gz"); }

    void SetUp() override
    {
        ASSERT_TRUE(cacheHome.isValid());

        const QByteArray root = server->root();
        const QByteArray playlist =
            "#EXTM3U url-tvg=\"" + root + "/guide.xml.gz\"\n"
            "#EXTINF:-1 tvg-id=\"One.TV\" group-title=\"News\",One Television\n"
            "http://127.0.0.1:9/one.m3u8\n"
            "#EXTINF:-1 group-title=\"Films\",Cinéma Deux\n"
            "http://127.0.0.1:9/two.m3u8\n"
            "#EXTINF:-1 tvg-id=\"nowhere.tv\" group-title=\"News\",Not In The Guide\n"
            "http://127.0.0.1:9/three.m3u8\n";
        server->on("/list.m3u", HttpReply::answer(200, playlist, {{"Content-Type", "audio/x-mpegurl"}}));
        server->on("/guide.xml.gz", HttpReply::answer(200, gzipped(guide()), {{"ETag", "\"e2e\""}}));

        settings.setListService(QString::fromLatin1(HttpTestServer::refusedRoot() + "/"),
                                QString::fromLatin1(HttpTestServer::refusedRoot()), QStringLiteral("k"));
        update::writePlaylistSetting(QString::fromLatin1(root + "/list.m3u"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"),
                                work.file(QStringLiteral("progress_bar.gif"))));
    }

    void TearDown() override
    {
        if (form)
            form->close();
        form.reset();
    }

    // Channel one by tvg-id in +0100; channel two by its display name only, in -0500.
    QByteArray guide() const
    {
        const Programme programmes[] = {
            {"one.tv", startOfNow - 90 * kMinuteMs, startOfNow, "Earlier", 60},
            {"one.tv", startOfNow, nextStart, "News &amp; <![CDATA[<Weather>]]>", 60},
            {"one.tv", nextStart, nextStop, "The Late Film", 60},
            {"deux", startOfNow, nextStart, "Journal", -300},
            {"deux", nextStart, nextStop, "Documentaire", -300},
            {"elsewhere", startOfNow, nextStart, "Not listed", 60},
        };
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
                         "<channel id=\"one.tv\"><display-name>Channel One</display-name></channel>\n"
                         "<channel id=\"deux\"><display-name>cinema-deux</display-name></channel>\n"
                         "<channel id=\"elsewhere\"><display-name>Elsewhere</display-name></channel>\n";
        for (const Programme& p : programmes)
            xml += "<programme start=\"" + xmltvTime(p.start, p.offsetMinutes) + "\" stop=\""
                   + xmltvTime(p.stop, p.offsetMinutes) + "\" channel=\"" + p.channel + "\"><title>" + p.title
                   + "</title></programme>\n";
        return xml + "</tv>\n";
    }

    QString oneTip() const
    {
        return line("Now", startOfNow, nextStart, QStringLiteral("News & <Weather>")) + u'\n'
            + line("Next", nextStart, nextStop, QStringLiteral("The Late Film"));
    }
    QString deuxTip() const
    {
        return line("Now", startOfNow, nextStart, QStringLiteral("Journal")) + u'\n'
            + line("Next", nextStart, nextStop, QStringLiteral("Documentaire"));
    }

    // Starts the window as the program does: its start-up, then the update window a second
    // later reading the playlist.
    void start()
    {
        form = std::make_unique<Form1>();
        form->resize(800, 600);
        form->Form_Load();
        form->show();
    }

    guide::InfoBanner* banner() const { return form->guidePresenter().banner(); }

    // The cache folder as the program names it for this run.
    static QString cacheFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/guide");
    }
};

TEST_F(GuidePlaylist, TheHeaderGuideShowsInToolTipsAndBannerAndAStartWithoutTheServerUsesTheCache)
{
    start();
    WAIT_ASSERT_TRUE_WITHIN(form->cntMaster == 3, 20000);
    // The playlist became the channel list, its group as the country.
    EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), QStringLiteral("One Television;News"));
    WAIT_EXPECT_EQ_WITHIN(form->lumoButtons_H1[0]->toolTip(), oneTip(), 20000);
    // By name: accents, case and punctuation aside.
    EXPECT_EQ(form->lumoButtons_H1[1]->toolTip(), deuxTip());
    EXPECT_EQ(form->lumoButtons_H1[2]->toolTip(), QString());
    EXPECT_EQ(server->requestsFor("/guide.xml.gz").size(), 1);

    emit form->lumoButtons_H1[1]->Click();
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->text(), QStringLiteral("2  Cin\u00e9ma Deux\n") + deuxTip());
    emit form->lumoButtons_H1[2]->Click();
    EXPECT_EQ(banner()->text(), QStringLiteral("3  Not In The Guide"));

    // Kept in the per-user cache folder.
    ASSERT_TRUE(cacheFolder().startsWith(cacheHome.path())) << qPrintable(cacheFolder());
    const guide::CacheEntry cached = guide::cacheEntryFor(cacheFolder(), QUrl(guideAddress()));
    EXPECT_TRUE(cached.hasGuide()) << qPrintable(cached.file);
    EXPECT_EQ(cached.etag, "\"e2e\"");

    // End it; the server goes, and the cache is past its age, so the next start must ask
    // the server again, fail, and fall back on what it holds.
    ASSERT_TRUE(form->close());
    form.reset();
    const QString address = guideAddress();
    server.reset();
    guide::CacheEntry aged = cached;
    aged.checkedAt = QDateTime::currentDateTimeUtc().addSecs(-13 * 3600);
    ASSERT_TRUE(aged.saveMeta());

    vistrelo::test::WarningRecorder log;
    start();
    WAIT_ASSERT_TRUE_WITHIN(form->cntMaster == 3, 20000);
    // The saved list.
    EXPECT_EQ(form->lumoButtons_H1[1]->Caption(), QStringLiteral("Cin\u00e9ma Deux;Films"));
    WAIT_EXPECT_EQ_WITHIN(form->lumoButtons_H1[0]->toolTip(), oneTip(), 20000);
    EXPECT_EQ(form->lumoButtons_H1[1]->toolTip(), deuxTip());
    // The failed check was really made and is over.
    WAIT_EXPECT_TRUE_WITHIN(!form->guidePresenter().guide().isBusy(), 20000);
    EXPECT_TRUE(log.hasLine(QStringLiteral("not fetched"), QStringLiteral("the cached guide is used")))
        << qPrintable(log.joined());
    emit form->lumoButtons_H1[0]->Click();
    EXPECT_EQ(banner()->text(), QStringLiteral("1  One Television\n") + oneTip());
    // The cache keeps the guide and its validator for the next check.
    EXPECT_EQ(guide::cacheEntryFor(cacheFolder(), QUrl(address)).etag, "\"e2e\"");
    // Guide problems never show a message box.
    for (const Message& m : messages.shown)
        ADD_FAILURE() << "message shown: " << qPrintable(m.text);
}

// A guide that leaves out stops, as the format allows, and a channel whose playlist entry
// shifts its guide by an hour.
TEST_F(GuidePlaylist, ProgrammesWithoutStopShowNowAndNextAndAShiftedChannelItsOwnTimes)
{
    const QByteArray root = server->root();
    server->on("/list.m3u",
               HttpReply::answer(200,
                                 "#EXTM3U url-tvg=\"" + root + "/guide.xml.gz\"\r\n"
                                 "#EXTINF:-1 tvg-id=\"One.TV\" group-title=\"News\",One Television\r\n"
                                 "http://127.0.0.1:9/one.m3u8\r\n"
                                 "#EXTINF:-1 tvg-shift=\"1\" group-title=\"Films\",Cin\xC3\xA9ma Deux\r\n"
                                 "http://127.0.0.1:9/two.m3u8\r\n"));
    const qint64 hour = 60 * kMinuteMs;
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n"
        "<channel id=\"one.tv\"><display-name>Channel One</display-name></channel>\n"
        "<channel id=\"deux\"><display-name>Zwei</display-name><display-name>cinema-deux</display-name></channel>\n"
        "<programme start=\"" + xmltvTime(startOfNow - 90 * kMinuteMs, 60) + "\" channel=\"one.tv\"><title>Earlier</title></programme>\n"
        "<programme start=\"" + xmltvTime(startOfNow, 60) + "\" channel=\"one.tv\"><title>News</title>"
        "<sub-title>Headlines</sub-title><desc>First line.\nSecond line.</desc></programme>\n"
        "<programme start=\"" + xmltvTime(nextStart, 60) + "\" channel=\"one.tv\"><title>The Late Film</title></programme>\n"
        "<programme start=\"" + xmltvTime(startOfNow - hour, -300) + "\" stop=\"" + xmltvTime(nextStart - hour, -300)
        + "\" channel=\"deux\"><title>Journal</title></programme>\n"
        "<programme start=\"" + xmltvTime(nextStart - hour, -300) + "\" stop=\"" + xmltvTime(nextStop - hour, -300)
        + "\" channel=\"deux\"><title>Documentaire</title></programme>\n</tv>\n";
    server->on("/guide.xml.gz", HttpReply::answer(200, gzipped(xml)));

    start();
    WAIT_ASSERT_TRUE_WITHIN(form->cntMaster == 2, 20000);
    const QString oneNow = line("Now", startOfNow, nextStart, QStringLiteral("News"));
    const QString oneNext = QStringLiteral("Next from ") + tokyoClock(nextStart) + QStringLiteral(" The Late Film");
    WAIT_EXPECT_EQ_WITHIN(form->lumoButtons_H1[0]->toolTip(), oneNow + u'\n' + oneNext, 20000);
    EXPECT_EQ(form->lumoButtons_H1[1]->toolTip(), deuxTip());

    emit form->lumoButtons_H1[0]->Click();
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->text(),
              QStringLiteral("1  One Television\n") + oneNow + QStringLiteral("\nHeadlines\nFirst line.\n") + oneNext);
    emit form->lumoButtons_H1[1]->Click();
    EXPECT_EQ(banner()->text(), QStringLiteral("2  Cin\u00e9ma Deux\n") + deuxTip());
}

// The header names a guide nested 15.7 million elements deep (46 KB compressed): the first
// start reads it as far as 32 levels, warns, and does not keep it; the second start, the
// server gone, finds nothing of it in the cache and comes up as usual. Both within a
// bounded peak of memory (the old reader took 2.7 GiB at each start).
TEST_F(GuidePlaylist, AGuideBombIsNotKeptAndTheNextStartComesUp)
{
    server->on("/guide.xml.gz",
               HttpReply::answer(200, hostileGuide(Hostile::Deep, 15'700'000, QDateTime::currentMSecsSinceEpoch())));
    const bool peakKnown = restartPeakResident();
    const qint64 residentBefore = procStatusKiB("VmRSS");
    vistrelo::test::WarningRecorder log;
    start();
    WAIT_ASSERT_TRUE_WITHIN(form->cntMaster == 3, 20000);
    WAIT_ASSERT_TRUE_WITHIN(server->requestsFor("/guide.xml.gz").size() == 1, 20000);
    WAIT_ASSERT_TRUE_WITHIN(!form->guidePresenter().guide().isBusy(), 20000);
    EXPECT_TRUE(log.hasLine(QStringLiteral("nested too deep"), QStringLiteral("dropped from the cache")))
        << qPrintable(log.joined());
    EXPECT_FALSE(guide::cacheEntryFor(cacheFolder(), QUrl(guideAddress())).hasGuide());
    EXPECT_EQ(form->lumoButtons_H1[0]->toolTip(), QString());
    ASSERT_TRUE(form->close());
    form.reset();

    server.reset();
    start();
    WAIT_ASSERT_TRUE_WITHIN(form->cntMaster == 3, 20000);
    WAIT_ASSERT_TRUE_WITHIN(!form->guidePresenter().guide().isBusy(), 20000);
    emit form->lumoButtons_H1[0]->Click();
    EXPECT_EQ(banner()->text(), QStringLiteral("1  One Television"));
    EXPECT_TRUE(QDir(cacheFolder()).entryList({QStringLiteral("*.guide")}, QDir::Files).isEmpty());
    if (peakKnown) {
        EXPECT_LE(procStatusKiB("VmHWM") - residentBefore, 512 * 1024);
    }
    for (const Message& m : messages.shown)
        ADD_FAILURE() << "message shown: " << qPrintable(m.text);
}

}  // namespace
}  // namespace vistrelo::test
