#pragma once

#include <QString>
#include <optional>

namespace vistrelo {

// `vistrelo [PLAYLIST]`, `--help`, `--version`.
//
// The exit code for a command line that only asks for help or the version, answered on
// standard output without opening a window (so that it works without a display); nothing
// for any other command line. Call before the application object exists.
std::optional<int> answerInformationRequest(int argc, char* argv[]);

// Reads the command line of the running application. A playlist given there is remembered
// in the settings, resolved against the folder the program was started in. False, with a
// message on standard error, for a command line it cannot follow.
bool applyCommandLine();

}  // namespace vistrelo
