#pragma once

#include "volume/mixer.h"

#include <QObject>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>

namespace vistrelo::volume {

// How patient the volume panel is with a slow mixer.
struct VolumeTiming {
    // A mixer that has not answered within this long counts as failed, and the panel
    // shows 0 until it answers again.
    std::chrono::milliseconds answerDeadline{500};
    // A click still waiting for a stalled mixer after this long is dropped rather than
    // changing the volume long after the user gave up on it.
    std::chrono::milliseconds clickExpiry{2000};
};

// Runs the volume panel's mixer work on a thread of its own: a stalled sound server can
// hold one ALSA call for half a minute, and the window must not wait for it. Answers
// arrive in order, as `levelRead`, on the thread that owns this object.
class MasterVolume : public QObject {
    Q_OBJECT

public:
    explicit MasterVolume(std::shared_ptr<Mixer> mixer, VolumeTiming timing = {}, QObject* parent = nullptr);
    // Waits briefly for the mixer thread; one stuck in a stalled mixer is left to finish
    // on its own.
    ~MasterVolume() override;

    // Reads the master volume; `levelRead` follows. While an earlier request is overdue,
    // reports 0 at once and asks nothing more of the stalled mixer.
    void refresh();
    // A click on volume button `index` (0 "-", 1 "+"), followed by a read of the result.
    void press(int index);

signals:
    void levelRead(int percent);

private:
    struct Worker;

    void post(int job);
    bool overdue() const;
    void answered(int percent);

    VolumeTiming timing_;
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
    // When each unanswered request was posted, oldest first.
    std::deque<std::chrono::steady_clock::time_point> waiting_;
};

}  // namespace vistrelo::volume
