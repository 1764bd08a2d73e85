/*
 * Keeps decoded logos on disk as a PNG and a JSON description per address, both named by the
 * SHA-256 hex of the encoded address. store writes the picture, then the description; markChecked
 * and markFailed rewrite only the description. entry and image read them back, checking that the
 * stored address matches the one asked for. Reading or confirming a picture touches its
 * modification time, which trim uses to remove least recently used pairs once the folder exceeds
 * its budget; writesSinceTrim_ reruns trim every kWritesPerTrim writes.
 */
#include "logos/logo_cache.h"

#include "files/whole_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

namespace vistrelo::logos {
namespace {

// A kept file is small; anything larger is not ours.
constexpr qint64 kMaxKeptFile = 2 * 1024 * 1024;
// The folder is trimmed after this many writes (and when the cache is opened).
constexpr int kWritesPerTrim = 64;

// Reads at most kMaxKeptFile bytes. A file that cannot be opened or is too large gives empty
// bytes, which callers treat as no entry.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxKeptFile)
        return {};
    return file.read(kMaxKeptFile);
}

// Opening read-write and setting the modification time to now marks the file used. trim sorts by
// this time, so if the open fails the file simply keeps its older time.
void markUsed(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

}  // namespace

LogoCache::LogoCache(QString folder, qint64 budgetBytes) : folder_(std::move(folder)), budget_(budgetBytes)
{
    // The folder is made and trimmed at once, so a budget lowered since the last run is met before
    // anything is read.
    QDir().mkpath(folder_);
    trim();
}

QString LogoCache::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Vistrelo/logos");
}

QString LogoCache::keyOf(const QUrl& address)
{
    // 64 hex characters of SHA-256 over the fully encoded address. trim relies on this length to
    // recognise the cache's own files.
    return QString::fromLatin1(
        QCryptographicHash::hash(address.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha256).toHex());
}

QString LogoCache::imagePath(const QUrl& address) const
{
    return folder_ + u'/' + keyOf(address) + QStringLiteral(".png");
}

QString LogoCache::metaPath(const QUrl& address) const
{
    return folder_ + u'/' + keyOf(address) + QStringLiteral(".json");
}

std::optional<LogoCache::Entry> LogoCache::entry(const QUrl& address) const
{
    const QByteArray bytes = readSmallFile(metaPath(address));
    if (bytes.isEmpty())
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    // Stored and compared in fully encoded form: the same bytes the key is hashed from.
    const QString wanted = QString::fromLatin1(address.toEncoded(QUrl::FullyEncoded));
    // Another address with the same hash, or a damaged file: unknown.
    if (json.value(QStringLiteral("address")).toString() != wanted)
        return std::nullopt;
    Entry e;
    e.address = wanted;
    e.etag = json.value(QStringLiteral("etag")).toString().toLatin1();
    e.lastModified = json.value(QStringLiteral("lastModified")).toString().toLatin1();
    // Times are kept as JSON numbers. A missing key reads as 0, which for failed means it never
    // failed.
    e.checkedMs = qint64(json.value(QStringLiteral("checked")).toDouble());
    e.failedMs = qint64(json.value(QStringLiteral("failed")).toDouble());
    // hasImage says only that the PNG file exists; whether it decodes is learnt in image().
    e.hasImage = QFileInfo(imagePath(address)).isFile();
    return e;
}

QImage LogoCache::image(const QUrl& address)
{
    const QString path = imagePath(address);
    QByteArray bytes = readSmallFile(path);
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Forced to PNG because the cache writes nothing else. The size is read from the header before
    // any pixels are decoded.
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    // Our own files are small; another size means someone else's file.
    if (!size.isValid() || size.width() > 1024 || size.height() > 1024)
        return {};
    QImage image = reader.read();
    // Only a picture that decoded is marked used, so an unreadable file ages out in trim.
    if (!image.isNull())
        markUsed(path);
    return image;
}

bool LogoCache::writeEntry(const QUrl& address, const Entry& e)
{
    QJsonObject json;
    json.insert(QStringLiteral("address"), QString::fromLatin1(address.toEncoded(QUrl::FullyEncoded)));
    json.insert(QStringLiteral("etag"), QString::fromLatin1(e.etag));
    json.insert(QStringLiteral("lastModified"), QString::fromLatin1(e.lastModified));
    json.insert(QStringLiteral("checked"), double(e.checkedMs));
    json.insert(QStringLiteral("failed"), double(e.failedMs));
    // The folder may have been removed since construction; mkpath makes it again before the write.
    QDir().mkpath(folder_);
    return files::replaceFileWith(metaPath(address), QJsonDocument(json).toJson(QJsonDocument::Compact));
}

bool LogoCache::store(const QUrl& address, const QImage& image, const QByteArray& etag,
                      const QByteArray& lastModified, qint64 nowMs)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "png"))
            return false;
    }
    QDir().mkpath(folder_);
    // The picture first: a description never names a picture that is not there yet.
    if (!files::replaceFileWith(imagePath(address), png))
        return false;
    Entry e;
    // Validators too long to be real are not kept (nor sent back).
    e.etag = etag.size() <= 256 ? etag : QByteArray();
    e.lastModified = lastModified.size() <= 64 ? lastModified : QByteArray();
    e.checkedMs = nowMs;
    const bool ok = writeEntry(address, e);
    // Counts store and markFailed writes; the 64th since the last trim starts another. Between
    // trims the folder can run over its budget.
    if (++writesSinceTrim_ >= kWritesPerTrim)
        trim();
    return ok;
}

bool LogoCache::markChecked(const QUrl& address, qint64 nowMs)
{
    // Without a description there is nothing to confirm, so the result is false and nothing is
    // written.
    std::optional<Entry> e = entry(address);
    if (!e)
        return false;
    e->checkedMs = nowMs;
    // A confirmation clears the failure time, so the address is no longer held back by the retry
    // wait.
    e->failedMs = 0;
    // Also touches the picture, so a confirmed logo counts as recently used in trim.
    markUsed(imagePath(address));
    return writeEntry(address, *e);
}

bool LogoCache::markFailed(const QUrl& address, qint64 nowMs)
{
    // A first failure still writes a description, with empty validators and checked 0, so later
    // lookups see when it failed.
    Entry e = entry(address).value_or(Entry{});
    e.failedMs = nowMs;
    const bool ok = writeEntry(address, e);
    if (++writesSinceTrim_ >= kWritesPerTrim)
        trim();
    return ok;
}

qint64 LogoCache::bytesUsed() const
{
    qint64 total = 0;
    // Counts every file in the folder, not only the cache's own pairs as trim does.
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files)
        total += file.size();
    return total;
}

void LogoCache::trim()
{
    writesSinceTrim_ = 0;
    struct Kept {
        QString key;
        qint64 bytes = 0;
        QDateTime used;
    };
    QHash<QString, Kept> byKey;
    qint64 total = 0;
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        // Ours only: "<hash>.png" and "<hash>.json".
        const QString key = file.completeBaseName();
        // completeBaseName drops only the last suffix. Files with other names or suffixes are
        // never counted or removed.
        if (key.size() != 64 || (file.suffix() != u"png" && file.suffix() != u"json"))
            continue;
        Kept& k = byKey[key];
        k.key = key;
        k.bytes += file.size();
        // A key's time is the newer of its two files, so a recent check or failure rewriting the
        // JSON keeps the pair young.
        k.used = std::max(k.used, file.lastModified());
        total += file.size();
    }
    if (total <= budget_)
        return;
    std::vector<Kept> order(byKey.cbegin(), byKey.cend());
    // Oldest first. Example: with a budget of 100 and a total of 130, if the two oldest pairs hold
    // 20 and 15 bytes, both go: 110 is still over, 95 is not.
    std::sort(order.begin(), order.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
    QDir dir(folder_);
    for (const Kept& k : order) {
        if (total <= budget_)
            break;
        // Both files of a key go together, and the key's counted bytes leave the total.
        dir.remove(k.key + QStringLiteral(".png"));
        dir.remove(k.key + QStringLiteral(".json"));
        total -= k.bytes;
    }
}

}  // namespace vistrelo::logos
