/*
 * Connects a later start of the program to the one already running: it either hands over the
 * playlist or waits for one.
 */
#include "shell/later_start.h"

#include "instance/program_instance.h"
#include "shell/form1.h"

#include <cstdio>

namespace vistrelo {
namespace {

// The program running may still be starting (its splash up) when the later start comes.
constexpr int kHandOverWaitMs = 15000;

}  // namespace

int handOverToRunningProgram(instance::ProgramInstance& instance, const CommandLine& commandLine)
{
    // The three outcomes give exit codes 0 (taken), 2 (refused) and 1 (no answer). NoAnswer breaks
    // out of the switch so that it reaches the shared message.
    switch (instance.handOver(commandLine.playlist, kHandOverWaitMs)) {
    case instance::Handover::Taken:
        return 0;
    case instance::Handover::Refused:
        std::fprintf(stderr, "vistrelo: the Vistrelo running refused the playlist\n");
        return 2;
    case instance::Handover::NoAnswer:
        break;
    }
    std::fprintf(stderr, "vistrelo: Vistrelo runs already but does not answer\n");
    return 1;
}

void openLaterStartsIn(instance::ProgramInstance& instance, Form1& form)
{
    // The connection is made before listen(), so any request emitted once listening already
    // reaches the form.
    QObject::connect(&instance, &instance::ProgramInstance::requested, &form, &Form1::openFromLaterStart);
    instance.listen();
}

}  // namespace vistrelo
