/*
 * Saves and reads the last played channel's address and name in the settings store, and reads the
 * resume flag, off by default.
 */
#include "catalogue/last_channel.h"

#include "settings/settings.h"

namespace vistrelo::catalogue {

std::optional<ChannelIdentity> readLastChannel()
{
    const settings::Store store;
    ChannelIdentity channel{store.read(settings::kLastChannelAddress), store.read(settings::kLastChannelName)};
    // The address alone decides: a stored name without one yields no channel.
    if (channel.address.isEmpty())
        return std::nullopt;
    return channel;
}

void writeLastChannel(const ChannelIdentity& channel)
{
    settings::Store store;
    // Unchanged, the file is left alone: zapping through the list writes only what moves.
    if (store.read(settings::kLastChannelAddress) == channel.address
        && store.read(settings::kLastChannelName) == channel.name)
        return;
    store.write(settings::kLastChannelAddress, channel.address);
    store.write(settings::kLastChannelName, channel.name);
    // One sync after both keys are written.
    store.sync();
}

bool resumeLastChannel()
{
    return settings::read(settings::kResumeLastChannel, false);
}

}  // namespace vistrelo::catalogue
