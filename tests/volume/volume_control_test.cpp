/*
 * Checks the volume arithmetic and the control built on it. Percents read from a level round half
 * to even and are held to qint16. Percents written become levels held inside 0..lMaximum. The plus
 * and minus buttons step five percent from the percent as shown. The control tests run over an
 * in-memory mixer that counts lookups and writes, so they can prove when a level is written and
 * that each read looks the control up again; the last test runs the ALSA mixer against a device
 * name that does not exist.
 */
#include "memory_mixer.h"
#include "volume/alsa_mixer.h"
#include "volume/volume_control.h"

#include <gtest/gtest.h>
#include <limits>

namespace vistrelo::test {
namespace {

using volume::levelOfPercent;
using volume::Lower;
using volume::percentOfLevel;
using volume::Raise;
using volume::volumeButtonTarget;
using volume::volumeControl;

// Each row traces value * 100 / lMaximum: 103 of 200 is 51.5 and goes to the even 52, 20201 of
// 40000 is 50.5025 and goes to 51, and 5 of 7 is 71.43 and gives 71; a zero maximum gives 0, and a
// result past qint16 is held at 32767.
TEST(VolumeArithmetic, LevelsShowAsWholePercentTiesGoingToEven)
{
    struct Case {
        const char* name;
        quint32 value;
        quint32 lMaximum;
        qint16 percent;
    };
    const Case cases[] = {
        {"silent", 0, 65536, 0},
        {"full", 65536, 65536, 100},
        {"half", 32768, 65536, 50},
        {"50.5 goes down to the even 50", 101, 200, 50},
        {"51.5 goes up to the even 52", 103, 200, 52},
        {"0.5 goes down to 0", 1, 200, 0},
        {"just past a tie goes up", 20201, 40000, 51},
        {"small hardware range", 5, 7, 71},
        {"no range reads as 0", 10, 0, 0},
        {"over-amplified past the range", 78643, 65536, 120},
        {"far past the range is held to 16 bits", std::numeric_limits<quint32>::max(), 1, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percentOfLevel(c.value, c.lMaximum), c.percent);
    }
}

// The inverse, percent * lMaximum / 100 with ties to even, then held to 0..lMaximum: 5 percent of
// 65536 is 3276.8 and gives 3277, 50 percent of 3 is 1.5 and gives 2, and 100 percent of the
// widest range must come back whole without overflowing.
TEST(VolumeArithmetic, PercentsBecomeLevelsInsideTheRange)
{
    struct Case {
        const char* name;
        int percent;
        quint32 lMaximum;
        quint32 level;
    };
    const Case cases[] = {
        {"half", 50, 65536, 32768},
        {"five points rounds up", 5, 65536, 3277},
        {"fifty-five points rounds up", 55, 65536, 36045},
        {"a tie at 0.5 goes to 0", 50, 1, 0},
        {"a tie at 1.5 goes to 2", 50, 3, 2},
        {"full", 100, 65536, 65536},
        {"past full is held at the top", 105, 65536, 65536},
        {"below silence is held at 0", -5, 65536, 0},
        {"the widest range", 100, std::numeric_limits<quint32>::max(), std::numeric_limits<quint32>::max()},
        {"no range", 40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(levelOfPercent(c.percent, c.lMaximum), c.level);
    }
}

// A press of the minus or plus button on a control of 0..200, so that every half percent is
// a whole level: the target the button asks for from the percent shown, and the level the
// control holds afterwards. No target, no write.
TEST(VolumeArithmetic, ButtonsStepFiveWithinZeroToHundred)
{
    struct Case {
        const char* name;
        double start;  // percent
        int index;
        std::optional<qint16> target;
        double after;  // percent
    };
    // Levels are start * 2, so 4.5 percent is level 9 and shows as 4 after ties to even; a minus
    // below a shown 5 yields no target, and a minus from 120 asks for 115, which the write then
    // holds at level 200, that is 100 percent.
    const Case cases[] = {
        {"minus at 0 does nothing", 0, Lower, std::nullopt, 0},
        {"minus at 1 does nothing", 1, Lower, std::nullopt, 1},
        {"minus at 2.5, shown as 2, does nothing", 2.5, Lower, std::nullopt, 2.5},
        {"minus at 4 does nothing", 4, Lower, std::nullopt, 4},
        {"minus at 4.5, shown as 4, does nothing", 4.5, Lower, std::nullopt, 4.5},
        {"minus at 5 gives 0", 5, Lower, 0, 0},
        {"minus at 7 gives 2", 7, Lower, 2, 2},
        {"minus steps five", 50, Lower, 45, 45},
        {"minus past full steps from where it is, held at full", 120, Lower, 115, 100},
        {"plus at 0", 0, Raise, 5, 5},
        {"plus steps five", 50, Raise, 55, 55},
        {"plus from 50.5 steps from the shown 50", 50.5, Raise, 55, 55},
        {"plus at 92 reaches 97", 92, Raise, 97, 97},
        {"plus at 95 reaches 100", 95, Raise, 100, 100},
        {"plus at 97 is capped at 100", 97, Raise, 100, 100},
        {"plus at 100 asks for 100", 100, Raise, 100, 100},
        {"plus past full does not lower", 120, Raise, std::nullopt, 120},
        {"no such button", 50, 2, std::nullopt, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // start * 2 is exact for every row, since each start is a whole or half percent.
        MemoryMixer mixer{200, static_cast<quint32>(c.start * 2)};
        volumeControl control{mixer};
        // The target comes from the percent as read, then the press must leave the level at that
        // target after clamping, with exactly one write when there is a target and none otherwise.
        EXPECT_EQ(volumeButtonTarget(control.getMasterVolume(), c.index), c.target);
        control.pressVolumeButton(c.index);
        EXPECT_EQ(mixer.level() / 2.0, c.after);
        EXPECT_EQ(mixer.writes(), c.target ? 1 : 0);
    }
}

// levelOfRaw counts from rawMinimum: 255 over a bottom of 40 is 215, 0 over -100 is 100, anything
// below the bottom is 0, and long max less long min, far past 32 bits, is held at the quint32
// maximum.
TEST(VolumeArithmetic, RawAlsaValuesCountFromTheBottomOfTheRange)
{
    struct Case {
        const char* name;
        long raw;
        qint64 rawMinimum;
        quint32 level;
    };
    const Case cases[] = {
        {"range from 0", 40, 0, 40},
        {"range from a raised bottom", 255, 40, 215},
        {"the bottom itself", 40, 40, 0},
        {"below the bottom", 10, 40, 0},
        {"range through negative values", 0, -100, 100},
        {"far past 32 bits is held", std::numeric_limits<long>::max(), std::numeric_limits<long>::min(),
         std::numeric_limits<quint32>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(volume::levelOfRaw(c.raw, c.rawMinimum), c.level);
    }
}

// The volume module over an in-memory control of 0..200, so that every half percent
// is a whole level.
class VolumeControlTest : public ::testing::Test {
protected:
    // Starts silent; each test sets its own level through setPercent.
    MemoryMixer mixer{200, 0};
    volumeControl control{mixer};

    // The factor 2 maps percent to level on the 0..200 range, so 40 percent is level 80.
    void setPercent(double percent) { mixer.setLevel(static_cast<quint32>(percent * 2)); }
    double percent() const { return mixer.level() / 2.0; }
};

TEST_F(VolumeControlTest, NoControlReadsZeroAndWritesNothing)
{
    setPercent(40);
    // With the control absent the read gives 0 and marks volumeCtl as not found, and the press
    // that follows must write nothing.
    mixer.setPresent(false);
    EXPECT_EQ(control.getMasterVolume(), 0);
    EXPECT_FALSE(control.volumeCtl.found);
    control.pressVolumeButton(Raise);

    // The control coming back between a failed read and the write must not receive a
    // level computed without it.
    mixer.setPresent(true);
    control.setMasterVolume(5);
    EXPECT_EQ(mixer.writes(), 0);
    EXPECT_EQ(percent(), 40);
}

TEST_F(VolumeControlTest, UnreadableControlReadsZero)
{
    setPercent(40);
    mixer.setReadable(false);
    EXPECT_EQ(control.getMasterVolume(), 0);
    // readControlLevel on the control the read found also gives 0 when the mixer refuses the read.
    EXPECT_EQ(control.readControlLevel(control.volumeCtl), 0u);
}

TEST_F(VolumeControlTest, EveryReadLooksTheControlUpAfresh)
{
    setPercent(30);
    EXPECT_EQ(control.getMasterVolume(), 30);

    // Another default device, with another range.
    mixer.setMaximum(65536);
    mixer.setLevel(65536 / 4);
    // 16384 of 65536 reads as 25, and volumeCtl takes the new maximum from this lookup.
    EXPECT_EQ(control.getMasterVolume(), 25);
    EXPECT_EQ(control.volumeCtl.lMaximum, 65536u);
    control.pressVolumeButton(Raise);
    // Raise asks for 30 percent: 0.3 * 65536 = 19660.8, which rounds to 19661.
    EXPECT_EQ(mixer.level(), 19661u);
    // Three lookups: one for each of the two reads and one for the press.
    EXPECT_EQ(mixer.finds(), 3);
}

TEST(AlsaMixerTest, MissingDeviceFailsWithoutAControl)
{
    // Called before the mixer is built, so the failing open below already runs with errors
    // silenced.
    volume::AlsaMixer::silenceErrorsOnThisThread();
    volume::AlsaMixer mixer("vistrelo_no_such_device");
    volumeControl control(mixer);
    EXPECT_EQ(control.getMasterVolume(), 0);
    EXPECT_FALSE(control.volumeCtl.found);
    // Even a control built by hand with its first field true must fail both to read and to write
    // on the missing device.
    const volume::MixerControl made{true, 100, 0};
    EXPECT_FALSE(mixer.readLevel(made).has_value());
    EXPECT_FALSE(mixer.writeLevel(50, made));
}

}  // namespace
}  // namespace vistrelo::test
