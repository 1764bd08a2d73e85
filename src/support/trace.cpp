/*
 * Prints each distinct event name once, with monotonic seconds and microseconds, only when
 * VISTRELO_TRACE is exactly "1".
 */
#include "support/trace.h"

#include <QByteArray>
#include <QSet>
#include <QtGlobal>
#include <cstdio>
#include <ctime>

namespace vistrelo {

void traceOnce(const char* event)
{
    // Read on the first call only; later changes to the environment are ignored.
    static const bool enabled = qEnvironmentVariable("VISTRELO_TRACE") == u"1";
    if (!enabled)
        return;
    // Grows by one entry per distinct event name.
    static QSet<QByteArray> seen;
    const QByteArray name(event);
    if (seen.contains(name))
        return;
    seen.insert(name);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "vistrelo-trace: %s %lld.%06ld\n", event, static_cast<long long>(now.tv_sec),
                 now.tv_nsec / 1000);
    std::fflush(stderr);
}

}  // namespace vistrelo
