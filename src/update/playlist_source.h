#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace vistrelo::update {

// Where the user's own playlist comes from: `[ListService] Playlist=`, an http or https
// address or a local file. When it is set, the update window reads it in place of the list
// service.
struct PlaylistSource {
    QUrl address;  // a web address, or
    QString file;  // an absolute local path

    bool isAddress() const { return !address.isEmpty(); }
    // As the setting holds it.
    QString settingValue() const;
};

// The source `text` names: an http/https address with a host, a "file:" URL or a path
// (relative ones resolved against `folder`). Nothing for other schemes or empty text; with
// `mustExist`, nothing for a file that is not there.
std::optional<PlaylistSource> playlistSourceFrom(const QString& text, const QString& folder, bool mustExist);

// The setting as written, commas included; empty when unset.
QString readPlaylistSetting();
// Sets it, or removes it for an empty value. False when the settings could not be written.
bool writePlaylistSetting(const QString& value);

// The bytes of a playlist file, or nothing when it cannot be read or passes `maxBytes`.
QByteArray readPlaylistFile(const QString& path, qint64 maxBytes);

// What is written to the channel database file for an answer: a playlist (any answer of
// the playlist source, or a service answer that starts like one) converted into catalogue
// text; anything else unchanged. Empty when a playlist holds no entry. `guideAddresses`,
// when given, receives the guide addresses the playlist's header names (empty otherwise).
// `location` is where the answer came from (an address, or a "file:" URL): relative
// addresses in a playlist resolve against it. `capped`, when given, says whether the
// playlist held more entries than a list keeps.
QByteArray catalogueAnswer(const QByteArray& answer, bool fromPlaylistSource, QString* guideAddresses = nullptr,
                           const QUrl& location = {}, bool* capped = nullptr);

// The check the update window puts on every answer: it counts only when the catalogue it
// gives (`catalogueAnswer`) lists a channel with a name and an address, so an error page, a
// blank answer or a playlist without entries never replaces the saved list. `catalogue` and
// `guideAddresses` and `capped`, when given, receive what catalogueAnswer gives (`location`
// as there).
bool answerListsChannel(const QByteArray& answer, bool fromPlaylistSource, QByteArray* catalogue = nullptr,
                        QString* guideAddresses = nullptr, const QUrl& location = {}, bool* capped = nullptr);

// The guide addresses of the playlist stored last, kept in the settings so that a start
// without network still finds the cached guide: [Guide] PlaylistSources=.
QString readPlaylistGuideSetting();
bool writePlaylistGuideSetting(const QString& addresses);

}  // namespace vistrelo::update
