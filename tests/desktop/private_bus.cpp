/*
 * Runs a dbus-daemon of its own for each instance, listening in a temporary folder, and reads the
 * address it prints on its standard output. Connections opened through it are remembered by name
 * so the destructor can close them all before stopping the daemon.
 */
#include "private_bus.h"

#include <QDeadlineTimer>

namespace vistrelo::test {

PrivateBus::PrivateBus()
{
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--address=unix:dir=") + folder_.path(),
                          QStringLiteral("--print-address=1")});
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    // If the daemon never starts, the address stays empty.
    if (!daemon_.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(10000);
    // Waits for a whole line, but gives up at the deadline or when the daemon exits.
    while (!daemon_.canReadLine() && !deadline.hasExpired() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Connections are closed before the daemon stops.
    for (const QString& name : names_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateBus::connection(const QString& name) const
{
    // Each name is recorded so the destructor disconnects it.
    names_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace vistrelo::test
