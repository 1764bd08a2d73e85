#pragma once

#include <QByteArray>

namespace vistrelo::test {

// Lists of 16 MiB (a quarter of what a download may be), written the way a hostile server
// would to hold as many entries or groups as the bytes allow.
inline constexpr qsizetype kHostileListBytes = 16 * 1024 * 1024;

// 8.4 million one-character lines: none of them an address, so no entry at all.
inline QByteArray oneCharacterLinesPlaylist()
{
    QByteArray bytes;
    bytes.reserve(kHostileListBytes);
    while (bytes.size() + 2 <= kHostileListBytes)
        bytes += "a\n";
    return bytes;
}

// 3.4 million of the shortest lines a playlist takes as entries: "a://".
inline QByteArray shortestEntriesPlaylist()
{
    QByteArray bytes;
    bytes.reserve(kHostileListBytes);
    while (bytes.size() + 5 <= kHostileListBytes)
        bytes += "a://\n";
    return bytes;
}

// As many entries as fit (880,000), each in a group of its own ("#EXTGRP:d6d80"), with the
// shortest address.
inline QByteArray groupPerEntryPlaylist()
{
    QByteArray bytes = "#EXTM3U\n";
    bytes.reserve(kHostileListBytes);
    for (int i = 0;; ++i) {
        const QByteArray entry = "#EXTGRP:" + QByteArray::number(i, 16) + "\na://\n";
        if (bytes.size() + entry.size() > kHostileListBytes)
            return bytes;
        bytes += entry;
    }
}

// A million catalogue records, each with a country of its own: "a;f423f`h".
inline QByteArray millionCountriesCatalogue()
{
    QByteArray bytes;
    bytes.reserve(kHostileListBytes);
    for (int i = 0; i < 1000000; ++i)
        bytes += "a;" + QByteArray::number(i, 16) + "`h}";
    return bytes;
}

// 8.4 million catalogue records that hold a one-letter name alone: "a}a}a}...".
inline QByteArray tinyCatalogueRecords()
{
    return QByteArray(kHostileListBytes / 2, 'a').replace("a", "a}");
}

}  // namespace vistrelo::test
