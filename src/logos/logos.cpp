/*
 * Loads channel logos off the caller's thread and hands them back ready to draw. Logos filters a
 * wish list against its decoded pictures and recent failures, then posts it to a LogoWorker living
 * on its own QThread. The worker's pump serves each address from a local file, the disk cache or
 * one of kParallelFetches fetch slots, then revalidates stale cached logos. Results come back to
 * Logos as queued calls: received keeps the plated pictures in a cost-bounded cache and emits
 * ready, while failed records the time and emits unavailable.
 */
#include "logos/logos.h"

#include "logos/logo_image.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

namespace vistrelo::logos {
namespace {

// The size a logo is kept at on disk: what the banner and the desktop show, and more than a
// button needs.
constexpr int kCachedSide = 128;
// Logos taken from the disk cache between two looks at the event loop, so that a new wish
// list is seen soon.
constexpr int kCacheReadsPerTurn = 8;
// What the window keeps decoded, in bytes.
constexpr int kPicturesKept = 16 * 1024 * 1024;

// Both pictures' bytes plus 256 for the entry, counted against kPicturesKept. Example: a 128x128
// button and a 96x48 banner cost 65536 + 18432 + 256 = 84224.
int costOf(const LogoPictures& p)
{
    return int(p.button.sizeInBytes() + p.banner.sizeInBytes()) + 256;
}

}  // namespace

// Connecting may take 5 s and the whole fetch 10 s, and the body is capped at kMaxLogoBytes.
net::FetchLimits Logos::defaultLimits()
{
    net::FetchLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(5000);
    limits.deadline = std::chrono::milliseconds(10000);
    limits.maxBodyBytes = kMaxLogoBytes;
    return limits;
}

// The logos' own thread: the wish list, the fetches, decoding and the disk cache.
class LogoWorker : public QObject {
public:
    LogoWorker(Logos& owner, const Logos::Options& options) : owner_(owner), options_(options) {}

    // Replaces the queue rather than adding to it, so addresses from an earlier list that have not
    // started yet are dropped.
    void want(const QList<QUrl>& addresses)
    {
        queue_ = addresses;
        schedulePump();
    }

private:
    // One fetch and its buffer, reused from fetch to fetch. busy is set while a fetch runs, and
    // revalidating when that fetch sent kept validators.
    struct Slot {
        std::unique_ptr<net::Fetch> fetch;
        net::MemorySink sink;
        QUrl address;
        bool revalidating = false;
        bool busy = false;
    };
    struct Revalidation {
        QUrl address;
        LogoCache::Entry entry;
    };

    // A supplied clock replaces the wall clock; both give ms since the epoch.
    qint64 now() const { return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch(); }

    LogoCache& cache()
    {
        // Made on first use, which is on the worker's thread, so the folder is created and trimmed
        // there rather than on the owner's thread.
        if (!cache_)
            cache_.emplace(options_.folder, options_.budgetBytes);
        return *cache_;
    }

    void schedulePump()
    {
        // Several wishes or finishes in one turn lead to a single pump, run after the current
        // event.
        if (pumpScheduled_)
            return;
        pumpScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            pumpScheduled_ = false;
            pump();
        });
    }

    bool inFlight(const QUrl& address) const
    {
        for (const Slot& slot : slots_) {
            if (slot.busy && slot.address == address)
                return true;
        }
        return false;
    }

    Slot* freeSlot()
    {
        for (Slot& slot : slots_) {
            if (!slot.busy)
                return &slot;
        }
        return nullptr;
    }

    void pump()
    {
        int cacheReads = 0;
        while (!queue_.isEmpty()) {
            const QUrl address = queue_.constFirst();
            // Already being fetched: dropping it avoids a second fetch, and the running one will
            // deliver it.
            if (inFlight(address)) {
                queue_.removeFirst();
                continue;
            }
            if (address.isLocalFile()) {
                queue_.removeFirst();
                readLocal(address);
                // After 8 file or cache reads the pump yields to the event loop, so a newer want()
                // can replace the queue before the rest is read.
                if (++cacheReads >= kCacheReadsPerTurn)
                    return schedulePump();
                continue;
            }
            const std::optional<LogoCache::Entry> entry = cache().entry(address);
            if (entry && entry->hasImage) {
                queue_.removeFirst();
                const QImage image = cache().image(address);
                if (!image.isNull()) {
                    deliver(address, image, cache().imagePath(address));
                    const qint64 t = now();
                    // A logo shown from the cache is asked about again once its check is older
                    // than kRevalidateAfterMs and its last failure older than kRetryAfterMs.
                    if (t - entry->checkedMs >= Logos::kRevalidateAfterMs && t - entry->failedMs >= Logos::kRetryAfterMs)
                        revalidations_.append({address, *entry});
                    if (++cacheReads >= kCacheReadsPerTurn)
                        return schedulePump();
                    continue;
                }
                // Put back in front: with hasImage set it skips the failure check below and goes
                // to a fresh fetch, or waits first in the queue for a free slot.
                queue_.prepend(address);  // unreadable: fetched again below
            }
            // A description with no picture and a recent failure: reported failed with the old
            // time, and not fetched.
            if (entry && !entry->hasImage && now() - entry->failedMs < Logos::kRetryAfterMs) {
                queue_.removeFirst();
                reportFailure(address, entry->failedMs);
                continue;
            }
            Slot* slot = freeSlot();
            // Every slot is busy: the rest of the queue waits until finished() schedules the next
            // pump.
            if (!slot)
                return;
            queue_.removeFirst();
            start(*slot, address, std::nullopt);
        }
        // Nothing new is wanted: the kept logos past their week are asked about.
        while (!revalidations_.isEmpty()) {
            Slot* slot = freeSlot();
            if (!slot)
                return;
            const Revalidation r = revalidations_.takeFirst();
            // Revalidations start only once the queue is empty. One whose address is already in
            // flight is dropped.
            if (!inFlight(r.address))
                start(*slot, r.address, r.entry);
        }
        // settled is posted only when the queue and the revalidations are empty and no slot is
        // busy.
        if (!freeSlot() || std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }))
            return;
        QMetaObject::invokeMethod(&owner_, [o = &owner_] { emit o->settled(); }, Qt::QueuedConnection);
    }

    void start(Slot& slot, const QUrl& address, const std::optional<LogoCache::Entry>& kept)
    {
        // A slot's Fetch is made once and kept. Capturing the slot's address works because slots_
        // is a fixed array owned by the worker.
        if (!slot.fetch) {
            slot.fetch = std::make_unique<net::Fetch>();
            slot.fetch->setLimits(options_.limits);
            Slot* s = &slot;
            connect(slot.fetch.get(), &net::Fetch::finished, this,
                    [this, s](net::FetchOutcome outcome) { finished(*s, outcome); });
        }
        net::Fetch::Headers headers;
        // Conditional headers go only with a revalidation, built from the validators the cache
        // kept.
        if (kept) {
            if (!kept->etag.isEmpty())
                headers.append({"If-None-Match", kept->etag});
            if (!kept->lastModified.isEmpty())
                headers.append({"If-Modified-Since", kept->lastModified});
        }
        slot.address = address;
        slot.revalidating = kept.has_value();
        slot.busy = true;
        slot.fetch->start(address, slot.sink, headers);
    }

    void finished(Slot& slot, net::FetchOutcome outcome)
    {
        // Copied before the slot is cleared, since the next pump may reuse the slot at once.
        const QUrl address = slot.address;
        const bool revalidating = slot.revalidating;
        slot.busy = false;
        slot.address = QUrl();
        QByteArray body = slot.sink.take();
        const qint64 t = now();
        // A 304 counts only for a revalidation; after a first fetch it falls into the failure
        // branch below.
        if (outcome == net::FetchOutcome::NotModified && revalidating) {
            cache().markChecked(address, t);
        } else if (outcome == net::FetchOutcome::Answer) {
            QString why;
            // Decoded at 128 on a side for the disk. An SVG body is also passed to deliver, which
            // renders it at each size drawn.
            const QImage kept = decodeLogo(body, kCachedSide, &why);
            if (kept.isNull()) {
                qInfo("logos: %s refused: %s", qPrintable(address.toDisplayString(QUrl::RemoveUserInfo)), qPrintable(why));
                failedFetch(address, revalidating, t);
            } else {
                const bool stored =
                    cache().store(address, kept, slot.fetch->rawHeader("ETag"), slot.fetch->rawHeader("Last-Modified"), t);
                // An SVG is drawn from itself at each size drawn, not from the picture kept.
                deliver(address, kept, stored ? cache().imagePath(address) : QString(), looksLikeSvg(body) ? body : QByteArray());
            }
        } else {
            qInfo("logos: %s not fetched: %s", qPrintable(address.toDisplayString(QUrl::RemoveUserInfo)),
                  qPrintable(slot.fetch->errorString()));
            failedFetch(address, revalidating, t);
        }
        schedulePump();
    }

    void failedFetch(const QUrl& address, bool revalidating, qint64 t)
    {
        // markFailed keeps the cached picture, so a failed revalidation leaves the logo in use.
        cache().markFailed(address, t);
        // A kept logo stays in use; only a logo never had is reported missing.
        if (!revalidating)
            reportFailure(address, t);
    }

    // A logo the list names as a file of this machine: read here, under the same size cap,
    // and only when it is a plain file (a device or a pipe would never end).
    void readLocal(const QUrl& address)
    {
        const QString path = address.toLocalFile();
        const QFileInfo info(path);
        QImage image;
        if (info.isFile() && info.size() <= Logos::kMaxLogoBytes) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                image = decodeLogo(file.read(Logos::kMaxLogoBytes + 1).left(Logos::kMaxLogoBytes), kCachedSide);
        }
        if (image.isNull())
            return reportFailure(address, now());
        // Kept like a fetched one: the desktop is only ever shown the cache's own files.
        const bool stored = cache().store(address, image, {}, {}, now());
        deliver(address, image, stored ? cache().imagePath(address) : QString());
    }

    void deliver(const QUrl& address, const QImage& image, const QString& file, const QByteArray& svg = {})
    {
        LogoPictures pictures;
        // The banner box is twice as wide as it is high: a bannerHeight of 48 gives 96x48.
        const QSize bannerBox(options_.bannerHeight * 2, options_.bannerHeight);
        // With SVG bytes each size is rendered afresh; otherwise the 128-side picture is scaled.
        const QImage forButton = svg.isEmpty() ? image : decodeLogo(svg, options_.buttonSide);
        const QImage forBanner = svg.isEmpty() ? image : decodeLogo(svg, bannerBox);
        pictures.button = platedLogo(forButton, options_.buttonSide);
        // The banner picture is only as large as the fitted logo, with no transparent margin: a
        // 128x32 logo in a 96x48 box gives a 96x24 banner.
        pictures.banner = platedLogo(forBanner, fittedSize(forBanner.size(), bannerBox));
        pictures.file = file;
        // Queued to the owner's thread, with the address and pictures captured by value.
        QMetaObject::invokeMethod(
            &owner_, [o = &owner_, address, pictures] { o->received(address, pictures); }, Qt::QueuedConnection);
    }

    void reportFailure(const QUrl& address, qint64 at)
    {
        QMetaObject::invokeMethod(&owner_, [o = &owner_, address, at] { o->failed(address, at); }, Qt::QueuedConnection);
    }

    Logos& owner_;
    const Logos::Options options_;
    std::optional<LogoCache> cache_;
    std::array<Slot, Logos::kParallelFetches> slots_;
    QList<QUrl> queue_;
    QList<Revalidation> revalidations_;
    bool pumpScheduled_ = false;
};

Logos::Logos(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    pictures_.setMaxCost(kPicturesKept);
    // Made without a parent so it can be moved to the thread; it is deleted when Logos is
    // destroyed.
    worker_ = new LogoWorker(*this, options_);
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("logos"));
    thread_.start();
}

Logos::~Logos()
{
    // The worker goes on its own thread, with its fetches and timers.
    QMetaObject::invokeMethod(worker_, [w = worker_] { delete w; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void Logos::want(const QList<QUrl>& addresses)
{
    const qint64 now = options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
    QList<QUrl> wanted;
    wanted.reserve(addresses.size());
    QSet<QUrl> seen;
    for (const QUrl& address : addresses) {
        // Addresses already decoded or repeated in the list are skipped, and so is one that failed
        // less than kRetryAfterMs ago.
        if (pictures_.contains(address) || seen.contains(address))
            continue;
        seen.insert(address);
        const auto failed = failedAt_.constFind(address);
        if (failed != failedAt_.cend() && now - *failed < kRetryAfterMs)
            continue;
        wanted.append(address);
    }
    // An empty list is passed on once, to clear the worker's queue; further empty lists are
    // dropped until a non-empty one is sent.
    if (wanted.isEmpty() && askedForNothing_)
        return;
    askedForNothing_ = wanted.isEmpty();
    QMetaObject::invokeMethod(worker_, [w = worker_, wanted] { w->want(wanted); }, Qt::QueuedConnection);
}

const LogoPictures* Logos::find(const QUrl& address) const
{
    return pictures_.object(address);
}

void Logos::received(const QUrl& address, const LogoPictures& pictures)
{
    failedAt_.remove(address);
    // files_ holds only addresses whose picture the disk cache could store.
    if (!pictures.file.isEmpty())
        files_.insert(address, pictures.file);
    auto* kept = new LogoPictures(pictures);
    // QCache owns the pictures and may delete this one or older ones once the total cost passes
    // kPicturesKept. A pointer from find() therefore holds only until the next insert.
    pictures_.insert(address, kept, costOf(*kept));
    emit ready(address);
}

void Logos::failed(const QUrl& address, qint64 atMs)
{
    // The failure time holds the address back in want() for kRetryAfterMs.
    failedAt_.insert(address, atMs);
    emit unavailable(address);
}

}  // namespace vistrelo::logos
