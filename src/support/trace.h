#pragma once

namespace vistrelo {

// With VISTRELO_TRACE=1 in the environment, prints "vistrelo-trace: <event> <seconds>" to
// stderr the first time `event` happens, the seconds read from CLOCK_MONOTONIC, so a
// benchmark that starts the program can tell how long its start-up steps took. Silent
// otherwise. UI thread only.
void traceOnce(const char* event);

}  // namespace vistrelo
