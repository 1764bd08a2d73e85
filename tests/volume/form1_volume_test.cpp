/*
 * Tests the main window's volume panel against a MemoryMixer whose range is 0..200, so a level
 * divided by two gives the percent. The fixture installs the mixer before each test; each helper
 * clears Label4, then clicks a button or calls refreshVol, and waits up to five seconds for the
 * label to fill. The tests cover the first read-out after Form_Load on Timer3's one-second tick,
 * five-point steps with their limits, rounding of half percents, a missing control, changes made
 * behind the window's back, and a stalled mixer.
 */
#include "memory_mixer.h"
#include "shell/form1_fixture.h"
#include "volume/volume_control.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace vistrelo::test {
namespace {

// The main window over an in-memory control of 0..200, where every half percent is a
// whole level.
class VolumePanel : public Form1Fixture {
protected:
    // Starts at level 0; each test sets its own level before reading.
    std::shared_ptr<MemoryMixer> mixer = std::make_shared<MemoryMixer>(200, 0);

    void SetUp() override { form->setVolumeMixer(mixer); }

    QString readOut() const { return form->Label4->text(); }
    double percent() const { return mixer->level() / 2.0; }

    // Clicks a volume button and waits for the read-out it leads to.
    QString click(int index)
    {
        // Clearing first makes the wait below see only the answer to this click, not text left
        // from before.
        form->Label4->clear();
        QMetaObject::invokeMethod(form->lumoButtons_H2[index], "Click");
        return waitForReadOut();
    }

    QString waitForReadOut()
    {
        // A readable marker instead of the stale or empty text makes a failed EXPECT_EQ show that
        // nothing came back.
        if (!QTest::qWaitFor([this] { return !readOut().isEmpty(); }, 5000))
            return QStringLiteral("<no answer>");
        return readOut();
    }

    QString refreshed()
    {
        form->Label4->clear();
        form->refreshVol();
        return waitForReadOut();
    }
};

TEST_F(VolumePanel, ReadOutAppearsAtTheFirstTickAfterStartUp)
{
    // Level 74 of 200 is 37 percent, the read-out expected below.
    mixer->setLevel(74);
    QElapsedTimer clock;
    clock.start();
    form->Form_Load();
    form->Timer7->stop();  // the update window plays no part here
    EXPECT_EQ(readOut(), "");
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !readOut().isEmpty(); }, 5000));
    // At least 900 ms shows the text came from Timer3's first tick, not from Form_Load itself.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(readOut(), "37");
}

TEST_F(VolumePanel, ButtonsStepTheMixerAndShowTheResult)
{
    struct Case {
        const char* name;
        double start;
        int button;
        const char* readOut;
        double end;
    };
    // A half percent is an odd level, e.g. 50.5 is level 101: it reads as 50, so plus gives 55;
    // 0.5 reads as 0, so minus leaves it.
    const Case cases[] = {
        {"minus steps five", 50, volume::Lower, "45", 45},
        {"plus steps five", 50, volume::Raise, "55", 55},
        {"minus at 5 gives 0", 5, volume::Lower, "0", 0},
        {"minus at 4 changes nothing", 4, volume::Lower, "4", 4},
        {"minus at 0 changes nothing", 0, volume::Lower, "0", 0},
        {"minus at 0.5 changes nothing", 0.5, volume::Lower, "0", 0.5},
        {"plus from 50.5 reads 50 and steps from there", 50.5, volume::Raise, "55", 55},
        {"plus at 96 stops at 100", 96, volume::Raise, "100", 100},
        {"plus at 100 stays", 100, volume::Raise, "100", 100},
        {"plus when over-amplified leaves it", 120, volume::Raise, "120", 120},
        {"minus when over-amplified comes down to 100", 120, volume::Lower, "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Converts the case's percent to a level, e.g. 96 becomes 192.
        mixer->setLevel(static_cast<quint32>(c.start * 2));
        EXPECT_EQ(click(c.button), c.readOut);
        EXPECT_EQ(percent(), c.end);
    }
}

TEST_F(VolumePanel, ReadOutRoundsTiesToEven)
{
    // Odd levels sit halfway: 101 is 50.5 and shows 50, 103 is 51.5 and shows 52, 3 is 1.5 and
    // shows 2.
    const std::pair<quint32, const char*> cases[] = {{101, "50"}, {103, "52"}, {1, "0"}, {3, "2"}, {109, "54"}};
    for (const auto& [level, shown] : cases) {
        SCOPED_TRACE(level);
        mixer->setLevel(level);
        EXPECT_EQ(refreshed(), shown);
    }
}

TEST_F(VolumePanel, NoMixerShowsZeroSaysNothingAndWritesNothing)
{
    mixer->setLevel(80);
    // With no control, every lookup fails, so reads and clicks have nothing to act on.
    mixer->setPresent(false);
    EXPECT_EQ(refreshed(), "0");
    EXPECT_EQ(click(volume::Raise), "0");
    EXPECT_EQ(click(volume::Lower), "0");
    // No write proves that clicks without a control never reach the mixer.
    EXPECT_EQ(mixer->writes(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());

    mixer->setPresent(true);
    // Level 80 showing as 40 proves the lookup is tried again once the control is back.
    EXPECT_EQ(refreshed(), "40");
}

TEST_F(VolumePanel, ChangesMadeElsewhereShowWithinASecond)
{
    mixer->setLevel(20);
    // Starting Timer3 directly, without Form_Load, runs only the periodic refresh.
    form->Timer3->start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return readOut() == "10"; }, 5000));
    mixer->setLevel(130);
    // Level 130 is 65 percent; the two-second limit allows for one missed tick.
    EXPECT_TRUE(QTest::qWaitFor([this] { return readOut() == "65"; }, 2000)) << readOut().toStdString();
}

TEST_F(VolumePanel, StalledMixerShowsZeroAndTheWindowCarriesOn)
{
    mixer->setLevel(60);
    EXPECT_EQ(refreshed(), "30");
    mixer->stall();
    form->Timer3->start();
    // The read-out drops to 0 once the stalled call is overdue, while the event loop keeps
    // running.
    ASSERT_TRUE(QTest::qWaitFor([this] { return readOut() == "0"; }, 5000));
    click(volume::Raise);
    mixer->release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return readOut() == "30"; }, 5000));
    // No write after release proves the click made during the stall was dropped.
    EXPECT_EQ(mixer->writes(), 0);
}

}  // namespace
}  // namespace vistrelo::test
