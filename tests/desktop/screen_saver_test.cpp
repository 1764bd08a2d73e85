// Screen-saver inhibition against a stand-in for the desktop's service on a private bus.
#include "bus_client.h"
#include "desktop/screen_saver.h"
#include "private_bus.h"

#include <gtest/gtest.h>
#include <memory>

namespace vistrelo::test {
namespace {

namespace dt = vistrelo::desktop;

class ScreenSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.running());
        ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    PrivateBus bus;
    TestScreenSaver saver;
    QDBusConnection desktop = bus.connection(QStringLiteral("desktop"));
    QDBusConnection program = bus.connection(QStringLiteral("program"));
};

TEST_F(ScreenSaver, TheDesktopsServiceIsChosenWhenTheBusHasIt)
{
    const auto inhibitor = dt::makeScreenSaverInhibitor(program);
    EXPECT_EQ(inhibitor->kind(), "org.freedesktop.ScreenSaver");
}

TEST_F(ScreenSaver, ACookieIsTakenAndGivenBack)
{
    dt::DBusScreenSaverInhibitor inhibitor(program);
    inhibitor.inhibit();
    inhibitor.inhibit();  // once is enough
    WAIT_ASSERT_EQ(saver.held.size(), size_t(1));
    EXPECT_EQ(saver.applications, QStringList{"Vistrelo"});
    WAIT_ASSERT_TRUE(inhibitor.cookie().has_value());
    const quint32 cookie = saver.held.front();
    EXPECT_EQ(*inhibitor.cookie(), cookie);

    inhibitor.release();
    WAIT_ASSERT_TRUE(saver.held.empty());
    EXPECT_EQ(saver.released, std::vector<quint32>{cookie});
    EXPECT_FALSE(inhibitor.cookie());

    inhibitor.inhibit();
    WAIT_EXPECT_EQ(saver.held.size(), size_t(1));
}

TEST_F(ScreenSaver, AReleaseBeforeTheCookieArrivesGivesItBackOnArrival)
{
    dt::DBusScreenSaverInhibitor inhibitor(program);
    inhibitor.inhibit();
    inhibitor.release();
    WAIT_ASSERT_EQ(saver.released.size(), size_t(1));
    EXPECT_TRUE(saver.held.empty());
    EXPECT_FALSE(inhibitor.cookie());
}

TEST_F(ScreenSaver, TheCookieIsGivenBackWhenTheProgramEnds)
{
    auto inhibitor = std::make_unique<dt::DBusScreenSaverInhibitor>(program);
    inhibitor->inhibit();
    WAIT_ASSERT_TRUE(inhibitor->cookie().has_value());
    // Its end waits (up to a second) for the answer, which the stand-in, running on this
    // thread, can only give afterwards; the release must arrive all the same.
    inhibitor.reset();
    WAIT_EXPECT_TRUE(saver.held.empty());
}

TEST_F(ScreenSaver, ACookieStillOnItsWayWhenTheProgramEndsIsGivenBackOnArrival)
{
    auto inhibitor = std::make_unique<dt::DBusScreenSaverInhibitor>(program);
    inhibitor->inhibit();
    inhibitor.reset();
    WAIT_ASSERT_EQ(saver.released.size(), size_t(1));
    EXPECT_TRUE(saver.held.empty());
}

// Names no X display while it lives: the X form would suspend the screen saver of whoever
// runs the tests.
class NoDisplay {
public:
    NoDisplay() : wasSet_(qEnvironmentVariableIsSet("DISPLAY")), previous_(qgetenv("DISPLAY"))
    {
        qunsetenv("DISPLAY");
    }
    ~NoDisplay()
    {
        if (wasSet_)
            qputenv("DISPLAY", previous_);
    }
    NoDisplay(const NoDisplay&) = delete;
    NoDisplay& operator=(const NoDisplay&) = delete;

private:
    bool wasSet_;
    QByteArray previous_;
};

TEST(ScreenSaverChoice, WithoutTheServiceTheDesktopsBusIsNotUsed)
{
    const NoDisplay noDisplay;
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    const QDBusConnection program = bus.connection(QStringLiteral("program"));
    const auto inhibitor = dt::makeScreenSaverInhibitor(program);
    EXPECT_EQ(inhibitor->kind(), "none");

    // The service comes up after the choice; the inhibitor chosen without it never calls it.
    TestScreenSaver saver;
    QDBusConnection desktop = bus.connection(QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    inhibitor->inhibit();
    inhibitor->release();
    inhibitor->inhibit();
    // A call of the program's own connection, answered after any it sent before.
    const QDBusMessage marker =
        callOnBus(program, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                  QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"), {quint32(0)});
    ASSERT_EQ(marker.type(), QDBusMessage::ReplyMessage) << marker.errorMessage().toStdString();
    EXPECT_TRUE(saver.applications.isEmpty());
    EXPECT_EQ(saver.released, std::vector<quint32>{0});
}

TEST(ScreenSaverChoice, WithoutABusOrDisplayNothingIsDone)
{
    const NoDisplay noDisplay;
    const auto inhibitor = dt::makeScreenSaverInhibitor(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
    EXPECT_EQ(inhibitor->kind(), "none");
    inhibitor->inhibit();
    inhibitor->release();
}

}  // namespace
}  // namespace vistrelo::test
