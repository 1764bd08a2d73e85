#pragma once

namespace vistrelo::update {

// A channel source other than the list service is set: the active provider or the user's
// playlist. With one set, a channel database that is not there yet is
// expected: the list arrives through the update window, and the list service's fallback
// (the debug list and its message) is not for it.
bool otherSourceConfigured();

}  // namespace vistrelo::update
