/*
 * MprisService registers on the session bus when it is constructed. It exports its two adaptors at
 * the fixed object path and claims the shared service name, falling back to a name with the
 * process id. It caches the host's NowPlaying in state_, and the adaptors answer property reads
 * from that cache. After each command an adaptor calls refresh(), which reads the host again and
 * sends one PropertiesChanged signal naming only the fields that differ. The destructor releases
 * the name and the object only when registration succeeded.
 */
#include "desktop/mpris_service.h"

#include "desktop/mpris_adaptors.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace vistrelo::desktop {
namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Change notices go out on the standard properties interface, naming the player interface in their
// body.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The interface's own name for "no track"; every other track id lies under our own path.
QDBusObjectPath trackId(int channel)
{
    // A negative channel means none has been chosen; channel 3, for example, becomes
    // ".../Vistrelo/channel/3".
    if (channel < 0)
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(QStringLiteral("/io/github/vistrelo/Vistrelo/channel/%1").arg(channel));
}

bool canPlay(const NowPlaying& state)
{
    // Play is offered when a channel has been chosen, or when there is a next one for play() to
    // fall back on.
    return state.channel >= 0 || state.canGoNext;
}

}  // namespace

MprisService::MprisService(MediaPlayerHost& host, const QDBusConnection& bus, const QString& desktopEntry,
                           QObject* parent)
    : QObject(parent), host_(host), bus_(bus), desktopEntry_(desktopEntry), state_(host.nowPlaying())
{
    // Without a connection no adaptors are created and serviceName_ stays empty, so refresh() and
    // the destructor leave the bus alone.
    if (!bus_.isConnected())
        return;
    // The adaptors must exist before registerObject, because ExportAdaptors exports only the
    // adaptors present at that moment.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
    if (!bus_.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        qWarning("Media controls: %s is taken on the session bus", kObjectPath);
        return;
    }
    // A second copy of the program takes a name of its own, as the interface asks.
    const QString names[] = {QString::fromLatin1(kServiceName),
                             QString::fromLatin1(kServiceName) +
                                 QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())};
    // serviceName_ is set only when a name is won, and registered() tests exactly that.
    for (const QString& name : names) {
        if (bus_.registerService(name)) {
            serviceName_ = name;
            return;
        }
    }
    qWarning("Media controls: no name on the session bus: %s", qPrintable(bus_.lastError().message()));
    // With no name, the object is removed again, so the service stays unregistered.
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
}

MprisService::~MprisService()
{
    if (!registered())
        return;
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
}

QString MprisService::playbackStatus() const
{
    return state_.playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    // The track id is always sent, with NoTrack when no channel is chosen; the title is sent only
    // alongside a real channel.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(state_.channel)));
    if (state_.channel >= 0)
        map.insert(QStringLiteral("xesam:title"), state_.title);
    // Only a logo that NowPlaying::setLogo accepted is sent as art.
    if (!state_.logo.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), state_.logo.toString(QUrl::FullyEncoded));
    return map;
}

void MprisService::refresh()
{
    // state_ is updated before the registration check, so it stays current even off the bus.
    const NowPlaying before = state_;
    state_ = host_.nowPlaying();
    if (!registered() || state_ == before)
        return;
    QVariantMap changed;
    if (state_.playing != before.playing)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    // Metadata is sent again as a whole when any field it is built from changes.
    if (state_.channel != before.channel || state_.title != before.title || state_.logo != before.logo)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (state_.canGoNext != before.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), state_.canGoNext);
    if (state_.canGoPrevious != before.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), state_.canGoPrevious);
    if (canPlay(state_) != canPlay(before))
        changed.insert(QStringLiteral("CanPlay"), canPlay(state_));
    if (!changed.isEmpty())
        announce(kPlayerInterface, changed);
}

void MprisService::announce(const QString& interface, const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), kPropertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values, and an empty list of
    // invalidated properties.
    signal << interface << changed << QStringList();
    bus_.send(signal);
}

void MprisService::quitAfterReply()
{
    // The zero-delay timer runs quit from the event loop after this slot returns, so the D-Bus
    // reply to Quit is sent first.
    QTimer::singleShot(0, this, [this] { host_.quit(); });
}

// The adaptors: each call does its work and brings the bus up to date at once.

MprisRootAdaptor::MprisRootAdaptor(MprisService& service) : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Vistrelo");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return service_.desktopEntry();
}

void MprisRootAdaptor::Raise()
{
    service_.host().raise();
}

void MprisRootAdaptor::Quit()
{
    service_.quitAfterReply();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return service_.playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return service_.metadata();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return service_.state().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return service_.state().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    // The namespace is written out to reach the free function, which this member's own name hides.
    return vistrelo::desktop::canPlay(service_.state());
}

void MprisPlayerAdaptor::Next()
{
    service_.host().next();
    // Refreshing right after the host acts lets the bus see the new channel at once, without
    // waiting for another trigger.
    service_.refresh();
}

void MprisPlayerAdaptor::Previous()
{
    service_.host().previous();
    service_.refresh();
}

// The choice uses the host's live state, not the cached state_, which may be behind.
void MprisPlayerAdaptor::PlayPause()
{
    // Live television has no pause: it stops, and plays the same channel again.
    if (service_.host().nowPlaying().playing)
        service_.host().stop();
    else
        service_.host().play();
    service_.refresh();
}

void MprisPlayerAdaptor::Stop()
{
    service_.host().stop();
    service_.refresh();
}

void MprisPlayerAdaptor::Play()
{
    service_.host().play();
    service_.refresh();
}

}  // namespace vistrelo::desktop
