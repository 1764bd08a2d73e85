/*
 * Keeps the guide cache folder within its policy. Files are grouped into entries by a name of 32
 * lowercase hex digits followed by ".guide" or ".json", and the newest modification time of an
 * entry's files stands for when a source last named it. markNamed renews that time so the entry is
 * spared, and pruneCache first removes entries unnamed for too long, then evicts by size, unnamed
 * entries before named ones.
 */
#include "guide/guide_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace vistrelo::guide {
namespace {

// The length of the names cacheEntryFor gives: the first 32 hex digits of a SHA-256.
constexpr qsizetype kHashLength = 32;
constexpr qint64 kHourMs = 3600LL * 1000;

struct Entry {
    QString name;
    QStringList files;
    qint64 bytes = 0;
    qint64 lastNamedMs = 0;  // the newest modification time of its files
};

bool isHash(QStringView text)
{
    // Only lowercase hex counts, as toHex writes it; "ABC…" or a 31-digit name is no entry.
    return text.size() == kHashLength && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

qint64 modifiedMs(const QFileInfo& info)
{
    return info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
}

}  // namespace

QString cacheEntryName(const QString& fileName)
{
    const QStringView name(fileName);
    if (!isHash(name.left(kHashLength)))
        return {};
    const QStringView rest = name.mid(kHashLength);
    // A name with anything after the suffix, such as "<hash>.guide.old", is no entry file, so
    // pruneCache leaves it alone.
    return rest == u".guide" || rest == u".json" ? name.left(kHashLength).toString() : QString();
}

void markNamed(const QString& folder, const QStringList& named, qint64 nowMs)
{
    const QDir dir(folder);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    for (const QString& name : named) {
        QFile file(dir.filePath(name + QStringLiteral(".json")));
        if (!file.exists())
            file.setFileName(dir.filePath(name + QStringLiteral(".guide")));
        const QFileInfo info(file);
        // Skips a time within an hour either way of now, so the file is written at most once an
        // hour. A time more than an hour in the future is set back to now.
        if (!info.isFile() || qAbs(nowMs - modifiedMs(info)) < kHourMs)
            continue;
        // Only the time changes; a file that cannot be opened keeps its old one.
        if (file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
            file.setFileTime(now, QFileDevice::FileModificationTime);
    }
}

QStringList pruneCache(const QString& folder, const QStringList& named, qint64 nowMs, const CachePolicy& policy)
{
    const QDir dir(folder);
    QHash<QString, Entry> entries;
    // Symbolic links are neither counted nor removed.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = cacheEntryName(info.fileName());
        if (name.isEmpty())
            continue;
        Entry& entry = entries[name];
        entry.name = name;
        entry.files.append(info.absoluteFilePath());
        entry.bytes += info.size();
        entry.lastNamedMs = std::max(entry.lastNamedMs, modifiedMs(info));
    }
    const QSet<QString> namedSet(named.cbegin(), named.cend());
    QStringList removedNamed;
    const auto remove = [&](const Entry& entry) {
        for (const QString& file : entry.files)
            QFile::remove(file);
        if (namedSet.contains(entry.name))
            removedNamed.append(entry.name);
    };

    const qint64 unnamedMs = std::chrono::milliseconds(policy.unnamedFor).count();
    QList<Entry> unnamed;
    qint64 total = 0;
    for (const Entry& entry : std::as_const(entries)) {
        if (namedSet.contains(entry.name)) {
            total += entry.bytes;
        } else if (nowMs - entry.lastNamedMs >= unnamedMs) {
            remove(entry);
        } else {
            unnamed.append(entry);
            total += entry.bytes;
        }
    }
    // The total counts named entries and the unnamed ones that survived the age check.
    if (total <= policy.maxTotalBytes)
        return removedNamed;
    // Oldest time first, so the longest unnamed entry is evicted first.
    std::sort(unnamed.begin(), unnamed.end(),
              [](const Entry& a, const Entry& b) { return a.lastNamedMs < b.lastNamedMs; });
    for (const Entry& entry : std::as_const(unnamed)) {
        if (total <= policy.maxTotalBytes)
            return removedNamed;
        remove(entry);
        total -= entry.bytes;
    }
    // Walks `named` from its end; a name with no files in the folder is skipped.
    for (qsizetype i = named.size() - 1; i >= 0 && total > policy.maxTotalBytes; --i) {
        const auto it = entries.constFind(named[i]);
        if (it == entries.cend())
            continue;
        remove(*it);
        total -= it->bytes;
    }
    return removedNamed;
}

}  // namespace vistrelo::guide
