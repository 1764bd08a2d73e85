#pragma once

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace vistrelo::desktop {

// Keeps the screen from blanking while it is wanted. inhibit() and release() may be called
// any number of times; only changes reach the desktop. Destroying one releases it.
class ScreenSaverInhibitor {
public:
    virtual ~ScreenSaverInhibitor() = default;
    virtual void inhibit() = 0;
    virtual void release() = 0;
    // What it talks to, for messages: "org.freedesktop.ScreenSaver", "X11" or "none".
    virtual QString kind() const = 0;
};

// Where there is nothing to talk to.
class NoScreenSaverInhibitor final : public ScreenSaverInhibitor {
public:
    void inhibit() override {}
    void release() override {}
    QString kind() const override { return QStringLiteral("none"); }
};

// The desktop's screen saver service (org.freedesktop.ScreenSaver) on the session bus: an
// Inhibit call gives a cookie, UnInhibit with it ends the inhibition. Calls never wait on
// the service: a release asked for while the cookie is still on its way is sent when it
// arrives.
class DBusScreenSaverInhibitor final : public QObject, public ScreenSaverInhibitor {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

    explicit DBusScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
    ~DBusScreenSaverInhibitor() override;

    void inhibit() override;
    void release() override;
    QString kind() const override { return QString::fromLatin1(kService); }

    // The cookie held now, if any.
    std::optional<quint32> cookie() const { return cookie_; }

private:
    void onInhibited(std::optional<quint32> cookie);
    void unInhibit(quint32 cookie, bool waitForIt);
    static void unInhibit(QDBusConnection bus, quint32 cookie, bool waitForIt);

    QDBusConnection bus_;
    bool wanted_ = false;
    bool pending_ = false;
    bool failed_ = false;
    std::optional<quint32> cookie_;
    QPointer<QDBusPendingCallWatcher> inhibiting_;
};

// Builds the X11 form (XScreenSaverSuspend on a display connection of its own, which ends
// the suspension with it), or returns null where there is no X display with the extension.
std::unique_ptr<ScreenSaverInhibitor> makeX11ScreenSaverInhibitor();

// The desktop's service when the session bus has one, else X11, else nothing.
std::unique_ptr<ScreenSaverInhibitor> makeScreenSaverInhibitor(const QDBusConnection& bus);

}  // namespace vistrelo::desktop
