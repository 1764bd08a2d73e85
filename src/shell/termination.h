#pragma once

class QWidget;

namespace vistrelo {

// Closes `window` the ordinary way when the session asks the program to end (SIGTERM,
// SIGINT, SIGHUP), so the catalogue is written back as on a close by the user. Message
// boxes open then are closed, and none is shown after.
void closeOnTerminationSignals(QWidget& window);

// Ends the process now, once the shutdown sequence has saved what there is to save. The
// teardown it skips holds nothing of the user's: taking the player down alone waits up to
// 0.2 s for its video thread, which waits for a frame the closing window never draws.
[[noreturn]] void endProgramNow(int exitCode);

}  // namespace vistrelo
