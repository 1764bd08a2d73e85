/*
 * Implements an in-memory mixer whose state sits behind one mutex shared by the test thread and
 * the mixer thread. Each of the three mixer calls first passes through waitWhileStalled, which
 * blocks on a condition variable while stalled and counts the blocked calls for holding(). Lookups
 * are counted after the stall, successful writes only, and reads and writes fail when the
 * control's maximum no longer matches.
 */
#include "memory_mixer.h"

namespace vistrelo::test {

void MemoryMixer::setLevel(quint32 level)
{
    const std::lock_guard lock(mutex_);
    level_ = level;
}

void MemoryMixer::setPercent(int percent)
{
    const std::lock_guard lock(mutex_);
    // Multiplying in 64 bits keeps maximum times percent from overflowing; the division truncates,
    // e.g. 65536 * 33 / 100 is 21626.
    level_ = static_cast<quint32>(quint64{maximum_} * static_cast<quint64>(percent) / 100);
}

void MemoryMixer::setMaximum(quint32 lMaximum)
{
    const std::lock_guard lock(mutex_);
    maximum_ = lMaximum;
}

void MemoryMixer::setPresent(bool present)
{
    const std::lock_guard lock(mutex_);
    present_ = present;
}

void MemoryMixer::setReadable(bool readable)
{
    const std::lock_guard lock(mutex_);
    readable_ = readable;
}

quint32 MemoryMixer::level() const
{
    const std::lock_guard lock(mutex_);
    return level_;
}

int MemoryMixer::finds() const
{
    const std::lock_guard lock(mutex_);
    return finds_;
}

int MemoryMixer::writes() const
{
    const std::lock_guard lock(mutex_);
    return writes_;
}

void MemoryMixer::stall()
{
    const std::lock_guard lock(mutex_);
    stalled_ = true;
}

void MemoryMixer::release()
{
    {
        const std::lock_guard lock(mutex_);
        stalled_ = false;
    }
    // Notifying after the lock is dropped lets woken calls take the mutex at once.
    released_.notify_all();
}

bool MemoryMixer::holding() const
{
    const std::lock_guard lock(mutex_);
    return holding_ > 0;
}

void MemoryMixer::waitWhileStalled(std::unique_lock<std::mutex>& lock)
{
    ++holding_;
    // The wait releases the mutex, so the test can call holding() and release() while a call is
    // held.
    released_.wait(lock, [this] { return !stalled_; });
    --holding_;
}

bool MemoryMixer::findControl(volume::MixerControl& ctl)
{
    std::unique_lock lock(mutex_);
    waitWhileStalled(lock);
    ++finds_;
    if (!present_)
        return false;
    ctl = {true, maximum_, 0};
    return true;
}

std::optional<quint32> MemoryMixer::readLevel(const volume::MixerControl& ctl)
{
    std::unique_lock lock(mutex_);
    waitWhileStalled(lock);
    // A maximum other than the one handed out by findControl means the control changed since the
    // lookup, as after setMaximum.
    if (!present_ || !readable_ || ctl.lMaximum != maximum_)
        return std::nullopt;
    return level_;
}

bool MemoryMixer::writeLevel(quint32 level, const volume::MixerControl& ctl)
{
    std::unique_lock lock(mutex_);
    waitWhileStalled(lock);
    // Levels above the maximum are refused, so writes_ counts only writes that changed level_.
    if (!present_ || ctl.lMaximum != maximum_ || level > maximum_)
        return false;
    level_ = level;
    ++writes_;
    return true;
}

}  // namespace vistrelo::test
