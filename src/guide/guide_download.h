#pragma once

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>

#include <QNetworkReply>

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
    // Guides are large and servers slow: the fetch ends only when nothing arrives this long.
    std::chrono::milliseconds stallTimeout{20000};
    qint64 maxBytes = 512LL * 1024 * 1024;
    // What may wait for the disk before reading pauses.
    qint64 writeAheadBytes = 8LL * 1024 * 1024;
};

enum class DownloadOutcome {
    Updated,          // a new guide is in the cache
    NotModified,      // the server confirmed the cached guide
    HttpError,
    Stalled,          // no connection in time, or nothing arrived for too long
    TooLarge,
    RefusedRedirect,  // to a non-web address or from https down to http
    NotWebAddress,
    NetworkError,     // refused, reset, name not found, TLS failure, ...
    CacheError,       // could not be written to the cache folder
};

// Fetches one guide into its cache entry, revalidating with If-None-Match and
// If-Modified-Since when the cache holds it. The body goes to the file as it arrives; the
// cached guide is replaced only by a complete new one. The network is served on the
// caller's thread, the disk on a thread of its own: a large guide's writes and the flush
// before it replaces the old one would otherwise hold up the window for a long moment.
class GuideDownload : public QObject {
    Q_OBJECT

public:
    explicit GuideDownload(QObject* parent = nullptr);
    ~GuideDownload() override;

    void setLimits(const DownloadLimits& limits) { limits_ = limits; }
    // `now` is what the cache records as the time of the check.
    void start(const QUrl& address, const CacheEntry& entry, const QDateTime& now);
    bool isRunning() const { return reply_ != nullptr; }

signals:
    // Once per start, never from inside start().
    void finished(vistrelo::guide::DownloadOutcome outcome, const QString& detail);

private:
    void readBody();
    void concludeBody();
    void onWriterResult(quint64 generation, DownloadOutcome outcome, const QString& detail);
    void onMetaData();
    void onRedirected(const QUrl& to);
    void stopWith(DownloadOutcome outcome);
    void onReplyFinished();
    void endWith(DownloadOutcome outcome, const QString& detail);
    void dropReply();

    QNetworkAccessManager manager_;
    DownloadLimits limits_;
    QPointer<QNetworkReply> reply_;
    QUrl current_;
    CacheEntry entry_;
    QDateTime now_;
    qint64 received_ = 0;
    bool fileOpen_ = false;     // the writer has a file open for this fetch
    bool replyDone_ = false;    // the reply ended; what it holds is still being read
    bool committing_ = false;   // the writer is replacing the cached guide
    QThread writerThread_;
    QObject* writer_ = nullptr;  // lives on writerThread_
    // Bytes handed to the writer and not yet written: reading stops above writeAheadBytes,
    // so a disk slower than the network makes the server wait instead of filling memory.
    std::atomic<qint64> pending_{0};
    std::atomic<bool> waitingForWriter_{false};
    QTimer connectTimer_;
    QTimer stallTimer_;
    bool stopping_ = false;
    quint64 generation_ = 0;
    DownloadOutcome stopReason_ = DownloadOutcome::NetworkError;
};

}  // namespace vistrelo::guide
