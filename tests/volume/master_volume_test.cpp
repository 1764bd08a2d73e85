#include "memory_mixer.h"
#include "volume/master_volume.h"
#include "volume/volume_control.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <future>
#include <thread>

namespace vistrelo::test {
namespace {

using namespace std::chrono_literals;
using volume::MasterVolume;

QList<int> answers(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toInt();
    return out;
}

class MasterVolumeTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryMixer> mixer = std::make_shared<MemoryMixer>(100, 50);
    // Short waits, and a click expiring before the mixer counts as stalled, so that once
    // the panel reports a stall every click made before it has expired too.
    volume::VolumeTiming timing{200ms, 100ms};
    std::unique_ptr<MasterVolume> panel = std::make_unique<MasterVolume>(mixer, timing);
    QSignalSpy spy{panel.get(), &MasterVolume::levelRead};

    void TearDown() override
    {
        mixer->release();
        panel.reset();
        // The mixer thread holds the other reference until it has finished.
        EXPECT_TRUE(QTest::qWaitFor([this] { return mixer.use_count() == 1; }, 5000));
    }
};

TEST_F(MasterVolumeTest, AnswersArriveInOrderOfTheRequests)
{
    panel->press(volume::Raise);
    panel->press(volume::Raise);
    panel->press(volume::Lower);
    panel->refresh();  // the clicks' answers serve it
    ASSERT_TRUE(QTest::qWaitFor([this] { return spy.count() == 3; }, 5000));
    EXPECT_EQ(answers(spy), QList<int>({55, 60, 55}));
    EXPECT_EQ(mixer->level(), 55u);

    mixer->setLevel(20);
    panel->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return spy.count() == 4; }, 5000));
    EXPECT_EQ(spy.last().at(0).toInt(), 20);
}

TEST_F(MasterVolumeTest, RefreshesWhileOneIsUnderwayAskNothingMore)
{
    mixer->stall();
    panel->refresh();
    panel->refresh();
    panel->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return mixer->holding(); }, 5000));
    mixer->release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return spy.count() == 1; }, 5000));
    EXPECT_EQ(mixer->finds(), 1);
}

TEST_F(MasterVolumeTest, StalledMixerShowsZeroAndLateClicksAreDropped)
{
    mixer->stall();
    panel->refresh();
    panel->press(volume::Raise);  // queued behind the stalled read
    ASSERT_TRUE(QTest::qWaitFor([this] { return mixer->holding(); }, 5000));
    EXPECT_EQ(spy.count(), 0);

    // Asked again once the mixer is overdue, the panel answers 0 at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            panel->refresh();
            return !spy.isEmpty();
        },
        5000));
    EXPECT_EQ(answers(spy), QList<int>({0}));
    panel->press(volume::Raise);
    EXPECT_EQ(answers(spy), QList<int>({0, 0}));

    // When it answers again, the level shows and no stale click is applied.
    mixer->release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return spy.count() == 4; }, 5000));
    EXPECT_EQ(answers(spy), QList<int>({0, 0, 50, 50}));
    EXPECT_EQ(mixer->writes(), 0);
    EXPECT_EQ(mixer->level(), 50u);

    panel->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return spy.count() == 5; }, 5000));
    EXPECT_EQ(spy.last().at(0).toInt(), 50);
}

TEST_F(MasterVolumeTest, ClosingDoesNotWaitForAStalledMixer)
{
    mixer->stall();
    panel->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return mixer->holding(); }, 5000));
    // Should the closing wait for the mixer after all, this frees it instead of hanging.
    std::promise<void> closed;
    std::thread rescue([m = mixer, closed = closed.get_future()] {
        if (closed.wait_for(20s) == std::future_status::timeout)
            m->release();
    });

    QElapsedTimer clock;
    clock.start();
    panel.reset();
    EXPECT_LT(clock.elapsed(), 5000);
    closed.set_value();
    rescue.join();
    EXPECT_EQ(spy.count(), 0);
}

}  // namespace
}  // namespace vistrelo::test
