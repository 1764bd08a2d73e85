#pragma once

#include "guide/channel_match.h"
#include "guide/guide_cache.h"
#include "guide/guide_data.h"
#include "guide/guide_download.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace vistrelo::guide {

// Where guides come from: the playlist header's addresses, then the settings' [Guide]
// Sources= (addresses or local files, comma-separated).
QStringList settingsGuideSources();

// A version of a file: device, inode, modification time (ns) and size; all 0 for none.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const QString& path);

// Guide sources taken from a playlist header; the rest are left out with a warning.
inline constexpr int kMaxHeaderSources = 16;

// The programme guide of the channel list: fetches the guides in the background, keeps
// them in the per-user cache, reads them on a worker thread and answers now/next
// questions on the window's thread. Problems are logged, never shown.
class Guide : public QObject {
    Q_OBJECT

public:
    explicit Guide(QObject* parent = nullptr);
    ~Guide() override;

    // Defaults: QStandardPaths::CacheLocation + "/guide"; the system clock.
    void setCacheFolder(const QString& folder) { cacheFolder_ = folder; }
    void setClock(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }
    void setDownloadLimits(const DownloadLimits& limits) { download_.setLimits(limits); }
    void setCachePolicy(const CachePolicy& policy) { cachePolicy_ = policy; }
    // Guides are asked for again once the last check is older than this.
    static constexpr std::chrono::hours kMaxAge{12};

    // The playlist header's guide addresses (url-tvg / x-tvg-url, comma-separated). A
    // header is outside input: only http and https addresses are taken from it, the first
    // kMaxHeaderSources of them.
    void setHeaderSources(const QString& addresses);
    // The channels of the list. The first call starts the guide; later calls with other
    // channels read the guides again for them. Requests made together (new header sources
    // and new channels after a list loads) make one read.
    void setChannels(const QList<ChannelKey>& channels);
    // Reads the sources again and fetches stale ones.
    void refresh();

    NowNext nowNext(const ChannelKey& channel) const;
    qint64 now() const { return nowMs_(); }
    std::shared_ptr<const GuideData> data() const { return data_; }
    // True while a fetch or a read is under way.
    bool isBusy() const;

signals:
    // New programmes are in data().
    void updated();
    // A fetch round and the read after it ended (whatever came of them).
    void settled();

private:
    struct Source {
        QString address;
        QUrl url;           // web address; empty for a local file
        QString localFile;  // the file read: the cache entry's, or the local file
        QString metaFile;   // the cache entry's record; empty for a local file
    };
    // A cached guide that did not read, as it was when read.
    struct BadCacheFile {
        QString address;
        QString file;
        QString metaFile;
        FileIdentity identity;
    };
    QList<Source> sources() const;
    // Keeps the cache within its policy; sources whose guides it removed are not fetched
    // again before kMaxAge has passed.
    void pruneCache(const QList<Source>& sources);
    void fetchNext();
    void onDownloaded(DownloadOutcome outcome, const QString& detail);
    // Asks for a read of every guide; requests until the event loop runs again make one.
    void readGuides();
    void startRead();
    void applyRead(quint64 generation, std::shared_ptr<GuideData> data, const QList<BadCacheFile>& bad);
    void dropBadCacheFile(const BadCacheFile& bad);
    bool notKeptLately(const QString& address) const;

    QString cacheFolder_;
    CachePolicy cachePolicy_;
    std::function<qint64()> nowMs_;
    QString headerText_;  // as last given
    QStringList headerSources_;
    QList<ChannelKey> channels_;
    bool started_ = false;

    GuideDownload download_;
    QList<Source> toFetch_;
    Source fetching_;
    bool anyUpdated_ = false;
    bool fetchRunning_ = false;
    QTimer staleCheck_;

    // Guides dropped from the cache (they did not read, or did not fit), by address, with
    // the time: not fetched again before kMaxAge has passed.
    QHash<QString, qint64> notKeptAt_;

    QThread worker_;
    QObject* workerContext_ = nullptr;  // lives on worker_
    // Each read has a flag of its own, set when a newer read supersedes it (or the guide
    // goes): a read queued behind it then ends before it begins.
    std::shared_ptr<std::atomic<bool>> readCancel_;
    bool readQueued_ = false;
    quint64 readGeneration_ = 0;     // the latest read asked for
    quint64 appliedGeneration_ = 0;  // the latest read shown
    std::shared_ptr<const GuideData> data_;
};

}  // namespace vistrelo::guide
