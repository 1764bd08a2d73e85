#pragma once

#include "shell/command_line.h"

class Form1;

namespace vistrelo {

namespace instance {
class ProgramInstance;
}

// A later start, while the program runs on this display: hands the command line's
// playlist to it. The exit code for this process: 0 once the program running took it.
int handOverToRunningProgram(instance::ProgramInstance& instance, const CommandLine& commandLine);

// The first program: from now on a later start's playlist opens in `form`, and a later
// start brings it forward.
void openLaterStartsIn(instance::ProgramInstance& instance, Form1& form);

}  // namespace vistrelo
