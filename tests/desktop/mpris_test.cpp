// The media-player object on a real private session bus, seen by a client of its own.
#include "bus_client.h"
#include "desktop/mpris_service.h"
#include "logos/logo_cache.h"
#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace vistrelo::test {
namespace {

namespace dt = vistrelo::desktop;

// The name the service is expected to own; a second copy on the same bus is expected to take a
// name that begins with this one followed by ".instance".
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vistrelo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A channel list of three, the way the main window answers.
class ListHost : public dt::MediaPlayerHost {
public:
    QStringList titles{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    // -1 means no row chosen yet, so nowPlaying leaves the title empty and reports channel -1.
    int chosen = -1;
    bool playing = false;
    QString logo;
    int raised = 0;
    int quits = 0;

    // Derives each answer from chosen: with chosen at -1, canGoNext is true (0 < 3) and
    // canGoPrevious false; with chosen at 2, canGoNext is false (3 < 3 fails) and canGoPrevious
    // true.
    dt::NowPlaying nowPlaying() const override
    {
        dt::NowPlaying now;
        now.playing = playing;
        now.channel = chosen;
        if (chosen >= 0)
            now.title = titles[chosen];
        // An empty logo string is handed on as no logo at all, so the metadata then carries no art
        // address.
        now.setLogo(logo.isEmpty() ? std::nullopt : std::optional<QString>(logo));
        now.canGoNext = chosen + 1 < titles.size();
        now.canGoPrevious = chosen > 0;
        return now;
    }
    void choose(int row)
    {
        chosen = row;
        playing = true;
    }
    // Neither moves is bounded, so the service's CanGoNext and CanGoPrevious are what keep a
    // client in range; from -1, next chooses row 0, which is why the first Next gives "One".
    void next() override { choose(chosen + 1); }
    void previous() override { choose(chosen - 1); }
    void stop() override { playing = false; }
    // Play resumes the row chosen last, and only falls back to row 0 when nothing was ever chosen.
    void play() override { choose(chosen >= 0 ? chosen : 0); }
    void raise() override { ++raised; }
    void quit() override { ++quits; }
};

// Each test gets its own private bus, with the service on a "program" connection and the questions
// asked from a separate "client" connection, as another process would.
class Mpris : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.running());
        ASSERT_TRUE(client.isConnected());
        // The service reads everything it publishes from host, so changes made to host directly
        // only reach the bus after refresh.
        service = std::make_unique<dt::MprisService>(host, bus.connection(QStringLiteral("program")),
                                                     QStringLiteral("vistrelo"));
        ASSERT_TRUE(service->registered());
    }

    QVariant property(const QString& interface, const QString& name) const
    {
        return readProperty(client, kService, kPath, interface, name);
    }
    QDBusMessage call(const QString& interface, const QString& method)
    {
        return callOnBus(client, kService, kPath, interface, method);
    }
    // Reads the title through the bus rather than from host; it is an empty string when the
    // metadata has no title.
    QString title() const { return property(kPlayer, QStringLiteral("Metadata")).toMap().value("xesam:title").toString(); }

    PrivateBus bus;
    QDBusConnection client = bus.connection(QStringLiteral("client"));
    ListHost host;
    std::unique_ptr<dt::MprisService> service;
};

TEST_F(Mpris, OwnsItsNameWithBothInterfacesAndTheirFixedProperties)
{
    EXPECT_EQ(service->serviceName(), kService);
    EXPECT_TRUE(client.interface()->isServiceRegistered(kService).value());
    EXPECT_EQ(property(kRoot, "Identity").toString(), "Vistrelo");
    EXPECT_EQ(property(kRoot, "DesktopEntry").toString(), "vistrelo");
    EXPECT_TRUE(property(kRoot, "CanQuit").toBool());
    EXPECT_TRUE(property(kRoot, "CanRaise").toBool());
    EXPECT_FALSE(property(kRoot, "HasTrackList").toBool());
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Stopped");
    EXPECT_FALSE(property(kPlayer, "CanPause").toBool());
    EXPECT_TRUE(property(kPlayer, "CanControl").toBool());
    // CanGoNext is already true before anything is chosen, because chosen + 1 is 0, which is below
    // the three titles.
    EXPECT_TRUE(property(kPlayer, "CanGoNext").toBool());
    EXPECT_FALSE(property(kPlayer, "CanGoPrevious").toBool());
    // Nothing chosen yet: the interface's "no track".
    const QVariantMap metadata = property(kPlayer, "Metadata").toMap();
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_FALSE(metadata.contains("xesam:title"));
}

TEST_F(Mpris, NextChangesTheMetadataAndTellsTheClient)
{
    // The recorder must exist before the call, or the signal that follows it is missed; the WAIT
    // checks are needed because the signal arrives after the method's reply.
    PropertiesChangedRecorder seen(client, kService, kPath);
    ASSERT_EQ(call(kPlayer, "Next").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.chosen, 0);
    EXPECT_EQ(title(), "One");
    WAIT_ASSERT_TRUE(seen.last("Metadata").isValid());
    EXPECT_EQ(seen.last("Metadata").toMap().value("xesam:title").toString(), "One");
    EXPECT_EQ(seen.last("PlaybackStatus").toString(), "Playing");
    EXPECT_EQ(seen.changes.back().interface, kPlayer);

    call(kPlayer, "Next");
    EXPECT_EQ(title(), "Two");
    const QVariantMap metadata = property(kPlayer, "Metadata").toMap();
    // The track id carries the row number, here 1 for "Two", under the program's own object path.
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(), "/io/github/vistrelo/Vistrelo/channel/1");
    EXPECT_TRUE(property(kPlayer, "CanGoPrevious").toBool());
    WAIT_EXPECT_EQ(seen.last("Metadata").toMap().value("xesam:title").toString(), QString("Two"));
    EXPECT_EQ(seen.last("CanGoPrevious"), QVariant(true));

    call(kPlayer, "Previous");
    EXPECT_EQ(title(), "One");
    WAIT_EXPECT_EQ(seen.last("Metadata").toMap().value("xesam:title").toString(), QString("One"));
}

TEST_F(Mpris, EveryChangeMadeInTheProgramIsAnnounced)
{
    PropertiesChangedRecorder seen(client, kService, kPath);
    // Changing the host alone says nothing on the bus; the refresh compares and announces what
    // differs.
    host.choose(2);
    service->refresh();
    WAIT_ASSERT_EQ(seen.last("CanGoNext"), QVariant(false));
    EXPECT_EQ(seen.last("Metadata").toMap().value("xesam:title").toString(), "Three");

    const size_t before = seen.changes.size();
    // A refresh with nothing changed must send no signal, which is why the count grows by exactly
    // one after the stop.
    service->refresh();  // nothing changed: nothing said
    host.stop();
    service->refresh();
    WAIT_ASSERT_EQ(seen.last("PlaybackStatus").toString(), QString("Stopped"));
    EXPECT_EQ(seen.changes.size(), before + 1);
    // Only properties whose values changed are sent; stopping leaves the metadata as it was.
    EXPECT_FALSE(seen.changes.back().changed.contains("Metadata"));
}

TEST_F(Mpris, PlayPauseStopsAndPlaysTheSameChannelAgain)
{
    host.choose(1);
    service->refresh();
    // PlayPause stops when playing and plays when stopped, and playing again keeps row 1 rather
    // than going back to row 0.
    call(kPlayer, "PlayPause");
    EXPECT_FALSE(host.playing);
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Stopped");
    call(kPlayer, "PlayPause");
    EXPECT_TRUE(host.playing);
    EXPECT_EQ(host.chosen, 1);
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Playing");
    call(kPlayer, "Stop");
    EXPECT_FALSE(host.playing);
    call(kPlayer, "Play");
    EXPECT_TRUE(host.playing);
    EXPECT_EQ(host.chosen, 1);
}

TEST_F(Mpris, RaiseAndQuitReachTheProgramQuitAfterItsAnswer)
{
    call(kRoot, "Raise");
    EXPECT_EQ(host.raised, 1);
    // The reply to Quit has to come back first, and the host's quit runs only afterwards, so the
    // count is waited for instead of checked at once.
    ASSERT_EQ(call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
    WAIT_EXPECT_EQ(host.quits, 1);
}

// A picture of the logo cache, as the logos write them; its path.
QString cachedLogo(const QString& name)
{
    // Creates the cache folder if needed and writes a few bytes into the named file; the path is
    // returned even if the file could not be opened.
    const QString folder = logos::LogoCache::defaultFolder();
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("\x89PNG\r\n\x1a\n");
    return path;
}

TEST_F(Mpris, TheLogoIsTheArtWhenTheCacheHasOne)
{
    host.logo = cachedLogo(QStringLiteral("one.png"));
    host.choose(0);
    service->refresh();
    // The art is the local path turned into a file URL.
    EXPECT_EQ(property(kPlayer, "Metadata").toMap().value("mpris:artUrl").toString(),
              QUrl::fromLocalFile(host.logo).toString());
    host.logo.clear();
    service->refresh();
    EXPECT_FALSE(property(kPlayer, "Metadata").toMap().contains("mpris:artUrl"));
}

TEST_F(Mpris, ASecondCopyTakesANameOfItsOwnAndTheFirstNameIsFreedOnExit)
{
    ListHost other;
    // Same desktop name on a connection of its own; the first service still owns the plain name.
    auto second = std::make_unique<dt::MprisService>(other, bus.connection(QStringLiteral("second")),
                                                     QStringLiteral("vistrelo"));
    ASSERT_TRUE(second->registered());
    EXPECT_TRUE(second->serviceName().startsWith(kService + ".instance"));
    // Destroying the first service frees its name; the bus reports the change asynchronously,
    // hence the wait.
    service.reset();
    WAIT_EXPECT_TRUE(!client.interface()->isServiceRegistered(kService).value());
}

TEST(MprisWithoutBus, DoesNothing)
{
    ListHost host;
    // The address leads to no socket, so the connection never opens; the service still follows the
    // host on refresh and keeps its state without any bus.
    dt::MprisService service(host, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                 QStringLiteral("nowhere")),
                             QStringLiteral("vistrelo"));
    EXPECT_FALSE(service.registered());
    host.choose(0);
    service.refresh();
    EXPECT_EQ(service.state().title, "One");
}

struct LogoCase {
    // Substituted with the cache folder wherever "@" appears.
    const char* given;  // null: the list gives none
    // The art address expected after filtering, with "@" substituted the same way; empty means the
    // logo is dropped.
    const char* kept;
};

class Logo : public ::testing::TestWithParam<LogoCase> {};

// "@" stands for the logo cache's folder.
TEST_P(Logo, OnlyFilesOfTheLogoCacheArePassedOn)
{
    cachedLogo(QStringLiteral("kept.png"));
    // The canonical form is used so the expected addresses match however the folder's path is
    // spelled; the symbolic link inside it points to a file outside the folder.
    const QString folder = QFileInfo(logos::LogoCache::defaultFolder()).canonicalFilePath();
    QFile::link(QStringLiteral("/etc/hostname"), folder + QStringLiteral("/link.png"));
    dt::NowPlaying now;
    const char* given = GetParam().given;
    now.setLogo(given ? std::optional(QString::fromUtf8(given).replace(u'@', folder)) : std::nullopt);
    EXPECT_EQ(now.logo.toString(), QString::fromUtf8(GetParam().kept).replace(u'@', folder));
}

// Only plain paths or file URLs that name an existing file of the cache folder, after the path is
// normalised, are kept; absent files, links out of the folder, other folders, other schemes and
// bare names all give an empty address.
INSTANTIATE_TEST_SUITE_P(Addresses, Logo,
                         ::testing::Values(LogoCase{"@/kept.png", "file://@/kept.png"},
                                           LogoCase{"file://@/kept.png", "file://@/kept.png"},
                                           LogoCase{"@/../logos/kept.png", "file://@/kept.png"},
                                           LogoCase{"@/absent.png", ""}, LogoCase{"@/link.png", ""},
                                           LogoCase{"http://127.0.0.1/a.png", ""},
                                           LogoCase{" https://127.0.0.1/b.png ", ""},
                                           LogoCase{"file:///usr/share/icons/x.png", ""},
                                           LogoCase{"file:///dev/zero", ""}, LogoCase{"file:///etc/shadow", ""},
                                           LogoCase{"FILE:///etc/shadow", ""}, LogoCase{"file://localhost/etc/shadow", ""},
                                           LogoCase{"", ""}, LogoCase{"logo.png", ""},
                                           LogoCase{"javascript:alert(1)", ""}, LogoCase{"http:///nohost.png", ""},
                                           LogoCase{"ftp://127.0.0.1/c.png", ""}, LogoCase{nullptr, ""}));

}  // namespace
}  // namespace vistrelo::test
