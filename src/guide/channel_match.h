#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vistrelo::guide {

// A channel of the list as the guide sees it: its guide id from the playlist (may be
// empty) and its name field as the catalogue holds it ("Name;Country" or "Name").
struct ChannelKey {
    QString tvgId;
    QString name;
    // How far the playlist moves this channel's guide times (its tvg-shift).
    qint64 shiftMs = 0;
    bool operator==(const ChannelKey&) const = default;
};

// A playlist's "tvg-shift" ("2", "-1.5", "+0,5": hours) in milliseconds; 0 for anything
// else, and for more than a day either way.
qint64 guideShiftMs(QStringView hours);

// The name for comparing with a guide's display names: folded as names are folded
// (catalogue::foldName), only letters and digits kept. "Das Erste HD" and "das-erste hd"
// give the same key. A channel's name is taken from its field by catalogue::channelNameOf.
QString normalisedName(QStringView name);

// Guide ids compare without case: playlists and guides rarely agree on it.
QString foldedId(QStringView id);

// The value of `tvg-id` in a record's extras field ("key=value&key=value", values
// percent-encoded); empty when there is none.
QString tvgIdFromExtras(const QString& extras);

// Guide addresses as a playlist header names them: comma-separated, spaces trimmed,
// empty items and repeats dropped.
QStringList splitGuideAddresses(const QString& list);

// What a read keeps: guide channels whose id or one of whose display names belongs to a
// channel of the list.
struct WantedChannels {
    QSet<QString> ids;    // folded tvg-ids
    QSet<QString> names;  // normalised names
    qint64 maxShiftMs = 0;  // the largest shift of any of them, either way

    static WantedChannels of(const QList<ChannelKey>& channels);
    bool isEmpty() const { return ids.isEmpty() && names.isEmpty(); }
};

}  // namespace vistrelo::guide
