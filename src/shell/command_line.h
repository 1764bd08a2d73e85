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

// What the command line asks for.
struct CommandLine {
    // The playlist it names, as its setting holds it (resolved against the folder the
    // program was started in); empty for none.
    QString playlist;
};

// Reads the command line of the running application; nothing, with a message on standard
// error, for a command line it cannot follow.
std::optional<CommandLine> readCommandLine();

// Remembers what the command line names: its playlist in the settings.
void applyCommandLine(const CommandLine& commandLine);

}  // namespace vistrelo
