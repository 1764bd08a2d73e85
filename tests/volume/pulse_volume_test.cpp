// The volume panel against a real PulseAudio server through the ALSA pulse plugin.
#include "support/pulse_server.h"
#include "shell/form1_fixture.h"
#include "volume/alsa_mixer.h"
#include "support/wait.h"
#include "volume/volume_control.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>

namespace vistrelo::test {
namespace {

class PulseVolume : public Form1Fixture {
protected:
    static void SetUpTestSuite()
    {
        // One directory for the whole suite; ALSA is routed to the PulseAudio servers started in
        // it once, before any test.
        suiteDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vistrelo-pulse-XXXXXX"));
        routeAlsaToPulseIn(suiteDir->path());
    }
    static void TearDownTestSuite()
    {
        delete suiteDir;
        suiteDir = nullptr;
    }

    void SetUp() override
    {
        // Each test gets its own server in the shared directory, so no sink volume carries over.
        server = std::make_unique<PulseServer>(suiteDir->path());
        // An empty error means the server started; without one the test stops here.
        ASSERT_EQ(server->error(), QString());
    }

    void TearDown() override
    {
        form.reset();  // its mixer thread first, then the server
        server.reset();
    }

    QString readOut() const { return form->Label4->text(); }

    QString waitForReadOut()
    {
        // Ten seconds, twice the in-memory wait, since a real server answers through ALSA and the
        // pulse plugin.
        if (!QTest::qWaitFor([this] { return !readOut().isEmpty(); }, 10000))
            return QStringLiteral("<no answer>");
        return readOut();
    }

    QString click(int index)
    {
        form->Label4->clear();
        QMetaObject::invokeMethod(form->lumoButtons_H2[index], "Click");
        return waitForReadOut();
    }

    QString refreshed()
    {
        form->Label4->clear();
        form->refreshVol();
        return waitForReadOut();
    }

    static inline QTemporaryDir* suiteDir = nullptr;
    std::unique_ptr<PulseServer> server;
};

TEST_F(PulseVolume, AlsaMasterIsTheSinkVolume)
{
    ASSERT_TRUE(setSinkVolume({"37%"}));
    volume::AlsaMixer mixer;
    volume::volumeControl control(mixer);
    EXPECT_EQ(control.getMasterVolume(), 37);
    EXPECT_TRUE(control.volumeCtl.found);
    // The test expects the ALSA master to span 0..65536, so a percent of the sink maps onto that
    // range.
    EXPECT_EQ(control.volumeCtl.lMaximum, 65536u);
    EXPECT_EQ(control.volumeCtl.rawMinimum, 0);

    control.setMasterVolume(62);
    // Setting one value writes it to both channels of the sink.
    EXPECT_EQ(sinkVolumes(), QList<int>({62, 62}));

    // Naming an element the device lacks must make the lookup fail.
    volume::AlsaMixer elsewhere("default", "No Such Element");
    volume::MixerControl ctl;
    EXPECT_FALSE(elsewhere.findControl(ctl));
}

TEST_F(PulseVolume, ButtonsMoveTheSinkByFivePoints)
{
    struct Case {
        const char* name;
        QStringList start;
        int button;
        const char* readOut;
        QList<int> end;
    };
    // A start of one value sets every channel; with two, the louder one is read, e.g. 30 and 40
    // read as 40, so plus sets both to 45.
    const Case cases[] = {
        {"plus from 50", {"50%"}, volume::Raise, "55", {55, 55}},
        {"minus from 50", {"50%"}, volume::Lower, "45", {45, 45}},
        {"minus at 5 gives 0", {"5%"}, volume::Lower, "0", {0, 0}},
        {"minus at 3 changes nothing", {"3%"}, volume::Lower, "3", {3, 3}},
        {"plus at 98 stops at 100", {"98%"}, volume::Raise, "100", {100, 100}},
        {"plus when over-amplified leaves it", {"120%"}, volume::Raise, "120", {120, 120}},
        {"minus when over-amplified comes down to 100", {"120%"}, volume::Lower, "100", {100, 100}},
        {"channels apart step from the louder, and end alike", {"30%", "40%"}, volume::Raise, "45", {45, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setSinkVolume reports whether the change was made; without it the case would test a
        // stale sink.
        ASSERT_TRUE(setSinkVolume(c.start));
        EXPECT_EQ(click(c.button), c.readOut);
        EXPECT_EQ(sinkVolumes(), c.end);
    }

    // Two clicks in a row step twice.
    ASSERT_TRUE(setSinkVolume({"50%"}));
    form->Label4->clear();
    QMetaObject::invokeMethod(form->lumoButtons_H2[volume::Lower], "Click");
    // Both clicks are queued before any answer, so each must step from the result of the one
    // before: 50, 45, 40.
    QMetaObject::invokeMethod(form->lumoButtons_H2[volume::Lower], "Click");
    EXPECT_TRUE(QTest::qWaitFor([this] { return readOut() == "40"; }, 10000)) << readOut().toStdString();
    EXPECT_EQ(sinkVolumes(), QList<int>({40, 40}));
}

TEST_F(PulseVolume, ChangeMadeWithPactlShowsWithinASecond)
{
    ASSERT_TRUE(setSinkVolume({"40%"}));
    form->Form_Load();
    form->Timer7->stop();  // the update window plays no part here
    ASSERT_TRUE(QTest::qWaitFor([this] { return readOut() == "40"; }, 10000)) << readOut().toStdString();

    // Within a second of the system's clock, whatever the machine's load: the refresh runs
    // once a second, and the first refresh after the change shows it.
    EXPECT_EQ(form->Timer3->interval(), 1000);
    EXPECT_TRUE(form->Timer3->isActive());
    int ticks = 0;
    // Counting Timer3's ticks after the change checks that the first refresh shows it, however
    // long a tick takes.
    QObject::connect(form->Timer3, &QTimer::timeout, form.get(), [&ticks] { ++ticks; });
    ASSERT_TRUE(setSinkVolume({"23%"}));
    const int ticksBefore = ticks;
    QElapsedTimer clock;
    clock.start();
    // The deadline is only there to end a broken run.
    EXPECT_TRUE(waitUntil([this] { return readOut() == "23"; }, 10000)) << readOut().toStdString();
    // At most one tick may pass between the change and the read-out showing it.
    EXPECT_LE(ticks - ticksBefore, 1) << "refreshes of the timer before the change showed";
    // The time taken is recorded in the test's output instead of being checked against a limit.
    RecordProperty("followed_ms", static_cast<int>(clock.elapsed()));
}

TEST_F(PulseVolume, StalledServerShowsZeroWithoutFreezingTheWindow)
{
    ASSERT_TRUE(setSinkVolume({"40%"}));
    EXPECT_EQ(refreshed(), "40");

    // A frozen server holds an ALSA call for half a minute; the window carries on and
    // shows 0 within a couple of ticks.
    server->pause();
    form->Timer3->start();
    EXPECT_TRUE(QTest::qWaitFor([this] { return readOut() == "0"; }, 5000)) << readOut().toStdString();
    click(volume::Raise);  // dropped: the mixer is not answering

    server->resume();
    EXPECT_TRUE(QTest::qWaitFor([this] { return readOut() == "40"; }, 10000)) << readOut().toStdString();
    // Both channels still at 40 prove the click made while the server was paused was never
    // applied.
    EXPECT_EQ(sinkVolumes(), QList<int>({40, 40}));
}

TEST_F(PulseVolume, ARestartedServerIsFollowed)
{
    ASSERT_TRUE(setSinkVolume({"40%"}));
    form->Form_Load();
    form->Timer7->stop();
    ASSERT_TRUE(QTest::qWaitFor([this] { return readOut() == "40"; }, 10000)) << readOut().toStdString();

    // The mixer device kept open between refreshes belongs to the old server.
    server->stop();
    // A new server in the same directory takes the old one's place for the ALSA pulse plugin.
    server = std::make_unique<PulseServer>(suiteDir->path());
    ASSERT_EQ(server->error(), QString());
    ASSERT_TRUE(setSinkVolume({"23%"}));
    // The deadline allows one one-second tick for each lookup the constant permits on a
    // connection, plus three more.
    EXPECT_TRUE(QTest::qWaitFor([this] { return readOut() == "23"; },
                                (volume::AlsaMixer::kLookupsPerConnection + 3) * 1000))
        << readOut().toStdString();
    // 23 plus five is 28, proving writes reach the new server too.
    EXPECT_EQ(click(volume::Raise), "28");
    EXPECT_EQ(sinkVolumes(), QList<int>({28, 28}));
}

TEST_F(PulseVolume, NoServerShowsZeroAndSaysNothing)
{
    // With no server the read-out shows 0, and neither refresh nor click shows a message.
    server->stop();
    EXPECT_EQ(refreshed(), "0");
    EXPECT_EQ(click(volume::Raise), "0");
    EXPECT_TRUE(messages.shown.isEmpty());
}

}  // namespace
}  // namespace vistrelo::test
