/*
 * Runs volume reads and button presses on a thread of their own, so the event loop does not wait
 * on the mixer. Each request is queued with its time both in the worker and in waiting_. The
 * worker answers requests in order through a queued call to answered, which drops the oldest entry
 * and emits levelRead. Once the oldest request waits past answerDeadline, refresh and press emit 0
 * instead of queuing more.
 */
#include "volume/master_volume.h"

#include "volume/alsa_mixer.h"
#include "volume/volume_control.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace vistrelo::volume {
namespace {

using Clock = std::chrono::steady_clock;

// A job of -1 only reads the level; any other job is the index passed to pressVolumeButton.
constexpr int kReadOnly = -1;
// How long the destructor waits for the mixer thread to finish its current call.
constexpr std::chrono::milliseconds kStopWait{250};

}  // namespace

// State shared with the mixer thread; it outlives the owner when the thread is stuck.
struct MasterVolume::Worker {
    struct Request {
        int job = kReadOnly;
        Clock::time_point postedAt;
    };

    Worker(std::shared_ptr<Mixer> m, std::chrono::milliseconds expiry, MasterVolume* o)
        : mixer(std::move(m)), control(*mixer), clickExpiry(expiry), owner(o)
    {
    }

    void run()
    {
        AlsaMixer::silenceErrorsOnThisThread();
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                // Requests still queued at stop are dropped.
                if (stopping)
                    break;
                request = queue.front();
                queue.pop_front();
            }
            // A press older than clickExpiry is skipped, but the level is still read and answered,
            // so waiting_ keeps one entry per unanswered request.
            if (request.job != kReadOnly && Clock::now() - request.postedAt <= clickExpiry) {
                mixer->lookUpAtTheSourceNext();
                control.pressVolumeButton(request.job);
            }
            const int percent = control.getMasterVolume();

            // Held while posting, so the destructor cannot clear owner between the check and the
            // call.
            const std::lock_guard lock(mutex);
            if (owner) {
                QMetaObject::invokeMethod(
                    owner, [receiver = owner, percent] { receiver->answered(percent); }, Qt::QueuedConnection);
            }
        }
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        wake.notify_all();
    }

    std::shared_ptr<Mixer> mixer;
    volumeControl control;
    const std::chrono::milliseconds clickExpiry;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> queue;
    // Null once the owner is gone; answers are posted to it under `mutex`.
    MasterVolume* owner;
    bool stopping = false;
    bool finished = false;
};

MasterVolume::MasterVolume(std::shared_ptr<Mixer> mixer, VolumeTiming timing, QObject* parent)
    : QObject(parent), timing_(timing), worker_(std::make_shared<Worker>(std::move(mixer), timing.clickExpiry, this))
{
    thread_ = std::thread([worker = worker_] { worker->run(); });
}

MasterVolume::~MasterVolume()
{
    std::unique_lock lock(worker_->mutex);
    worker_->owner = nullptr;
    worker_->stopping = true;
    worker_->queue.clear();
    worker_->wake.notify_all();
    // When a mixer call is stuck past 250 ms, the thread is detached. The lambda's copy of worker_
    // keeps the shared state alive until the thread ends.
    const bool finished = worker_->wake.wait_for(lock, kStopWait, [this] { return worker_->finished; });
    lock.unlock();
    if (finished)
        thread_.join();
    else
        thread_.detach();
}

void MasterVolume::refresh()
{
    // Only one read is queued at a time; while one waits, an overdue one makes 0 the reported
    // level.
    if (waiting_.empty())
        post(kReadOnly);
    else if (overdue())
        emit levelRead(0);
}

void MasterVolume::press(int index)
{
    if (overdue()) {
        emit levelRead(0);
        return;
    }
    post(index);
}

void MasterVolume::post(int job)
{
    const auto now = Clock::now();
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->queue.push_back({job, now});
    }
    worker_->wake.notify_all();
    // Kept in the same order as the queue, so each answer pops the request it answers.
    waiting_.push_back(now);
}

bool MasterVolume::overdue() const
{
    return !waiting_.empty() && Clock::now() - waiting_.front() > timing_.answerDeadline;
}

void MasterVolume::answered(int percent)
{
    if (!waiting_.empty())
        waiting_.pop_front();
    emit levelRead(percent);
}

}  // namespace vistrelo::volume
