#include "update/list_download.h"

#include "update/list_service.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace vistrelo::update {
namespace {

// A list service has no business sending a client through more hops than this.
constexpr int kMaxRedirects = 5;

bool isSuccess(const QVariant& status)
{
    const int code = status.toInt();
    return status.isValid() && code >= 200 && code < 300;
}

}  // namespace

ListDownload::ListDownload(QObject* parent) : QObject(parent)
{
    manager_.setAutoDeleteReplies(false);
    connectTimer_.setSingleShot(true);
    deadlineTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] { stopWith(FetchOutcome::TimedOut); });
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] { stopWith(FetchOutcome::TimedOut); });
}

ListDownload::~ListDownload()
{
    dropReply();
}

void ListDownload::start(const QList<QUrl>& addresses)
{
    dropReply();
    ++generation_;
    pending_ = addresses;
    outcomes_.clear();
    running_ = true;
    QMetaObject::invokeMethod(
        this, [this, generation = generation_] {
            if (generation == generation_)
                fetchNext();
        },
        Qt::QueuedConnection);
}

void ListDownload::cancel()
{
    dropReply();
    ++generation_;
    pending_.clear();
    running_ = false;
}

void ListDownload::fetchNext()
{
    while (!pending_.isEmpty() && !isFetchableAddress(pending_.first())) {
        pending_.removeFirst();
        outcomes_.append(FetchOutcome::NotWebAddress);
    }
    if (pending_.isEmpty()) {
        running_ = false;
        emit finished(QByteArray());
        return;
    }

    current_ = pending_.takeFirst();
    QNetworkRequest request(current_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // HTTP/1.1 reports when the request is out, which ends the connect timeout; one small
    // GET gains nothing from HTTP/2.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    body_.clear();
    stopping_ = false;
    reply_ = manager_.get(request);
    connect(reply_, &QNetworkReply::requestSent, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::readyRead, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &ListDownload::checkAnnouncedLength);
    connect(reply_, &QNetworkReply::readyRead, this, &ListDownload::readBody);
    connect(reply_, &QNetworkReply::redirected, this, &ListDownload::onRedirected);
    connect(reply_, &QNetworkReply::finished, this, &ListDownload::onReplyFinished);
    connectTimer_.start(limits_.connectTimeout);
    deadlineTimer_.start(limits_.deadline);
}

void ListDownload::checkAnnouncedLength()
{
    if (!reply_)
        return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits_.maxBodyBytes)
        stopWith(FetchOutcome::TooLarge);
}

void ListDownload::readBody()
{
    if (!reply_ || stopping_)
        return;
    body_ += reply_->readAll();
    if (body_.size() > limits_.maxBodyBytes)
        stopWith(FetchOutcome::TooLarge);
}

void ListDownload::onRedirected(const QUrl& to)
{
    if (!reply_)
        return;
    // Not reply_->url(): by the time the reply asks, that is already the new address.
    const QUrl next = current_.resolved(to);
    if (!isRedirectAllowed(current_, next)) {
        stopWith(FetchOutcome::RefusedRedirect);
        return;
    }
    current_ = next;
    body_.clear();
    emit reply_->redirectAllowed();
}

void ListDownload::stopWith(FetchOutcome outcome)
{
    if (!reply_ || stopping_)
        return;
    stopping_ = true;
    stopReason_ = outcome;
    // Ends in onReplyFinished, which sees stopping_.
    reply_->abort();
}

void ListDownload::onReplyFinished()
{
    if (!reply_)
        return;
    if (stopping_) {
        endFetch(stopReason_);
        return;
    }
    body_ += reply_->readAll();
    if (body_.size() > limits_.maxBodyBytes) {
        endFetch(FetchOutcome::TooLarge);
        return;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply_->error() == QNetworkReply::NoError && isSuccess(status))
        endFetch(body_.isEmpty() ? FetchOutcome::EmptyAnswer : FetchOutcome::Answer);
    else if (status.isValid() && !isSuccess(status))
        endFetch(FetchOutcome::HttpError);
    else
        endFetch(FetchOutcome::NetworkError);
}

void ListDownload::endFetch(FetchOutcome outcome)
{
    outcomes_.append(outcome);
    const QByteArray answer = outcome == FetchOutcome::Answer ? body_ : QByteArray();
    dropReply();
    // Continue outside the reply's own signal, which may be running inside abort().
    QMetaObject::invokeMethod(
        this, [this, generation = generation_, answer] {
            if (generation != generation_)
                return;
            if (answer.isEmpty()) {
                fetchNext();
                return;
            }
            running_ = false;
            emit finished(answer);
        },
        Qt::QueuedConnection);
}

void ListDownload::dropReply()
{
    connectTimer_.stop();
    deadlineTimer_.stop();
    body_.clear();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, &connectTimer_, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

bool writeListAnswer(const QString& path, const QByteArray& answer)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray line = answer + "\r\n";
    return file.write(line) == line.size() && file.commit();
}

}  // namespace vistrelo::update
