/*
 * Picks and drives a way to keep the screen from blanking: the desktop's D-Bus screen saver
 * service, an X11 screen saver suspension, or nothing. The D-Bus form sends Inhibit without
 * waiting and keeps the returned cookie only while it is still wanted. A cookie that arrives after
 * release(), or after the object is gone, is sent straight back with UnInhibit. wanted_, pending_,
 * failed_ and cookie_ together decide whether a call goes out at all. makeScreenSaverInhibitor
 * tries the D-Bus service first, then X11, and falls back to the form that does nothing.
 */
#include "desktop/screen_saver.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#ifdef VISTRELO_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace vistrelo::desktop {
namespace {

// The D-Bus interface name; every call also uses kService and kPath.
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// Builds a call to `method` on the service; callers append the arguments.
QDBusMessage screenSaverCall(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DBusScreenSaverInhibitor::kService),
                                          QString::fromLatin1(DBusScreenSaverInhibitor::kPath), kInterface,
                                          QString::fromLatin1(method));
}

}  // namespace

// Keeps its own copy of the connection; nothing is sent until inhibit().
DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus)
{
}

DBusScreenSaverInhibitor::~DBusScreenSaverInhibitor()
{
    // The program may be about to end: wait (briefly) until the service has the release.
    if (cookie_)
        unInhibit(*cookie_, true);
    if (pending_ && inhibiting_) {
        // The cookie is still on its way: whoever outlives this gives it back on arrival.
        QDBusPendingCallWatcher* watcher = inhibiting_;
        // Reparented to the application so the watcher outlives this object; the connection made
        // in inhibit() has this object as its context, so it ends here and this one takes over.
        watcher->setParent(QCoreApplication::instance());
        // The bus is captured by value because this object is gone by the time the reply arrives;
        // the cookie goes back without waiting.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [bus = bus_](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             const QDBusPendingReply<quint32> reply = *w;
                             if (!reply.isError())
                                 unInhibit(bus, reply.value(), false);
                         });
    }
}

void DBusScreenSaverInhibitor::inhibit()
{
    // Set before the early return, so that a reply still in flight knows it is wanted again.
    wanted_ = true;
    // Nothing more is sent while a cookie is held, while a call is in flight, or after one has
    // failed.
    if (cookie_ || pending_ || failed_)
        return;
    QDBusMessage call = screenSaverCall("Inhibit");
    call << QStringLiteral("Vistrelo") << QStringLiteral("Playing a channel");
    pending_ = true;
    // The watcher is owned by this object; inhibiting_ is a QPointer, so it reads null once the
    // watcher has been deleted.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    inhibiting_ = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Deleted only after this slot returns, so the reply can still be read below.
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            qWarning("Screen saver: Inhibit failed: %s", qPrintable(reply.error().message()));
            onInhibited(std::nullopt);
        } else {
            onInhibited(reply.value());
        }
    });
}

// Example: inhibit() is called, then release() before the reply arrives, and the reply brings
// cookie 7; wanted_ is false, so UnInhibit(7) goes out at once and cookie_ stays empty.
void DBusScreenSaverInhibitor::onInhibited(std::optional<quint32> cookie)
{
    pending_ = false;
    if (!cookie) {
        // Not asked again on every change of channel; the screen may blank as before.
        failed_ = true;
        return;
    }
    if (wanted_)
        cookie_ = cookie;
    else
        unInhibit(*cookie, false);
}

void DBusScreenSaverInhibitor::release()
{
    // Cleared even while an Inhibit call is in flight, so onInhibited returns that cookie when it
    // arrives.
    wanted_ = false;
    if (cookie_) {
        unInhibit(*cookie_, false);
        cookie_.reset();
    }
}

void DBusScreenSaverInhibitor::unInhibit(quint32 cookie, bool waitForIt)
{
    unInhibit(bus_, cookie, waitForIt);
}

// Static, so the destructor's callback can use it without an object; a blocking call waits at most
// 1000 ms for the reply, while send() does not wait for one.
void DBusScreenSaverInhibitor::unInhibit(QDBusConnection bus, quint32 cookie, bool waitForIt)
{
    QDBusMessage call = screenSaverCall("UnInhibit");
    call << cookie;
    if (waitForIt)
        bus.call(call, QDBus::Block, 1000);
    else
        bus.send(call);
}

#ifdef VISTRELO_HAVE_XSS
namespace {

// Deleter that closes the display connection when the unique_ptr is destroyed.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Each instance owns a display connection of its own; suspended_ mirrors what was last sent, so
// repeated calls reach the X server only when the state changes.
class X11ScreenSaverInhibitor final : public ScreenSaverInhibitor {
public:
    explicit X11ScreenSaverInhibitor(std::unique_ptr<Display, DisplayCloser> display)
        : display_(std::move(display))
    {
    }
    // Ends the suspension before the display connection closes.
    ~X11ScreenSaverInhibitor() override { release(); }

    void inhibit() override { suspend(true); }
    void release() override { suspend(false); }
    QString kind() const override { return QStringLiteral("X11"); }

private:
    void suspend(bool on)
    {
        if (on == suspended_)
            return;
        suspended_ = on;
        XScreenSaverSuspend(display_.get(), on ? True : False);
        // Sends the buffered request now instead of at Xlib's next flush.
        XFlush(display_.get());
    }

    std::unique_ptr<Display, DisplayCloser> display_;
    bool suspended_ = false;
};

}  // namespace

// Returns null when no display opens, when the extension is missing, or when its version is below
// 1.1 (for example 1.0).
std::unique_ptr<ScreenSaverInhibitor> makeX11ScreenSaverInhibitor()
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspend arrived with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display.get(), &event, &error) ||
        !XScreenSaverQueryVersion(display.get(), &major, &minor) || major < 1 || (major == 1 && minor < 1))
        return nullptr;
    return std::make_unique<X11ScreenSaverInhibitor>(std::move(display));
}
#else
// Built without the X11 screen saver extension, so there is never an X11 form.
std::unique_ptr<ScreenSaverInhibitor> makeX11ScreenSaverInhibitor()
{
    return nullptr;
}
#endif

std::unique_ptr<ScreenSaverInhibitor> makeScreenSaverInhibitor(const QDBusConnection& bus)
{
    // The service must already be registered on a connected bus; otherwise its Inhibit calls would
    // only fail later.
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QString::fromLatin1(DBusScreenSaverInhibitor::kService)))
        return std::make_unique<DBusScreenSaverInhibitor>(bus);
    // X11 is tried only when DISPLAY is set, so no display connection is attempted elsewhere.
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        if (auto x11 = makeX11ScreenSaverInhibitor())
            return x11;
    }
    // The last resort; callers can still call inhibit() and release() on it without checks.
    return std::make_unique<NoScreenSaverInhibitor>();
}

}  // namespace vistrelo::desktop
