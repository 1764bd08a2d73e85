#pragma once

#include <QByteArray>
#include <QFile>

namespace vistrelo::test {

// A field of /proc/self/status ("VmHWM", "VmRSS"), in KiB; -1 when not there.
inline qint64 procStatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak resident size (VmHWM) over from the present one.
inline bool restartPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// How far the peak resident size rose above `residentKiB` since the last restart.
inline qint64 peakGrowthKiB(qint64 residentKiB)
{
    return procStatusKiB("VmHWM") - residentKiB;
}

}  // namespace vistrelo::test
