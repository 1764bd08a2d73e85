#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <vector>

namespace vistrelo::catalogue {

// Attributes in the order a line gives them: `key="value"`, `key='value'` or `key=value`.
using M3uAttributes = QList<QPair<QString, QString>>;

// The value of the first attribute named `key` (ASCII case ignored); empty when none is.
QString m3uAttribute(const M3uAttributes& attributes, QStringView key);

// One entry of an extended M3U playlist, as the playlist wrote it.
struct M3uEntry {
    QString title;        // after the first comma outside quotes of "#EXTINF"; empty for a bare address
    // The address line, without a "|User-Agent=..." suffix; a relative one resolved against
    // the playlist's location when that is known.
    QString address;
    M3uAttributes attributes;  // of its "#EXTINF" line
    QString group;        // of the "#EXTGRP" line before it
    // The request headers, from the most specific place that names them: the address's "|"
    // suffix, else "#EXTVLCOPT:http-user-agent=" / "http-referrer=", else the "#EXTINF"
    // attribute "user-agent" / "http-user-agent" / "referrer" / "http-referrer".
    QString userAgent;
    QString referrer;
    // Other headers of the "|" suffix ("Origin", "Cookie", ...): name and value as written.
    M3uAttributes headers;
};

struct M3uPlaylist {
    // Of the "#EXTM3U" line: "url-tvg", "x-tvg-url" (where the programme guide is), ...
    // Lists glued together bring a header each; their attributes follow the first's.
    M3uAttributes header;
    std::vector<M3uEntry> entries;
};

// True when the first line, after an optional byte-order mark and blanks, starts "#EXTM3U".
bool looksLikeM3u(const QByteArray& bytes);

// Every entry in playlist order. Lines may end in CR LF, LF or CR; each line is decoded on
// its own, as UTF-8 when it is valid UTF-8 and as Latin-1 otherwise. The line after an
// "#EXTINF" line (blank and other "#" lines between them skipped) is that entry's address;
// any other line is an entry only when it is an absolute address ("scheme://..."), so
// decorative and stray lines are none. `location` is where the playlist came from (its
// address, or a "file:" URL of the file): relative addresses resolve against it.
M3uPlaylist parseM3u(const QByteArray& bytes, const QUrl& location = {});

// The catalogue text of a playlist, one record per entry in playlist order:
//   name[;country] ` address ` type ` ` extras
// The name is the title (or "tvg-name", or the last part of the address); the country the
// English name of the first "tvg-country" code, or else the group. Characters the format
// reserves are replaced in names and percent-encoded in addresses. Entries the player
// cannot open (playback::mayBePlayable) get type kNeverPlayedType: listed, never played.
// Extras: see composeExtras. Empty when the bytes hold no entry. `header`, when given,
// receives the "#EXTM3U" lines' attributes. `location` as for parseM3u. At most
// kMaxListEntries (channel_tables.h) entries are converted; `capped`, when given, says
// whether there were more.
QString convertM3u(const QByteArray& bytes, M3uAttributes* header = nullptr, const QUrl& location = {},
                   bool* capped = nullptr);

// A name or country as a catalogue record can hold it: the format's separators and line
// breaks replaced, blanks trimmed. For lists converted from other formats too.
QString catalogueNameText(QString text);

// The guide addresses a playlist header names (every "url-tvg" and "x-tvg-url", each of
// which may list several), comma-separated.
QString guideAddressesOf(const M3uAttributes& header);

// What a record's fifth field carries.
struct ChannelExtras {
    QString userAgent;
    QString referrer;
    QString tvgId;
    QString tvgLogo;
    // Further request headers for the stream: name and value.
    QList<QPair<QString, QString>> headers;
    // Kept as the playlist wrote them: catch-up ("catchup", "catchup-source",
    // "catchup-days", "timeshift") and the guide's time shift in hours ("tvg-shift").
    QString catchup;
    QString catchupSource;
    QString catchupDays;
    QString timeshift;
    QString tvgShift;
    bool isEmpty() const;
};

// "user-agent=...&referrer=...&tvg-id=...&tvg-logo=...&http-header=<name>:<value>&...&
// catchup=...&catchup-source=...&catchup-days=...&timeshift=...&tvg-shift=...", the empty
// ones left out, each value (and a header's name and value each) percent-encoded so that
// none of the format's separators can appear.
QString composeExtras(const ChannelExtras& extras);
// The reverse; unknown keys are skipped.
ChannelExtras parseExtras(const QString& field);
// Of those, what the guide matches by ("tvg-id") and shifts by ("tvg-shift"), the rest
// unread: asked of every record of a long list at each load.
struct GuideExtras {
    QString tvgId;
    QString tvgShift;
};
GuideExtras parseGuideExtras(const QString& field);

}  // namespace vistrelo::catalogue
