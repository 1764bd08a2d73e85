#pragma once

#include "support/wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace vistrelo::test {

// Calls on the bus from a connection of the test's own. The answer is waited for with
// events running, so a service in this same process can answer.
inline QDBusMessage callOnBus(const QDBusConnection& client, const QString& service, const QString& path,
                              const QString& interface, const QString& method, const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    QDBusPendingCall call = const_cast<QDBusConnection&>(client).asyncCall(message, 10000);
    waitUntil([&] { return call.isFinished(); }, 15000);
    return call.reply();
}

// A property's value as the bus gives it; a{sv} comes back as a QVariantMap.
inline QVariant readProperty(const QDBusConnection& client, const QString& service, const QString& path,
                             const QString& interface, const QString& name)
{
    const QDBusMessage reply = callOnBus(client, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value;
}

// Every PropertiesChanged a client sees from one object.
class PropertiesChangedRecorder : public QObject {
    Q_OBJECT

public:
    struct Change {
        QString interface;
        QVariantMap changed;
    };

    PropertiesChangedRecorder(const QDBusConnection& client, const QString& service, const QString& path)
    {
        QDBusConnection(client).connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("PropertiesChanged"), this,
                                        SLOT(record(QString, QVariantMap, QStringList)));
    }

    std::vector<Change> changes;

    // The last value seen for `name`, or an invalid QVariant.
    QVariant last(const QString& name) const
    {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            if (it->changed.contains(name))
                return it->changed.value(name);
        }
        return {};
    }

private slots:
    void record(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        QVariantMap plain;
        for (auto it = changed.begin(); it != changed.end(); ++it) {
            if (it.value().canConvert<QDBusArgument>())
                plain.insert(it.key(), qdbus_cast<QVariantMap>(it.value().value<QDBusArgument>()));
            else
                plain.insert(it.key(), it.value());
        }
        changes.push_back({interface, plain});
    }
};

// A stand-in for the desktop's screen saver service: hands out cookies and keeps the ones
// not yet given back.
class TestScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::vector<quint32> held;
    std::vector<quint32> released;
    QStringList applications;
    quint32 lastCookie = 0;

public slots:
    quint32 Inhibit(const QString& application, const QString&)
    {
        applications << application;
        held.push_back(++lastCookie + 100);
        return held.back();
    }
    void UnInhibit(quint32 cookie)
    {
        released.push_back(cookie);
        std::erase(held, cookie);
    }
};

}  // namespace vistrelo::test
