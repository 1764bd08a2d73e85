// The main window's media controls and screen-saver hold on a private session bus: real
// playback from the stream server on 127.0.0.1, on a real X server.
#include "bus_client.h"
#include "desktop/screen_saver.h"
#include "support/stream_server.h"
#include "private_bus.h"
#include "shell/desktop_link.h"
#include "shell/form1_fixture.h"

#include "playback/player.h"

#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QTimer>

namespace vistrelo::test {
namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vistrelo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class DesktopWindow : public Form1Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.running());
        ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        // The parts of the start-up these tests need, without the timer that opens the
        // update window (a slow start would let it fire and reload the list mid-test).
        form->connectDesktop(bus.connection(QStringLiteral("program")));
        form->Combo1->addItem(vistrelo::catalogue::kAllCountries);
        form->Combo1->setCurrentIndex(0);
        // No sound card needed.
        QFile profile(folder.file(QStringLiteral("player.conf")));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("ao=null\n");
        profile.close();
        form->ShockwaveFlash1->LoadMovie(0, profile.fileName());
    }

    QDBusMessage call(const QString& interface, const QString& method)
    {
        return callOnBus(client, kService, kPath, interface, method);
    }
    QVariantMap metadata() const
    {
        return readProperty(client, kService, kPath, kPlayer, QStringLiteral("Metadata")).toMap();
    }
    QString status() const
    {
        return readProperty(client, kService, kPath, kPlayer, QStringLiteral("PlaybackStatus")).toString();
    }

    PrivateBus bus;
    TestScreenSaver saver;
    QDBusConnection desktop = bus.connection(QStringLiteral("desktop"));
    QDBusConnection client = bus.connection(QStringLiteral("client"));
};

TEST_F(DesktopWindow, NextAndPreviousFollowTheListAsShown)
{
    writeCatalogue(numberedCatalogue(10) + "}Named; Norway`http://127.0.0.1:9/n``");
    loadAndList();
    PropertiesChangedRecorder seen(client, kService, kPath);

    ASSERT_EQ(call(kPlayer, "Next").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(metadata().value("xesam:title").toString(), "C0");
    EXPECT_EQ(form->VScroll1->Tag, "0");
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), 1);

    // A click, then Next: the channel after the clicked one, the list scrolled to show it.
    emit form->lumoButtons_H1[6]->Click();
    call(kPlayer, "Next");
    EXPECT_EQ(metadata().value("xesam:title").toString(), "C7");
    EXPECT_EQ(form->VScroll1->Tag, "7");
    EXPECT_EQ(form->VScroll1->value(), 4);
    EXPECT_EQ(labelColour(3), kLightGreen);
    WAIT_EXPECT_EQ(seen.last("Metadata").toMap().value("xesam:title").toString(), QString("C7"));

    call(kPlayer, "Previous");
    EXPECT_EQ(metadata().value("xesam:title").toString(), "C6");

    // The last channel: its name without the country, and no Next.
    emit form->lumoButtons_H1[6]->Click();  // rows 4..10 shown: row 10
    EXPECT_EQ(metadata().value("xesam:title").toString(), "Named");
    WAIT_EXPECT_EQ(seen.last("CanGoNext"), QVariant(false));
    call(kPlayer, "Next");
    EXPECT_EQ(form->VScroll1->Tag, "10");
}

TEST_F(DesktopWindow, QuitEndsTheProgramTheOrdinaryWaySavingTheList)
{
    // Without the line end the save puts there: its arrival shows the list was written back.
    const QByteArray catalogue = numberedCatalogue(3);
    {
        QFile file(folder.file(QStringLiteral("uninit.dll")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(catalogue);
    }
    loadAndList();
    ASSERT_EQ(form->cntMaster, 3);

    ASSERT_EQ(call(QStringLiteral("org.mpris.MediaPlayer2"), "Quit").type(), QDBusMessage::ReplyMessage);
    WAIT_ASSERT_EQ(catalogueBytes(), catalogue + "\r\n");
    EXPECT_EQ(form->desktopLink(), nullptr);
    WAIT_EXPECT_TRUE(!client.interface()->isServiceRegistered(kService).value());
}

TEST_F(DesktopWindow, TheScreenSaverIsHeldOffWhileAChannelPlaysWithAPicture)
{
    StreamServer server(1);
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(makeClip(server.root() + "/clip.ts", "160x120", 60));
    writeCatalogue("Clip`" + server.fileAddress("clip.ts").toUtf8() + "``}Silent`http://127.0.0.1:9/x``");
    loadAndList();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(form->desktopLink()->screenSaver().kind(), "org.freedesktop.ScreenSaver");
    EXPECT_TRUE(saver.held.empty());

    emit form->lumoButtons_H1[0]->Click();
    WAIT_ASSERT_TRUE_WITHIN(form->ShockwaveFlash1->isPlaying() && !form->ShockwaveFlash1->pictureSize().isEmpty(),
                            30000);
    WAIT_ASSERT_EQ(saver.held.size(), size_t(1));
    EXPECT_EQ(status(), "Playing");

    call(kPlayer, "Stop");
    WAIT_ASSERT_TRUE_WITHIN(saver.held.empty(), 10000);
    EXPECT_EQ(saver.released.size(), size_t(1));
    WAIT_EXPECT_EQ(status(), QString("Stopped"));

    // Played again, then the program ends: given back at the close.
    call(kPlayer, "Play");
    WAIT_ASSERT_TRUE_WITHIN(saver.held.size() == 1, 30000);
    form->close();
    WAIT_EXPECT_TRUE(saver.held.empty());
}

// On an X server without the desktop's service, the X server's own screen saver is held off.
TEST(X11ScreenSaver, IsTheChoiceOnXWithoutTheService)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    auto inhibitor = vistrelo::desktop::makeScreenSaverInhibitor(bus.connection(QStringLiteral("x11-only")));
    ASSERT_EQ(inhibitor->kind(), "X11");
    inhibitor->inhibit();
    inhibitor->inhibit();
    inhibitor->release();
    inhibitor->inhibit();
    inhibitor.reset();  // released with its display connection
}

}  // namespace
}  // namespace vistrelo::test
