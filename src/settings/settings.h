#pragma once

#include <QByteArray>
#include <QString>
#include <concepts>
#include <memory>
#include <optional>

class QSettings;
class QVariant;

namespace vistrelo::settings {

// The types a setting is read as. Text is taken as the user wrote it, commas included; a
// yes/no value is one of true/false, yes/no, on/off, 1/0 (any case).
template <typename T>
concept SettingType =
    std::same_as<T, QString> || std::same_as<T, bool> || std::same_as<T, int> || std::same_as<T, QByteArray>;

// One key of the user's settings file (~/.config/Vistrelo/Vistrelo.conf): its group, its name
// and the type its value has.
template <SettingType T>
struct Key {
    const char* group;
    const char* name;
};

// Every key the program keeps. A new one is one line here.
inline constexpr Key<QString> kListPrimary{"ListService", "Primary"};
inline constexpr Key<QString> kListSecondary{"ListService", "Secondary"};
inline constexpr Key<QString> kListKey{"ListService", "Key"};
inline constexpr Key<QString> kPlaylist{"ListService", "Playlist"};
// A TV provider's login (the password is never here: see provider/password_store.h).
inline constexpr Key<QString> kProviderServer{"Provider", "Server"};
inline constexpr Key<QString> kProviderUser{"Provider", "User"};
// Whether the provider is the channel source now; false once a playlist or the list service
// was chosen, while the login stays for a later "Use provider".
inline constexpr Key<bool> kProviderActive{"Provider", "Active"};
inline constexpr Key<QString> kGuideSources{"Guide", "Sources"};
inline constexpr Key<QString> kPlaylistGuideSources{"Guide", "PlaylistSources"};
inline constexpr Key<QString> kLastChannelAddress{"Playback", "LastChannelAddress"};
inline constexpr Key<QString> kLastChannelName{"Playback", "LastChannelName"};
inline constexpr Key<bool> kResumeLastChannel{"Playback", "ResumeLastChannel"};
inline constexpr Key<QString> kAudioLanguage{"Playback", "AudioLanguage"};
inline constexpr Key<QString> kSubtitleLanguage{"Playback", "SubtitleLanguage"};
// Channel logos on the buttons, in the banner and for the desktop's media controls.
inline constexpr Key<bool> kLogosShow{"Logos", "Show"};
// The main window's client area, "x,y,width,height" in pixels (window/kept_geometry.h).
inline constexpr Key<QString> kWindowGeometry{"Window", "Geometry"};
// The tracks chosen per channel: "<digest of the address>/Audio" and ".../Subtitles".
inline constexpr char kTrackChoicesGroup[] = "TrackChoices";

// The user's settings file, open while it lives. Several reads and writes through one
// object cost one write to disk; it is written by sync() or, for what is left, on
// destruction.
class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The value of `key`; `fallback` when it is not set and, with a warning naming the key,
    // when its value is not of the key's type (text a program stored as "@Variant(...)",
    // a yes/no value that is neither, ...).
    template <SettingType T>
    T read(const Key<T>& key, const T& fallback = T()) const;
    template <SettingType T>
    bool contains(const Key<T>& key) const
    {
        return contains(key.group, key.name);
    }

    template <SettingType T>
    void write(const Key<T>& key, const T& value);
    template <SettingType T>
    void remove(const Key<T>& key)
    {
        remove(key.group, key.name);
    }

    // Writes what changed to disk. False, with a warning naming the file, when it could not
    // be written.
    bool sync();

    QString fileName() const;

private:
    bool contains(const char* group, const char* name) const;
    void remove(const char* group, const char* name);
    // The value as text, or nothing when it is unset or, with a warning naming the key and
    // `fallback`, not text.
    std::optional<QString> readText(const char* group, const char* name, const QString& fallback) const;
    void writeValue(const char* group, const char* name, const QVariant& value);

    std::unique_ptr<QSettings> settings_;
    bool changed_ = false;
};

// One read or one write, each with a Store of its own.
template <SettingType T>
T read(const Key<T>& key, const T& fallback = T())
{
    return Store().read(key, fallback);
}

// Writes and syncs: false, with a warning naming the file, when it failed.
template <SettingType T>
bool write(const Key<T>& key, const T& value)
{
    Store store;
    store.write(key, value);
    return store.sync();
}

template <SettingType T>
bool remove(const Key<T>& key)
{
    Store store;
    store.remove(key);
    return store.sync();
}

// The text of an INI value as written after "=", with the file's quoting and escapes
// undone, but not cut at commas. Exposed for tests.
QString unescapedIniText(QByteArrayView raw);

}  // namespace vistrelo::settings
