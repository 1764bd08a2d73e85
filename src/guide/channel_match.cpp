#include "guide/channel_match.h"

#include "catalogue/m3u_playlist.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace vistrelo::guide {

QString normalisedName(QStringView name)
{
    // Decomposing first splits "é" into "e" and its accent, which is then dropped as a
    // non-letter; ligatures and full-width forms fold to their plain letters too.
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber())
            out.append(c);
    }
    // Qt folds one character to one; "ß" and "ss" should still meet.
    return out.toCaseFolded().replace(u'\u00df', QStringLiteral("ss"));
}

QString nameWithoutCountry(const QString& nameField)
{
    const qsizetype semicolon = nameField.indexOf(u';');
    return (semicolon < 0 ? nameField : nameField.left(semicolon)).trimmed();
}

QString foldedId(QStringView id)
{
    return id.trimmed().toString().toCaseFolded();
}

QString tvgIdFromExtras(const QString& extras)
{
    return catalogue::parseExtras(extras).tvgId.trimmed();
}

QStringList splitGuideAddresses(const QString& list)
{
    // A header may name a great many: repeats are found by hash, not by looking back.
    QStringList out;
    QSet<QStringView> seen;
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
    text.replace(u',', u'.');
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 24)
        return 0;
    return qRound64(value * 3600 * 1000);
}

WantedChannels WantedChannels::of(const QList<ChannelKey>& channels)
{
    WantedChannels wanted;
    for (const ChannelKey& channel : channels) {
        wanted.maxShiftMs = std::max(wanted.maxShiftMs, std::abs(channel.shiftMs));
        const QString id = foldedId(channel.tvgId);
        if (!id.isEmpty())
            wanted.ids.insert(id);
        const QString name = normalisedName(nameWithoutCountry(channel.name));
        if (!name.isEmpty())
            wanted.names.insert(name);
    }
    return wanted;
}

}  // namespace vistrelo::guide
