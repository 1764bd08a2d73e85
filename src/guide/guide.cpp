#include "guide/guide.h"

#include "guide/xmltv_reader.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vistrelo::guide {
namespace {

const char* outcomeName(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Updated: return "updated";
    case DownloadOutcome::NotModified: return "not modified";
    case DownloadOutcome::HttpError: return "HTTP error";
    case DownloadOutcome::Stalled: return "nothing arrived in time";
    case DownloadOutcome::TooLarge: return "too large";
    case DownloadOutcome::RefusedRedirect: return "refused redirect";
    case DownloadOutcome::NotWebAddress: return "not a web address";
    case DownloadOutcome::NetworkError: return "network error";
    case DownloadOutcome::CacheError: return "cache not writable";
    }
    return "?";
}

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

bool isLocalSource(const QString& address)
{
    const QUrl url(address);
    return url.scheme().isEmpty() || url.isLocalFile() || address.startsWith(u'/');
}

}  // namespace

QStringList settingsGuideSources()
{
    QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    // An unquoted "a, b" in the INI file already comes back as a list.
    QStringList out;
    for (const QString& item : settings.value(QStringLiteral("Guide/Sources")).toStringList()) {
        for (const QString& address : splitGuideAddresses(item)) {
            if (!out.contains(address))
                out.append(address);
        }
    }
    return out;
}

Guide::Guide(QObject* parent)
    : QObject(parent),
      cacheFolder_(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/guide")),
      nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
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
    connect(&staleCheck_, &QTimer::timeout, this, [this] {
        if (!fetchRunning_)
            refresh();
    });
}

Guide::~Guide()
{
    cancelRead_ = true;
    worker_.quit();
    worker_.wait();
}

void Guide::setHeaderSources(const QString& addresses)
{
    const QStringList list = splitGuideAddresses(addresses);
    if (list == headerSources_)
        return;
    headerSources_ = list;
    if (started_)
        refresh();
}

void Guide::setChannels(const QList<ChannelKey>& channels)
{
    if (started_ && channels == channels_)
        return;
    channels_ = channels;
    if (!started_) {
        started_ = true;
        staleCheck_.start();
        refresh();
    } else {
        readGuides();
    }
}

QList<Guide::Source> Guide::sources() const
{
    QStringList addresses = headerSources_;
    for (const QString& address : settingsGuideSources()) {
        if (!addresses.contains(address))
            addresses.append(address);
    }
    QList<Source> out;
    for (const QString& address : addresses) {
        Source source;
        source.address = address;
        if (isLocalSource(address)) {
            const QUrl url(address);
            source.localFile = url.isLocalFile() ? url.toLocalFile() : address;
        } else {
            source.url = QUrl(address);
            source.localFile = cacheEntryFor(cacheFolder_, source.url).file;
        }
        out.append(source);
    }
    return out;
}

void Guide::refresh()
{
    if (fetchRunning_)
        return;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs_(), Qt::UTC);
    toFetch_.clear();
    for (const Source& source : sources()) {
        if (!source.url.isEmpty() && !cacheEntryFor(cacheFolder_, source.url).isFresh(now, kMaxAge))
            toFetch_.append(source);
    }
    // What the cache and the local files hold shows at once; fetched guides follow.
    readGuides();
    anyUpdated_ = false;
    fetchRunning_ = !toFetch_.isEmpty();
    if (fetchRunning_)
        fetchNext();
}

void Guide::fetchNext()
{
    if (toFetch_.isEmpty()) {
        fetchRunning_ = false;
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

void Guide::onDownloaded(DownloadOutcome outcome, const QString& detail)
{
    if (outcome == DownloadOutcome::Updated)
        anyUpdated_ = true;
    else if (outcome != DownloadOutcome::NotModified)
        qWarning().noquote() << "Guide" << fetching_.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                             << "not fetched:" << outcomeName(outcome) << detail
                             << (QFile::exists(fetching_.localFile) ? "(the cached guide is used)" : "");
    fetchNext();
}

void Guide::readGuides()
{
    QStringList files;
    for (const Source& source : sources()) {
        if (QFile::exists(source.localFile))
            files.append(source.localFile);
        else if (source.url.isEmpty())
            qWarning().noquote() << "Guide file not found:" << source.localFile;
    }
    const quint64 generation = ++readGeneration_;
    ReadScope scope;
    scope.nowMs = nowMs_();
    scope.cancel = &cancelRead_;
    // Stops a read still running for channels or files no longer current.
    cancelRead_ = true;
    QMetaObject::invokeMethod(workerContext_, [this, generation, files, scope, channels = channels_]() mutable {
        cancelRead_ = false;
        // Normalising thousands of names is work for the worker too.
        scope.wanted = WantedChannels::of(channels);
        auto data = std::make_shared<GuideData>();
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning().noquote() << "Guide" << path << "cannot be read:" << file.errorString();
                continue;
            }
            const ReadReport report = scope.wanted.isEmpty() ? ReadReport{} : readXmltv(file, scope, *data);
            if (report.result == ReadResult::Cancelled)
                return;
            if (report.result != ReadResult::Complete)
                qWarning().noquote() << "Guide" << path << "read in part:" << resultName(report.result)
                                     << report.message;
        }
        data->finish();
        QMetaObject::invokeMethod(
            this, [this, generation, data] { applyRead(generation, data); }, Qt::QueuedConnection);
    });
}

void Guide::applyRead(quint64 generation, std::shared_ptr<GuideData> data)
{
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

NowNext Guide::nowNext(const ChannelKey& channel) const
{
    return data_ ? data_->nowNext(channel, nowMs_()) : NowNext{};
}

bool Guide::isBusy() const
{
    return fetchRunning_ || readGeneration_ != appliedGeneration_;
}

}  // namespace vistrelo::guide
