#pragma once

class QWidget;

namespace vistrelo {

// Closes `window` the ordinary way when the session asks the program to end (SIGTERM,
// SIGINT, SIGHUP), so the catalogue is written back as on a close by the user.
void closeOnTerminationSignals(QWidget& window);

}  // namespace vistrelo
