#pragma once

#include "logos/logo_cache.h"
#include "net/fetch.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <functional>

namespace vistrelo::logos {

class LogoWorker;

// What is drawn of one logo, made off the window's thread: the channel button's square
// picture and the banner's, each on its light plate where the logo is see-through, and the
// cached file the logo was kept in (for the desktop's media controls).
struct LogoPictures {
    QImage button;
    QImage banner;
    QString file;
};

// Channel logos for the window: fetched through the guarded fetch, at most
// kParallelFetches at once, decoded and kept on disk, all on a thread of their own. The
// window says which logos it wants, most wanted first; each arrives by ready() and is then
// at hand through find(). A logo that cannot be had is reported once by unavailable() and
// asked for again only after kRetryAfterMs.
class Logos : public QObject {
    Q_OBJECT

public:
    static constexpr int kParallelFetches = 4;
    static constexpr qint64 kMaxLogoBytes = 2 * 1024 * 1024;
    static constexpr qint64 kRevalidateAfterMs = 7LL * 24 * 3600 * 1000;
    static constexpr qint64 kRetryAfterMs = 24LL * 3600 * 1000;

    struct Options {
        QString folder = LogoCache::defaultFolder();
        qint64 budgetBytes = LogoCache::kDefaultBudget;
        int buttonSide = 32;
        int bannerHeight = 48;
        net::FetchLimits limits = defaultLimits();
        // Milliseconds since the epoch; the system clock when empty. Called on the logos'
        // thread.
        std::function<qint64()> clock;
    };
    // 2 MB, 10 s for the whole exchange; redirects and TLS as for every fetch.
    static net::FetchLimits defaultLimits();

    explicit Logos(Options options, QObject* parent = nullptr);
    ~Logos() override;

    // The logos wanted now, most wanted first. Replaces what was wanted before: addresses no
    // longer in the list are not started (a fetch already running ends as it would).
    void want(const QList<QUrl>& addresses);

    // The pictures of `address` once they arrived; null before, and when it has none.
    const LogoPictures* find(const QUrl& address) const;
    // The cached file of a logo that arrived in this run; empty otherwise.
    QString cachedFile(const QUrl& address) const { return files_.value(address); }
    const Options& options() const { return options_; }

signals:
    void ready(const QUrl& address);
    void unavailable(const QUrl& address);
    // Nothing wanted is waiting or running any more.
    void settled();

private:
    friend class LogoWorker;
    void received(const QUrl& address, const LogoPictures& pictures);
    void failed(const QUrl& address, qint64 atMs);

    Options options_;
    QThread thread_;
    LogoWorker* worker_ = nullptr;  // lives on thread_
    // Decoded pictures kept at hand, bounded by their bytes.
    // Keyed by the address itself: hashing its parts is cheaper than spelling it out, and
    // the window asks on every page.
    mutable QCache<QUrl, LogoPictures> pictures_;
    QHash<QUrl, QString> files_;
    QHash<QUrl, qint64> failedAt_;
    // The worker was last told that nothing is wanted: telling it again would only wake it.
    bool askedForNothing_ = false;
};

}  // namespace vistrelo::logos
