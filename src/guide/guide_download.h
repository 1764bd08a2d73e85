#pragma once

#include "net/fetch.h"
#include "net/file_sink.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <chrono>

namespace vistrelo::guide {

// What the cache knows of a fetched guide, kept beside it.
struct CacheEntry {
    QString file;          // the guide as the server sent it
    QString metaFile;      // validators and the time of the last check
    QByteArray etag;
    QByteArray lastModified;
    QDateTime checkedAt;   // last successful fetch or revalidation (UTC)

    bool hasGuide() const;
    // Checked within `maxAge` of `now`: no need to ask the server again.
    bool isFresh(const QDateTime& now, std::chrono::seconds maxAge) const;
    bool saveMeta() const;
};

// The cache entry of `address` in `folder` (names from a hash of the address, so nothing
// in it reaches the file system as a path).
CacheEntry cacheEntryFor(const QString& folder, const QUrl& address);

struct DownloadLimits {
    std::chrono::milliseconds connectTimeout{10000};
    // Guides are large and servers slow: the fetch ends when nothing arrives this long,
    std::chrono::milliseconds stallTimeout{20000};
    // or when it has not ended this long after it started (a byte now and then would
    // otherwise hold the guides after it for ever).
    std::chrono::milliseconds deadline{std::chrono::minutes(5)};
    qint64 maxBytes = 512LL * 1024 * 1024;
    // What may wait for the disk before reading pauses.
    qint64 writeAheadBytes = 8LL * 1024 * 1024;
};

enum class DownloadOutcome {
    Updated,          // a new guide is in the cache
    NotModified,      // the server confirmed the cached guide
    HttpError,
    Stalled,          // nothing arrived for too long
    TimedOut,         // no connection in time, or not complete within the deadline
    TooLarge,
    RefusedRedirect,  // to a non-web address or from https down to http
    NotWebAddress,
    NetworkError,     // refused, reset, name not found, TLS failure, ...
    CacheError,       // could not be written to the cache folder
};

// Fetches one guide into its cache entry, revalidating with If-None-Match and
// If-Modified-Since when the cache holds it. The body goes to the file as it arrives
// (unpacked, when the server packed it for the transfer); the cached guide is replaced only
// by a complete new one. The network is served on the caller's thread, the disk on a
// thread of its own.
class GuideDownload : public QObject {
    Q_OBJECT

public:
    explicit GuideDownload(QObject* parent = nullptr);
    ~GuideDownload() override;

    void setLimits(const DownloadLimits& limits);
    // `now` is what the cache records as the time of the check.
    void start(const QUrl& address, const CacheEntry& entry, const QDateTime& now);
    bool isRunning() const { return running_; }

signals:
    // Once per start, never from inside start().
    void finished(vistrelo::guide::DownloadOutcome outcome, const QString& detail);

private:
    void onFetched(net::FetchOutcome outcome);
    void endWith(DownloadOutcome outcome, const QString& detail);

    net::Fetch fetch_;
    net::FileSink file_;
    CacheEntry entry_;
    QDateTime now_;
    bool running_ = false;
    quint64 generation_ = 0;
};

}  // namespace vistrelo::guide
