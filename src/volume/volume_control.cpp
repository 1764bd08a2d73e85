/*
 * Converts between mixer levels and whole percents with exact round-half-to-even division, and
 * steps the volume for the panel's buttons. getMasterVolume looks the control up afresh into
 * volumeCtl before reading it, and setMasterVolume writes to whatever that lookup stored, so
 * pressVolumeButton reads first and steps from the fresh level.
 */
#include "volume/volume_control.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vistrelo::volume {
namespace {

// numerator / denominator rounded to the nearest integer, a tie going to the even one.
// Exact integer arithmetic: a floating-point quotient would misplace some ties.
std::uint64_t divideRoundingToEven(std::uint64_t numerator, std::uint64_t denominator)
{
    const std::uint64_t quotient = numerator / denominator;
    const std::uint64_t twiceRemainder = 2 * (numerator % denominator);
    // Twice the remainder set against the divisor decides the rounding: 250/100 gives quotient 2
    // with a tie and stays 2, while 350/100 gives 3 with a tie and becomes 4.
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

}  // namespace

qint16 percentOfLevel(quint32 value, quint32 lMaximum)
{
    if (lMaximum == 0)
        return 0;
    // Widened to 64 bits first, because a quint32 level times 100 can overflow 32 bits.
    const std::uint64_t percent = divideRoundingToEven(std::uint64_t{value} * 100, lMaximum);
    return static_cast<qint16>(std::min<std::uint64_t>(percent, std::numeric_limits<qint16>::max()));
}

quint32 levelOfPercent(int percent, quint32 lMaximum)
{
    const auto held = static_cast<std::uint64_t>(std::clamp(percent, 0, 100));
    // Since held is at most 100, the product fits in 64 bits and the result never exceeds
    // lMaximum.
    return static_cast<quint32>(divideRoundingToEven(held * lMaximum, 100));
}

std::optional<qint16> volumeButtonTarget(qint16 current, int index)
{
    switch (index) {
    case Lower:
        // At 4 % or less "-" does nothing rather than go below 0: 7 gives 2, and 4 gives nothing.
        if (current > 4)
            return static_cast<qint16>(current - 5);
        return std::nullopt;
    case Raise:
        if (current <= 100)
            return static_cast<qint16>(std::min(current + 5, 100));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool volumeControl::findVolumeControl(MixerControl& ctl)
{
    if (mixer_.findControl(ctl) && ctl.found)
        return true;
    ctl = {};
    return false;
}

quint32 volumeControl::readControlLevel(const MixerControl& ctl)
{
    if (!ctl.found)
        return 0;
    return mixer_.readLevel(ctl).value_or(0);
}

bool volumeControl::writeControlLevel(quint32 value, const MixerControl& ctl)
{
    return ctl.found && mixer_.writeLevel(value, ctl);
}

qint16 volumeControl::getMasterVolume()
{
    const quint32 value = findVolumeControl(volumeCtl) ? readControlLevel(volumeCtl) : 0;
    return percentOfLevel(value, volumeCtl.lMaximum);
}

void volumeControl::setMasterVolume(qint16 percent)
{
    writeControlLevel(levelOfPercent(percent, volumeCtl.lMaximum), volumeCtl);
}

void volumeControl::pressVolumeButton(int index)
{
    if (const auto target = volumeButtonTarget(getMasterVolume(), index))
        setMasterVolume(*target);
}

}  // namespace vistrelo::volume
