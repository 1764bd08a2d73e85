#include "guide/guide_download.h"

#include "update/list_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace vistrelo::guide {
namespace {

constexpr int kMaxRedirects = 5;
// What the reply holds unread before the server is made to wait.
constexpr qint64 kReadBufferBytes = 4LL * 1024 * 1024;

// The disk side of a fetch, on the writer thread: one cache file at a time, its generation
// the fetch's. Work for another generation than the open file's is dropped.
class CacheWriter : public QObject {
public:
    void open(quint64 generation, const QString& path)
    {
        cancel();
        generation_ = generation;
        failed_ = false;
        file_ = std::make_unique<QSaveFile>(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file_->open(QIODevice::WriteOnly))
            failed_ = true;
    }
    // False once this generation's file has failed.
    bool write(quint64 generation, const QByteArray& chunk)
    {
        if (generation != generation_ || !file_)
            return true;
        if (!failed_ && file_->write(chunk) != chunk.size())
            failed_ = true;
        return !failed_;
    }
    bool failed(quint64 generation) const { return generation == generation_ && failed_; }
    // Replaces the cached guide with the file written (flushed to disk first).
    bool commit(quint64 generation)
    {
        if (generation != generation_ || !file_ || failed_)
            return false;
        const bool ok = file_->commit();
        file_.reset();
        return ok;
    }
    void cancel()
    {
        if (file_) {
            file_->cancelWriting();
            file_.reset();
        }
    }

private:
    std::unique_ptr<QSaveFile> file_;
    quint64 generation_ = 0;
    bool failed_ = false;
};

}  // namespace

bool CacheEntry::hasGuide() const
{
    return QFileInfo(file).isFile();
}

bool CacheEntry::isFresh(const QDateTime& now, std::chrono::seconds maxAge) const
{
    return hasGuide() && checkedAt.isValid() && checkedAt <= now && checkedAt.secsTo(now) < maxAge.count();
}

bool CacheEntry::saveMeta() const
{
    QJsonObject meta;
    meta.insert(QStringLiteral("etag"), QString::fromLatin1(etag));
    meta.insert(QStringLiteral("lastModified"), QString::fromLatin1(lastModified));
    meta.insert(QStringLiteral("checkedAt"), checkedAt.toUTC().toString(Qt::ISODate));
    QSaveFile out(metaFile);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return out.commit();
}

CacheEntry cacheEntryFor(const QString& folder, const QUrl& address)
{
    const QByteArray hash =
        QCryptographicHash::hash(address.toEncoded(), QCryptographicHash::Sha256).toHex().left(32);
    const QDir dir(folder);
    CacheEntry entry;
    entry.file = dir.filePath(QString::fromLatin1(hash + ".guide"));
    entry.metaFile = dir.filePath(QString::fromLatin1(hash + ".json"));
    QFile metaFile(entry.metaFile);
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
    writer_ = new CacheWriter;
    writer_->moveToThread(&writerThread_);
    connect(&writerThread_, &QThread::finished, writer_, &QObject::deleteLater);
    writerThread_.setObjectName(QStringLiteral("guide cache writer"));
    writerThread_.start();
    manager_.setAutoDeleteReplies(false);
    connectTimer_.setSingleShot(true);
    stallTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] { stopWith(DownloadOutcome::Stalled); });
    connect(&stallTimer_, &QTimer::timeout, this, [this] { stopWith(DownloadOutcome::Stalled); });
}

GuideDownload::~GuideDownload()
{
    dropReply();
    writerThread_.quit();
    writerThread_.wait();
}

void GuideDownload::start(const QUrl& address, const CacheEntry& entry, const QDateTime& now)
{
    dropReply();
    ++generation_;
    entry_ = entry;
    now_ = now;
    current_ = address;
    if (!update::isFetchableAddress(address)) {
        QMetaObject::invokeMethod(
            this,
            [this, generation = generation_] {
                if (generation == generation_)
                    emit finished(DownloadOutcome::NotWebAddress, QString());
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (entry_.hasGuide()) {
        if (!entry_.etag.isEmpty())
            request.setRawHeader("If-None-Match", entry_.etag);
        if (!entry_.lastModified.isEmpty())
            request.setRawHeader("If-Modified-Since", entry_.lastModified);
    }

    stopping_ = false;
    received_ = 0;
    fileOpen_ = false;
    replyDone_ = false;
    committing_ = false;
    waitingForWriter_ = false;
    reply_ = manager_.get(request);
    reply_->setReadBufferSize(kReadBufferBytes);
    connect(reply_, &QNetworkReply::requestSent, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::readyRead, &connectTimer_, &QTimer::stop);
    // Anything that arrives is progress.
    connect(reply_, &QNetworkReply::metaDataChanged, &stallTimer_, qOverload<>(&QTimer::start));
    connect(reply_, &QNetworkReply::readyRead, &stallTimer_, qOverload<>(&QTimer::start));
    connect(reply_, &QNetworkReply::metaDataChanged, this, &GuideDownload::onMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &GuideDownload::readBody);
    connect(reply_, &QNetworkReply::redirected, this, &GuideDownload::onRedirected);
    connect(reply_, &QNetworkReply::finished, this, &GuideDownload::onReplyFinished);
    connectTimer_.start(limits_.connectTimeout);
    stallTimer_.setInterval(limits_.stallTimeout);
    stallTimer_.start();
}

void GuideDownload::onMetaData()
{
    if (!reply_)
        return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits_.maxBytes)
        stopWith(DownloadOutcome::TooLarge);
}

void GuideDownload::readBody()
{
    if (!reply_ || stopping_ || committing_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300) {
        reply_->readAll();  // an error page or a redirect's body: not the guide
        if (replyDone_)
            concludeBody();
        return;
    }
    auto* writer = static_cast<CacheWriter*>(writer_);
    const quint64 generation = generation_;
    while (reply_->bytesAvailable() > 0) {
        if (pending_.load() >= limits_.writeAheadBytes) {
            // The writer says when it has caught up; asked before looking again, so that a
            // writer finishing just now is not missed.
            waitingForWriter_ = true;
            if (pending_.load() >= limits_.writeAheadBytes)
                return;
            waitingForWriter_ = false;
        }
        if (!fileOpen_) {
            fileOpen_ = true;
            QMetaObject::invokeMethod(writer, [writer, generation, path = entry_.file] { writer->open(generation, path); });
        }
        const QByteArray chunk = reply_->readAll();
        received_ += chunk.size();
        if (received_ > limits_.maxBytes) {
            stopWith(DownloadOutcome::TooLarge);
            return;
        }
        pending_ += chunk.size();
        QMetaObject::invokeMethod(writer, [this, writer, generation, chunk, writeAhead = limits_.writeAheadBytes] {
            const bool ok = writer->write(generation, chunk);
            const qint64 left = pending_ -= chunk.size();
            if (!ok || (left < writeAhead && waitingForWriter_.exchange(false))) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, ok] {
                        if (!ok) {
                            if (generation == generation_)
                                stopWith(DownloadOutcome::CacheError);
                            return;
                        }
                        // Whichever fetch's write it was, the disk has caught up.
                        readBody();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    if (replyDone_)
        concludeBody();
}

void GuideDownload::onRedirected(const QUrl& to)
{
    if (!reply_)
        return;
    const QUrl next = current_.resolved(to);
    if (!update::isRedirectAllowed(current_, next)) {
        stopWith(DownloadOutcome::RefusedRedirect);
        return;
    }
    current_ = next;
    // Nothing written before the hop belongs to the guide.
    if (fileOpen_) {
        auto* writer = static_cast<CacheWriter*>(writer_);
        QMetaObject::invokeMethod(writer, [writer] { writer->cancel(); });
        fileOpen_ = false;
    }
    received_ = 0;
    emit reply_->redirectAllowed();
}

void GuideDownload::stopWith(DownloadOutcome outcome)
{
    if (!reply_ || stopping_)
        return;
    stopping_ = true;
    stopReason_ = outcome;
    // A reply that has ended (its rest still being written) has nothing left to abort.
    if (replyDone_) {
        endWith(outcome, reply_->errorString());
        return;
    }
    reply_->abort();  // ends in onReplyFinished
}

void GuideDownload::onReplyFinished()
{
    if (!reply_)
        return;
    if (stopping_) {
        endWith(stopReason_, reply_->errorString());
        return;
    }
    // What the reply still holds is read first (it may wait for the writer).
    replyDone_ = true;
    connectTimer_.stop();
    stallTimer_.stop();
    readBody();
}

void GuideDownload::concludeBody()
{
    if (stopping_) {
        endWith(stopReason_, reply_->errorString());
        return;
    }
    auto* writer = static_cast<CacheWriter*>(writer_);
    const quint64 generation = generation_;
    const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    if (status == 304 && entry_.hasGuide()) {
        entry_.checkedAt = now_;
        committing_ = true;
        QMetaObject::invokeMethod(writer, [this, generation, entry = entry_] {
            entry.saveMeta();
            QMetaObject::invokeMethod(
                this, [this, generation] { onWriterResult(generation, DownloadOutcome::NotModified, QString()); },
                Qt::QueuedConnection);
        });
        return;
    }
    if (reply_->error() != QNetworkReply::NoError || !statusValue.isValid()) {
        endWith(statusValue.isValid() && (status < 200 || status >= 300) ? DownloadOutcome::HttpError
                                                                          : DownloadOutcome::NetworkError,
                reply_->errorString());
        return;
    }
    if (status < 200 || status >= 300) {
        endWith(DownloadOutcome::HttpError, QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    if (!fileOpen_ || received_ == 0) {
        endWith(DownloadOutcome::HttpError, QStringLiteral("an empty answer"));
        return;
    }
    entry_.etag = reply_->rawHeader("ETag");
    entry_.lastModified = reply_->rawHeader("Last-Modified");
    entry_.checkedAt = now_;
    committing_ = true;
    // After the last write: the writer works in order.
    QMetaObject::invokeMethod(writer, [this, writer, generation, entry = entry_] {
        const bool committed = writer->commit(generation);
        if (committed)
            entry.saveMeta();
        QMetaObject::invokeMethod(
            this,
            [this, generation, committed, file = entry.file] {
                onWriterResult(generation, committed ? DownloadOutcome::Updated : DownloadOutcome::CacheError,
                               committed ? QString() : QStringLiteral("cannot write %1").arg(file));
            },
            Qt::QueuedConnection);
    });
}

void GuideDownload::onWriterResult(quint64 generation, DownloadOutcome outcome, const QString& detail)
{
    if (generation != generation_ || !reply_)
        return;
    fileOpen_ = false;  // committed or failed: nothing left to cancel
    endWith(outcome, detail);
}

void GuideDownload::endWith(DownloadOutcome outcome, const QString& detail)
{
    dropReply();
    // Not from inside the reply's own signal, which may be running inside abort().
    QMetaObject::invokeMethod(
        this,
        [this, outcome, detail, generation = generation_] {
            if (generation == generation_)
                emit finished(outcome, detail);
        },
        Qt::QueuedConnection);
}

void GuideDownload::dropReply()
{
    connectTimer_.stop();
    stallTimer_.stop();
    if (fileOpen_) {
        // A file left half written is dropped; the cached guide stays.
        auto* writer = static_cast<CacheWriter*>(writer_);
        QMetaObject::invokeMethod(writer, [writer] { writer->cancel(); });
        fileOpen_ = false;
    }
    committing_ = false;
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, &connectTimer_, nullptr);
    disconnect(reply, nullptr, &stallTimer_, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

}  // namespace vistrelo::guide
