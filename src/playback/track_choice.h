#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace vistrelo::playback {

enum class TrackType { Video, Audio, Subtitle };

// The picture's shape: the stream's own, one forced, or the whole picture area covered
// (cut at the edges rather than stretched).
enum class Aspect { Auto, Wide, Standard, Cinema, Fill };
// Auto deinterlaces only what the stream marks as interlaced.
enum class Deinterlace { Auto, On, Off };

// One track of the stream playing, as the core's `track-list` lists it.
struct Track {
    qint64 id = 0;  // the core's number for it within its type
    TrackType type = TrackType::Video;
    QString language;  // as the stream tags it ("deu", "ger", "en"); may be empty
    QString title;
    QString codec;
    bool selected = false;
};

// The tracks in a `track-list` (a list of maps) of the types this program knows.
std::vector<Track> tracksFromList(const QVariant& trackList);

// The tracks of `type`, in the stream's order.
std::vector<Track> tracksOfType(const std::vector<Track>& tracks, TrackType type);

// How a track is named to the user: the language in its own words ("Deutsch"), then the
// title; "Track N" (N its place among its type) when it has neither.
QString trackLabel(const Track& track, int place);

// The track after the one selected, among `ofType`: the first after the last. Subtitles
// have "off" between the last and the first, returned as id 0.
qint64 nextTrackId(const std::vector<Track>& ofType, TrackType type);

// "Audio: Deutsch (2/3)", "Subtitles: Off".
QString trackNote(const std::vector<Track>& tracks, TrackType type);

// The forms of a language code the core may meet in a stream: "de" also as "deu" and "ger".
// Codes the core could read as something else (anything but letters, digits and "-") give
// nothing.
QStringList languageCodeForms(const QString& code);

// A list of codes as the user wrote them in the settings: one text with commas or blanks,
// or a list; each code in all its forms, in the order given, without repeats.
QStringList languageList(const QVariant& setting);

// The preferred languages: [Playback] AudioLanguage (the desktop's language when unset) and
// SubtitleLanguage (none when unset), from QSettings("Vistrelo", "Vistrelo").
struct PreferredLanguages {
    QStringList audio;
    QStringList subtitles;
};
PreferredLanguages readPreferredLanguages();

// What was chosen for a channel, by language: the same language is chosen when the channel
// plays again, whichever track number it has then.
struct TrackChoice {
    QString audioLanguage;  // empty: none remembered
    // Not remembered, "off" (an empty string) or a language.
    std::optional<QString> subtitleLanguage;
    bool operator==(const TrackChoice&) const = default;
};

// The choices per channel, in the settings' group "TrackChoices". A channel is known by a
// digest of its address, so that no address (nor a password in one) is written.
TrackChoice readTrackChoice(const QByteArray& address);
void writeTrackChoice(const QByteArray& address, const TrackChoice& choice);

// The core's language lists for a channel: what was chosen for it first, then the user's.
QStringList audioLanguagesFor(const TrackChoice& choice, const PreferredLanguages& preferred);
QStringList subtitleLanguagesFor(const TrackChoice& choice, const PreferredLanguages& preferred);

// The address as it may be shown: without the user name and password before the host.
QString addressWithoutCredentials(const QString& address);

// The file name of a picture taken of `channel` at `when`: "Channel 2024-05-01 20-15-03.png",
// with whatever would leave the folder or hide the file replaced.
QString pictureFileName(const QString& channel, const QDateTime& when);

}  // namespace vistrelo::playback
