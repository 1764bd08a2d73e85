#include "guide/channel_match.h"

#include "catalogue/channel_names.h"
#include "catalogue/m3u_playlist.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace vistrelo::guide {

// Derives the keys that tie playlist channels to guide channels: folded ids, normalised names, a
// tvg-shift in milliseconds, and the deduplicated list of guide addresses.
QString normalisedName(QStringView name)
{
    // Folded as the search folds names, then spaces and punctuation dropped.
    QString out = catalogue::foldName(name);
    // Removes every character that is not a letter or digit, including spaces and punctuation.
    out.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    return out;
}

QString foldedId(QStringView id)
{
    // Example: " ARD.de " becomes "ard.de".
    return id.trimmed().toString().toCaseFolded();
}

QString tvgIdFromExtras(const QString& extras)
{
    return catalogue::parseGuideExtras(extras).tvgId.trimmed();
}

QStringList splitGuideAddresses(const QString& list)
{
    // A header may name a great many: repeats are found by hash, not by looking back.
    QStringList out;
    // The views point into `list`, which outlives the loop, so no strings are copied just to look
    // for repeats.
    QSet<QStringView> seen;
    // Example: "a, b,,a" gives ["a", "b"].
    for (const QStringView item : QStringView(list).split(u',')) {
        const QStringView address = item.trimmed();
        if (address.isEmpty() || seen.contains(address))
            continue;
        seen.insert(address);
        out.append(address.toString());
    }
    return out;
}

qint64 guideShiftMs(QStringView hours)
{
    QString text = hours.trimmed().toString();
    // A decimal comma is accepted: "+0,5" becomes "0.5", which is 1800000 ms; "-1.5" gives
    // -5400000.
    text.replace(u',', u'.');
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // NaN, infinity and anything beyond 24 hours either way give 0, which means no shift.
    if (!ok || !std::isfinite(value) || std::abs(value) > 24)
        return 0;
    return qRound64(value * 3600 * 1000);
}

WantedChannels WantedChannels::of(const QList<ChannelKey>& channels)
{
    WantedChannels wanted;
    for (const ChannelKey& channel : channels) {
        // Every channel counts towards the largest shift, including one with neither an id nor a
        // name.
        wanted.maxShiftMs = std::max(wanted.maxShiftMs, std::abs(channel.shiftMs));
        const QString id = foldedId(channel.tvgId);
        if (!id.isEmpty())
            wanted.ids.insert(id);
        const QString name = normalisedName(catalogue::channelNameOf(channel.name));
        if (!name.isEmpty())
            wanted.names.insert(name);
    }
    return wanted;
}

}  // namespace vistrelo::guide
