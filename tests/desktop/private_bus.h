#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vistrelo::test {

// A session bus of the test's own: `dbus-daemon --session` listening in a temporary folder,
// stopped when this goes out of scope. Each connection() is a separate client of it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    bool running() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // A new connection to the bus under the (process-wide) name `name`.
    QDBusConnection connection(const QString& name) const;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    mutable QStringList names_;
};

}  // namespace vistrelo::test
