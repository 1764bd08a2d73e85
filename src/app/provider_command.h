#pragma once

#include <optional>

namespace vistrelo {

// `vistrelo --add-provider SERVER USER`: saves a TV provider as the channel source, its
// password read from standard input (asked without echo on a terminal) and kept in the
// desktop's secret store. `vistrelo --remove-provider` forgets it, password included.
// The exit code for such a command line, answered without a window; nothing for any other.
// Call before the application object exists.
std::optional<int> answerProviderCommand(int argc, char* argv[]);

}  // namespace vistrelo
