/*
 * Keeps the programme guide for the channel list: it collects the guide sources, fetches stale web
 * guides into a cache one at a time, and reads every guide on a low-priority worker thread.
 * setChannels starts everything on its first call; refresh() queues the fetches, and each finished
 * download leads to the next one. readGuides() numbers each request for a read and cancels the
 * read in progress. Only the result of the newest read replaces data_, and settled() is emitted
 * once neither a fetch nor a read is outstanding. Cache entries that are evicted or fail to read
 * are remembered in notKeptAt_, so they are not fetched again until kMaxAge has passed.
 */
#include "guide/guide.h"

#include "guide/xmltv_reader.h"
#include "net/web_address.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace vistrelo::guide {
namespace {

// Turns a download outcome into the text used in log messages.
const char* outcomeName(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Updated: return "updated";
    case DownloadOutcome::NotModified: return "not modified";
    case DownloadOutcome::HttpError: return "HTTP error";
    case DownloadOutcome::Stalled: return "nothing arrived in time";
    case DownloadOutcome::TimedOut: return "took too long";
    case DownloadOutcome::TooLarge: return "too large";
    case DownloadOutcome::RefusedRedirect: return "refused redirect";
    case DownloadOutcome::NotWebAddress: return "not a web address";
    case DownloadOutcome::NetworkError: return "network error";
    case DownloadOutcome::CacheError: return "cache not writable";
    }
    return "?";
}

// Turns an XMLTV read result into the text used in log messages.
const char* resultName(ReadResult result)
{
    switch (result) {
    case ReadResult::Complete: return "complete";
    case ReadResult::NotXmltv: return "not an XMLTV guide";
    case ReadResult::XmlError: return "XML error";
    case ReadResult::GzipError: return "damaged compression";
    case ReadResult::TooLarge: return "too large";
    case ReadResult::Cancelled: return "cancelled";
    case ReadResult::TooDeep: return "nested too deep";
    case ReadResult::MarkupTooLong: return "an element too long";
    }
    return "?";
}

#ifdef __linux__
// Device, inode, modification time in nanoseconds and size: a file replaced by rename has a new
// inode even when its size and time are the same.
FileIdentity identityOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_size)};
}
#endif

}  // namespace

// What tells one version of a file from the next (a new guide replaces the old by rename).
FileIdentity identityOf(const QString& path)
{
#ifdef __linux__
    struct stat st {};
    // A missing file or anything other than a regular file gives the default identity.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return identityOf(st);
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // Without stat the device and inode are 0, so only the modification time (in ms) and the size
    // tell versions apart.
    return {0, 0, info.lastModified().toMSecsSinceEpoch(), info.size()};
#endif
}

namespace {

// An address without a scheme, a file URL, or an absolute path is treated as a local file.
bool isLocalSource(const QString& address)
{
    const QUrl url(address);
    return url.scheme().isEmpty() || url.isLocalFile() || address.startsWith(u'/');
}

// Opens a local guide only when it is a regular file: a FIFO would hold the reader in
// open() for ever, and a device such as /dev/zero never ends. Looked at before opening
// (opening some devices does something) and again on what was opened, whose identity
// goes to `opened`.
bool openRegularFile(QFile& file, FileIdentity* identity, QString* why)
{
    const QByteArray path = QFile::encodeName(file.fileName());
#ifdef __linux__
    struct stat before {};
    if (::stat(path.constData(), &before) != 0) {
        *why = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    // O_NONBLOCK keeps open() from waiting if a FIFO has replaced the regular file since the stat
    // above; O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return false;
    }
    struct stat opened {};
    // The second check is made on the file that was actually opened, so a swap between stat and
    // open is caught.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("not a regular file");
        return false;
    }
    *identity = identityOf(opened);
    // On success QFile owns the descriptor and closes it; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return false;
    }
    return true;
#else
    if (!QFileInfo(file.fileName()).isFile()) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    *identity = identityOf(file.fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    return true;
#endif
}

QString shownAddress(const QString& address)
{
    // User info and query are removed before logging, and the text is cut to 200 characters.
    return QUrl(address).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(200);
}

}  // namespace

QStringList settingsGuideSources()
{
    return splitGuideAddresses(settings::read(settings::kGuideSources));
}

Guide::Guide(QObject* parent)
    : QObject(parent),
      cacheFolder_(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/guide")),
      nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // workerContext_ has no parent so it can move to the worker thread; it is deleted there once
    // the thread's loop ends.
    connect(&download_, &GuideDownload::finished, this, &Guide::onDownloaded);
    workerContext_ = new QObject;
    workerContext_->moveToThread(&worker_);
    connect(&worker_, &QThread::finished, workerContext_, &QObject::deleteLater);
    worker_.setObjectName(QStringLiteral("guide reader"));
    worker_.start(QThread::LowPriority);
#ifdef __linux__
    // Qt's thread priorities do nothing under Linux's default scheduler; a higher nice
    // value for this one thread does, so that the window's thread wins a busy CPU.
    QMetaObject::invokeMethod(workerContext_, [] { setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10); });
#endif
    // A program left running for days fetches its guides again as they age.
    staleCheck_.setInterval(std::chrono::minutes(30));
    // A fetch already running will go through the sources anyway, so the timer skips it.
    connect(&staleCheck_, &QTimer::timeout, this, [this] {
        if (!fetchRunning_)
            refresh();
    });
}

Guide::~Guide()
{
    // The read under way stops within one chunk of the guide; one queued behind it ends
    // before it begins.
    if (readCancel_)
        *readCancel_ = true;
    // wait() blocks until the worker has stopped, so no worker task that captures `this` can run
    // after the destructor.
    worker_.quit();
    worker_.wait();
}

void Guide::setHeaderSources(const QString& addresses)
{
    // Asked again at every list load: the same header is not split again.
    if (addresses == headerText_ && !headerText_.isNull())
        return;
    // Stored as a non-null string, so later calls with a null or empty header are skipped by the
    // check above.
    headerText_ = addresses.isNull() ? QStringLiteral("") : addresses;
    QStringList list;
    qsizetype refused = 0, over = 0;
    QString firstRefused;
    for (const QString& address : splitGuideAddresses(addresses)) {
        if (!net::isFetchableAddress(QUrl(address))) {
            // Counts every refused address but keeps only the first for the warning.
            if (refused++ == 0)
                firstRefused = address;
        } else if (list.size() < kMaxHeaderSources) {
            list.append(address);
        } else {
            ++over;
        }
    }
    if (refused > 0)
        qWarning().noquote() << "Guide: the playlist names" << refused
                             << "guide sources that are not web addresses; left out, first:"
                             << shownAddress(firstRefused);
    if (over > 0)
        qWarning().noquote() << "Guide: the playlist names" << over << "guide sources more than the"
                             << kMaxHeaderSources << "taken; left out";
    // An unchanged list after filtering causes no new fetch.
    if (list == headerSources_)
        return;
    headerSources_ = list;
    if (started_)
        refresh();
}

void Guide::setChannels(const QList<ChannelKey>& channels)
{
    // The first call always goes through, even with an empty list, because it starts the timer and
    // the first refresh.
    if (started_ && channels == channels_)
        return;
    channels_ = channels;
    if (!started_) {
        started_ = true;
        staleCheck_.start();
        refresh();
    } else {
        // Channels do not change the sources, so only a new read is needed, not a fetch.
        readGuides();
    }
}

QList<Guide::Source> Guide::sources() const
{
    QStringList addresses = headerSources_;
    // Header sources come first; an address in the settings that the header already names is not
    // added a second time.
    QSet<QString> seen(addresses.cbegin(), addresses.cend());
    for (const QString& address : settingsGuideSources()) {
        if (!seen.contains(address)) {
            seen.insert(address);
            addresses.append(address);
        }
    }
    QList<Source> out;
    for (const QString& address : addresses) {
        Source source;
        source.address = address;
        // Only the user's own setting names local files (the header's are web addresses).
        if (isLocalSource(address)) {
            const QUrl url(address);
            // A file URL becomes its local path; a bare path is used as it is.
            source.localFile = url.isLocalFile() ? url.toLocalFile() : address;
        } else {
            source.url = QUrl(address);
            // Web guides are read from their cache file; metaFile holds the record that decides
            // whether the cache is fresh.
            const CacheEntry entry = cacheEntryFor(cacheFolder_, source.url);
            source.localFile = entry.file;
            source.metaFile = entry.metaFile;
        }
        out.append(source);
    }
    return out;
}

bool Guide::notKeptLately(const QString& address) const
{
    const auto it = notKeptAt_.constFind(address);
    // True only when the address was dropped within the last kMaxAge.
    return it != notKeptAt_.cend() && nowMs_() - *it < std::chrono::milliseconds(kMaxAge).count();
}

void Guide::refresh()
{
    // A refresh during a fetch would clear toFetch_ while a download is under way.
    if (fetchRunning_)
        return;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs_(), Qt::UTC);
    toFetch_.clear();
    const QList<Source> all = sources();
    pruneCache(all);
    for (const Source& source : all) {
        // Only web sources are fetched, and only those neither dropped lately nor still fresh in
        // the cache.
        if (!source.url.isEmpty() && !notKeptLately(source.address)
            && !cacheEntryFor(cacheFolder_, source.url).isFresh(now, kMaxAge))
            toFetch_.append(source);
    }
    // What the cache and the local files hold shows at once; fetched guides follow.
    readGuides();
    // Cleared after the read above, so only downloads from this round can trigger a new read.
    anyUpdated_ = false;
    fetchRunning_ = !toFetch_.isEmpty();
    if (fetchRunning_)
        fetchNext();
}

void Guide::fetchNext()
{
    if (toFetch_.isEmpty()) {
        fetchRunning_ = false;
        // A read started here emits settled() from applyRead once it is applied.
        if (anyUpdated_)
            readGuides();
        else if (readGeneration_ == appliedGeneration_)
            emit settled();
        return;
    }
    fetching_ = toFetch_.takeFirst();
    download_.start(fetching_.url, cacheEntryFor(cacheFolder_, fetching_.url),
                    QDateTime::fromMSecsSinceEpoch(nowMs_(), Qt::UTC));
}

void Guide::pruneCache(const QList<Source>& sources)
{
    QStringList named;
    QHash<QString, QString> addressOf;
    for (const Source& source : sources) {
        if (source.url.isEmpty())
            continue;
        // Cache entries are named after the file name of each web source's cache file.
        const QString name = cacheEntryName(QFileInfo(source.localFile).fileName());
        named.append(name);
        addressOf.insert(name, source.address);
    }
    const qint64 now = nowMs_();
    markNamed(cacheFolder_, named, now);
    // The entries named here are evicted to keep the cache within cachePolicy_; their addresses go
    // into notKeptAt_ so refresh() does not fetch them again at once.
    for (const QString& name : guide::pruneCache(cacheFolder_, named, now, cachePolicy_)) {
        const QString address = addressOf.value(name);
        qWarning().noquote() << "Guide" << shownAddress(address) << "not kept: the guide cache holds no more than"
                             << cachePolicy_.maxTotalBytes / (1024 * 1024) << "MiB";
        notKeptAt_.insert(address, now);
    }
}

void Guide::onDownloaded(DownloadOutcome outcome, const QString& detail)
{
    if (outcome == DownloadOutcome::Updated) {
        anyUpdated_ = true;
        // The new file may have pushed the cache over its limit.
        pruneCache(sources());
    } else if (outcome != DownloadOutcome::NotModified) {
        qWarning().noquote() << "Guide" << fetching_.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                             << "not fetched:" << outcomeName(outcome) << detail
                             << (QFile::exists(fetching_.localFile) ? "(the cached guide is used)" : "");
    }
    // Every outcome moves on to the next source, so a failing source never stops the others.
    fetchNext();
}

void Guide::readGuides()
{
    // Every request for a read advances the generation, even one merged into a read that is
    // already queued.
    ++readGeneration_;
    // The read under way is for sources or channels no longer current.
    if (readCancel_)
        *readCancel_ = true;
    // At most one startRead is queued; it reads sources() and channels_ as they stand when it
    // runs.
    if (readQueued_)
        return;
    readQueued_ = true;
    QMetaObject::invokeMethod(this, &Guide::startRead, Qt::QueuedConnection);
}

void Guide::startRead()
{
    readQueued_ = false;
    struct File {
        QString address;
        QString path;
        QString metaFile;  // a cached guide's record; empty for a local file
    };
    QList<File> files;
    for (const Source& source : sources()) {
        if (QFile::exists(source.localFile))
            files.append({source.address, source.localFile, source.metaFile});
        else if (source.url.isEmpty())
            qWarning().noquote() << "Guide file not found:" << source.localFile;
    }
    // The worker gets copies of the file list and channels_ and never touches the Guide's members;
    // it uses `this` only to post the result back.
    const quint64 generation = readGeneration_;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    readCancel_ = cancel;
    ReadScope scope;
    scope.nowMs = nowMs_();
    scope.cancel = cancel.get();
    QMetaObject::invokeMethod(workerContext_, [this, generation, files, scope, cancel, channels = channels_]() mutable {
        // Set by a newer readGuides() or by the destructor before this task got to run.
        if (*cancel)
            return;  // superseded while it waited
        // Normalising thousands of names is work for the worker too.
        scope.wanted = WantedChannels::of(channels);
        auto data = std::make_shared<GuideData>();
        QList<BadCacheFile> bad;
        for (const File& source : files) {
            QFile file(source.path);
            FileIdentity identity;
            QString why;
            if (!openRegularFile(file, &identity, &why)) {
                qWarning().noquote() << "Guide" << source.path << "cannot be read:" << why;
                continue;
            }
            // With no channels wanted, each file is still opened, so unreadable ones are still
            // reported, but none of them is parsed.
            if (scope.wanted.isEmpty())
                continue;
            const ReadReport report = readXmltv(file, scope, *data);
            // A cancelled read posts nothing; the read that replaced it will.
            if (report.result == ReadResult::Cancelled)
                return;
            if (report.result == ReadResult::Complete)
                continue;
            const bool cached = !source.metaFile.isEmpty();
            qWarning().noquote() << "Guide" << (cached ? shownAddress(source.address) : source.path)
                                 << "read in part:" << resultName(report.result) << report.message
                                 << (cached ? "(dropped from the cache)" : "");
            // The identity taken at open lets dropBadCacheFile check that the same file is still
            // there.
            if (cached)
                bad.append({source.address, source.path, source.metaFile, identity});
        }
        data->finish();
        QMetaObject::invokeMethod(
            this, [this, generation, data, bad] { applyRead(generation, data, bad); }, Qt::QueuedConnection);
    });
}

void Guide::applyRead(quint64 generation, std::shared_ptr<GuideData> data, const QList<BadCacheFile>& bad)
{
    // Bad files are dropped even when the result is from an old generation.
    for (const BadCacheFile& file : bad)
        dropBadCacheFile(file);
    // A result from an older generation is discarded; the newer read is still to come.
    if (generation != readGeneration_)
        return;
    appliedGeneration_ = generation;
    // The old programmes are freed on the worker: a large guide's take milliseconds.
    QMetaObject::invokeMethod(workerContext_, [old = std::move(data_)]() mutable { old.reset(); });
    data_ = std::move(data);
    emit updated();
    if (!fetchRunning_)
        emit settled();
}

void Guide::dropBadCacheFile(const BadCacheFile& bad)
{
    // A guide that does not read would be read again at every start; it is fetched again
    // instead, once kMaxAge has passed. Not when a newer guide has taken its place, or is
    // being written.
    if (fetchRunning_ && fetching_.localFile == bad.file)
        return;
    // A different identity means a newer guide has replaced the file since it was read.
    if (identityOf(bad.file) != bad.identity)
        return;
    QFile::remove(bad.file);
    QFile::remove(bad.metaFile);
    // Keeps refresh() from fetching the address again before kMaxAge has passed.
    notKeptAt_.insert(bad.address, nowMs_());
}

NowNext Guide::nowNext(const ChannelKey& channel) const
{
    // Empty until the first read has been applied.
    return data_ ? data_->nowNext(channel, nowMs_()) : NowNext{};
}

bool Guide::isBusy() const
{
    // Busy while a fetch runs or while a requested read has not yet been applied.
    return fetchRunning_ || readGeneration_ != appliedGeneration_;
}

}  // namespace vistrelo::guide
