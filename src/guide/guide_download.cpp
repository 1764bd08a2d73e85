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
    manager_.setAutoDeleteReplies(false);
    connectTimer_.setSingleShot(true);
    stallTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] { stopWith(DownloadOutcome::Stalled); });
    connect(&stallTimer_, &QTimer::timeout, this, [this] { stopWith(DownloadOutcome::Stalled); });
}

GuideDownload::~GuideDownload()
{
    dropReply();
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
    QDir().mkpath(QFileInfo(entry_.file).absolutePath());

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
    reply_ = manager_.get(request);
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
    if (!reply_ || stopping_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300) {
        reply_->readAll();  // an error page or a redirect's body: not the guide
        return;
    }
    if (!file_) {
        file_ = std::make_unique<QSaveFile>(entry_.file);
        if (!file_->open(QIODevice::WriteOnly)) {
            stopWith(DownloadOutcome::CacheError);
            return;
        }
    }
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    if (received_ > limits_.maxBytes) {
        stopWith(DownloadOutcome::TooLarge);
        return;
    }
    if (file_->write(chunk) != chunk.size())
        stopWith(DownloadOutcome::CacheError);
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
    file_.reset();  // nothing written before the hop belongs to the guide
    received_ = 0;
    emit reply_->redirectAllowed();
}

void GuideDownload::stopWith(DownloadOutcome outcome)
{
    if (!reply_ || stopping_)
        return;
    stopping_ = true;
    stopReason_ = outcome;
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
    readBody();
    if (stopping_) {
        endWith(stopReason_, reply_->errorString());
        return;
    }
    const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    if (status == 304 && entry_.hasGuide()) {
        entry_.checkedAt = now_;
        entry_.saveMeta();
        endWith(DownloadOutcome::NotModified, QString());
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
    if (!file_ || received_ == 0) {
        endWith(DownloadOutcome::HttpError, QStringLiteral("an empty answer"));
        return;
    }
    if (!file_->commit()) {
        file_.reset();
        endWith(DownloadOutcome::CacheError, QStringLiteral("cannot write %1").arg(entry_.file));
        return;
    }
    file_.reset();
    entry_.etag = reply_->rawHeader("ETag");
    entry_.lastModified = reply_->rawHeader("Last-Modified");
    entry_.checkedAt = now_;
    entry_.saveMeta();
    endWith(DownloadOutcome::Updated, QString());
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
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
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
