#pragma once

#include "guide/channel_match.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

namespace vistrelo::test {

// The fixture guide's channels as a list names them: two by tvg-id (one in another case
// than the guide), one by name only, and one the guide does not know.
inline QList<guide::ChannelKey> fixtureChannels()
{
    return {{QStringLiteral("erste.DE"), QStringLiteral("Das Erste HD;Germany")},
            {QStringLiteral("bbc1.uk"), QStringLiteral("BBC One")},
            {QString(), QStringLiteral("Arte tele;France")},
            {QString(), QStringLiteral("Local News")}};
}

// 2026-12-13 18:30 UTC, 19:30 in Berlin.
inline qint64 fixtureNow()
{
    return QDateTime(QDate(2026, 12, 13), QTime(18, 30), Qt::UTC).toMSecsSinceEpoch();
}

inline qint64 utcMs(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
}

inline QString fixturePath(const char* name)
{
    return QStringLiteral(VISTRELO_GUIDE_FIXTURES "/") + QString::fromLatin1(name);
}

inline QByteArray fixtureBytes(const char* name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vistrelo::test
