#pragma once

#include "desktop/media_player_host.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vistrelo::desktop {

// The program's media-player object on the session bus (MPRIS 2): media keys, the
// desktop's sound menu and media widgets see what plays and can switch channels.
//
// Owns org.mpris.MediaPlayer2.vistrelo (or, when another copy of the program has it,
// org.mpris.MediaPlayer2.vistrelo.instance<pid>) and the object /org/mpris/MediaPlayer2
// for its life. Without a bus connection it does nothing and the program runs as before.
class MprisService : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.vistrelo";

    // `desktopEntry` is the desktop entry's name without ".desktop".
    MprisService(MediaPlayerHost& host, const QDBusConnection& bus, const QString& desktopEntry,
                 QObject* parent = nullptr);
    ~MprisService() override;

    // True when the object is on the bus under serviceName().
    bool registered() const { return !serviceName_.isEmpty(); }
    QString serviceName() const { return serviceName_; }

    // Reads the host's state again and tells the bus what changed.
    void refresh();

    // For the adaptors.
    MediaPlayerHost& host() const { return host_; }
    const NowPlaying& state() const { return state_; }
    const QString& desktopEntry() const { return desktopEntry_; }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Has the host quit once the current call has been answered: the program ends with it.
    void quitAfterReply();

private:
    void announce(const QString& interface, const QVariantMap& changed);

    MediaPlayerHost& host_;
    QDBusConnection bus_;
    QString desktopEntry_;
    QString serviceName_;
    NowPlaying state_;
};

}  // namespace vistrelo::desktop
