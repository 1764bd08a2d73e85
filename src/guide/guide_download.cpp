/*
 * Fetches one guide address into its cache entry. cacheEntryFor maps an address to a
 * "<hash>.guide" file and a "<hash>.json" record holding the validators and the time of the last
 * check. start sends conditional headers when a guide is already held and streams the body into
 * the file sink, whose drained signal resumes the paused fetch. onFetched turns the fetch's
 * outcome into the guide's, saves the record once the sink's earlier writes are done, and reports
 * through endWith. generation_ lets a callback from an earlier download end without effect.
 */
#include "guide/guide_download.h"

#include "files/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace vistrelo::guide {
namespace {

// The guide's outcome for the fetch's, where the two are the same.
DownloadOutcome guideOutcome(net::FetchOutcome outcome)
{
    // An empty answer counts as an HTTP error; a sink error means the cache file could not be
    // written.
    switch (outcome) {
    case net::FetchOutcome::Answer: return DownloadOutcome::Updated;
    case net::FetchOutcome::NotModified: return DownloadOutcome::NotModified;
    case net::FetchOutcome::EmptyAnswer:
    case net::FetchOutcome::HttpError: return DownloadOutcome::HttpError;
    case net::FetchOutcome::Stalled: return DownloadOutcome::Stalled;
    case net::FetchOutcome::TimedOut: return DownloadOutcome::TimedOut;
    case net::FetchOutcome::TooLarge: return DownloadOutcome::TooLarge;
    case net::FetchOutcome::RefusedRedirect: return DownloadOutcome::RefusedRedirect;
    case net::FetchOutcome::NotWebAddress: return DownloadOutcome::NotWebAddress;
    case net::FetchOutcome::NetworkError: return DownloadOutcome::NetworkError;
    case net::FetchOutcome::SinkError: return DownloadOutcome::CacheError;
    }
    // Reached only for a value outside the listed cases.
    return DownloadOutcome::NetworkError;
}

}  // namespace

bool CacheEntry::hasGuide() const
{
    // Checked on disk at each call, so a guide removed by the cache's pruning no longer counts.
    return QFileInfo(file).isFile();
}

bool CacheEntry::isFresh(const QDateTime& now, std::chrono::seconds maxAge) const
{
    // A check time in the future is never fresh, so a clock set back cannot keep an old guide.
    // With maxAge at 12 hours, a check 11 hours ago is fresh and one 13 hours ago is not.
    return hasGuide() && checkedAt.isValid() && checkedAt <= now && checkedAt.secsTo(now) < maxAge.count();
}

bool CacheEntry::saveMeta() const
{
    QJsonObject meta;
    meta.insert(QStringLiteral("etag"), QString::fromLatin1(etag));
    meta.insert(QStringLiteral("lastModified"), QString::fromLatin1(lastModified));
    meta.insert(QStringLiteral("checkedAt"), checkedAt.toUTC().toString(Qt::ISODate));
    // Returns whether the record was written.
    return files::replaceFileWith(metaFile, QJsonDocument(meta).toJson(QJsonDocument::Compact));
}

// The address a cache file is named after: without a password it carries (a provider's
// guide is fetched with its login in the query), so that no file name derives from one.
static QUrl cacheKeyOf(const QUrl& address)
{
    QUrl key = address;
    // Both the password of the user part and every "password" query item go, so two logins to one
    // address share one entry.
    key.setPassword(QString());
    QUrlQuery query(key);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        key.setQuery(query);
    }
    return key;
}

CacheEntry cacheEntryFor(const QString& folder, const QUrl& address)
{
    // 32 hex digits, the length cacheEntryName expects.
    const QByteArray hash =
        QCryptographicHash::hash(cacheKeyOf(address).toEncoded(), QCryptographicHash::Sha256).toHex().left(32);
    const QDir dir(folder);
    CacheEntry entry;
    entry.file = dir.filePath(QString::fromLatin1(hash + ".guide"));
    entry.metaFile = dir.filePath(QString::fromLatin1(hash + ".json"));
    QFile metaFile(entry.metaFile);
    // A missing, unreadable or oversized record leaves the validators empty and checkedAt invalid:
    // the entry is then never fresh and is fetched without conditions.
    if (metaFile.open(QIODevice::ReadOnly) && metaFile.size() < 64 * 1024) {
        const QJsonObject meta = QJsonDocument::fromJson(metaFile.readAll()).object();
        entry.etag = meta.value(QStringLiteral("etag")).toString().toLatin1();
        entry.lastModified = meta.value(QStringLiteral("lastModified")).toString().toLatin1();
        entry.checkedAt = QDateTime::fromString(meta.value(QStringLiteral("checkedAt")).toString(), Qt::ISODate);
    }
    return entry;
}

GuideDownload::GuideDownload(QObject* parent) : QObject(parent)
{
    // The defaults apply until the owner sets its own.
    setLimits(DownloadLimits());
    connect(&fetch_, &net::Fetch::finished, this, &GuideDownload::onFetched);
    // Back-pressure: the fetch is resumed once the sink has written what it held.
    connect(&file_, &net::FileSink::drained, &fetch_, &net::Fetch::resume);
}

GuideDownload::~GuideDownload() = default;

void GuideDownload::setLimits(const DownloadLimits& limits)
{
    net::FetchLimits fetchLimits;
    fetchLimits.connectTimeout = limits.connectTimeout;
    fetchLimits.deadline = limits.deadline;
    fetchLimits.stallTimeout = limits.stallTimeout;
    fetchLimits.maxBodyBytes = limits.maxBytes;
    fetch_.setLimits(fetchLimits);
    file_.setWriteAhead(limits.writeAheadBytes);
}

void GuideDownload::start(const QUrl& address, const CacheEntry& entry, const QDateTime& now)
{
    // Callbacks queued by an earlier download carry its older number and are ignored.
    ++generation_;
    running_ = true;
    entry_ = entry;
    now_ = now;
    net::Fetch::Headers validators;
    // Validators are sent only when the guide file exists; otherwise a "not modified" answer would
    // leave nothing to read.
    if (entry_.hasGuide()) {
        if (!entry_.etag.isEmpty())
            validators.append({"If-None-Match", entry_.etag});
        if (!entry_.lastModified.isEmpty())
            validators.append({"If-Modified-Since", entry_.lastModified});
    }
    file_.setPath(entry_.file);
    fetch_.start(address, file_, validators);
}

void GuideDownload::onFetched(net::FetchOutcome outcome)
{
    const quint64 generation = generation_;
    // Only the check time changes; the record is saved after the sink's pending writes, and the
    // end is reported only if no newer download has started.
    if (outcome == net::FetchOutcome::NotModified && entry_.hasGuide()) {
        entry_.checkedAt = now_;
        file_.afterWrites([entry = entry_] { entry.saveMeta(); },
                          [this, generation] {
                              if (generation == generation_)
                                  endWith(DownloadOutcome::NotModified, QString());
                          });
        return;
    }
    // A "not modified" answer with no guide held (for instance one removed meanwhile) is an HTTP
    // error.
    if (outcome != net::FetchOutcome::Answer) {
        const DownloadOutcome ours =
            outcome == net::FetchOutcome::NotModified ? DownloadOutcome::HttpError : guideOutcome(outcome);
        endWith(ours, ours == DownloadOutcome::CacheError ? QStringLiteral("cannot write %1").arg(entry_.file)
                                                          : fetch_.errorString());
        return;
    }
    // The answer's validators replace the old ones for the next conditional request.
    entry_.etag = fetch_.rawHeader("ETag");
    entry_.lastModified = fetch_.rawHeader("Last-Modified");
    entry_.checkedAt = now_;
    // After the last write: the writer works in order.
    file_.commit([entry = entry_] { entry.saveMeta(); },
                 [this, generation, file = entry_.file](bool committed) {
                     if (generation != generation_)
                         return;
                     endWith(committed ? DownloadOutcome::Updated : DownloadOutcome::CacheError,
                             committed ? QString() : QStringLiteral("cannot write %1").arg(file));
                 });
}

void GuideDownload::endWith(DownloadOutcome outcome, const QString& detail)
{
    // Cleared before the signal, so a handler sees the download as ended and may start the next
    // one.
    running_ = false;
    emit finished(outcome, detail);
}

}  // namespace vistrelo::guide
