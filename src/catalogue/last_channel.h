#pragma once

#include "catalogue/favourite_marks.h"

#include <optional>

namespace vistrelo::catalogue {

// The channel played last, kept in the user's settings ([Playback] LastChannelAddress,
// LastChannelName) from one run to the next.
std::optional<ChannelIdentity> readLastChannel();
void writeLastChannel(const ChannelIdentity& channel);

// [Playback] ResumeLastChannel: play the last channel as soon as the list is loaded.
// Off unless the user sets it (true/yes/on/1).
bool resumeLastChannel();

}  // namespace vistrelo::catalogue
