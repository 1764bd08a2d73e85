#include "net/fetch.h"

#include "net/inflater.h"

#include <QNetworkRequest>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace vistrelo::net {
namespace {

// No service has any business sending a client through more hops than this.
constexpr int kMaxRedirects = 5;

// What Qt's network thread may hold for the reply beyond what we have taken. Without a
// bound it reads the socket as fast as the peer sends, and an endless answer fills memory
// long before the size check or the deadline runs; with one, a sink that is full makes the
// server wait.
constexpr qint64 kReadBuffer = 1024 * 1024;
// The most taken from the reply, or unpacked, at a time: the size cap is passed by at most
// this much before it is seen.
constexpr qint64 kPiece = 64 * 1024;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

QString seconds(std::chrono::milliseconds time)
{
    return QString::number(double(time.count()) / 1000.0);
}

}  // namespace

bool MemorySink::begin()
{
    body_ = QByteArray();
    if (reserve_ > 0)
        body_.reserve(reserve_);
    return true;
}

bool MemorySink::write(const QByteArray& piece)
{
    body_ += piece;
    return true;
}

Fetch::Fetch(QObject* parent) : QObject(parent)
{
    manager_.setAutoDeleteReplies(false);
    connectTimer_.setSingleShot(true);
    deadlineTimer_.setSingleShot(true);
    stallTimer_.setSingleShot(true);
    // A coarse timer may end the fetch 5 % early.
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        stopWith(FetchOutcome::TimedOut, QStringLiteral("no connection within %1 s").arg(seconds(limits_.connectTimeout)));
    });
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] {
        stopWith(FetchOutcome::TimedOut, QStringLiteral("not complete within %1 s").arg(seconds(limits_.deadline)));
    });
    connect(&stallTimer_, &QTimer::timeout, this, [this] {
        stopWith(FetchOutcome::Stalled, QStringLiteral("nothing arrived for %1 s").arg(seconds(limits_.stallTimeout)));
    });
}

Fetch::~Fetch()
{
    dropReply();
}

void Fetch::start(const QUrl& address, BodySink& sink, const Headers& headers)
{
    dropReply();
    const quint64 generation = ++generation_;
    running_ = true;
    bodyBytes_ = 0;
    status_ = 0;
    headers_.clear();
    error_.clear();
    if (!isFetchableAddress(address)) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != generation_)
                    return;
                running_ = false;
                emit finished(FetchOutcome::NotWebAddress);
            },
            Qt::QueuedConnection);
        return;
    }

    current_ = address;
    sink_ = &sink;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // HTTP/1.1 reports when the request is out, which ends the connect timeout; one GET
    // gains nothing from HTTP/2.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Asked for by name, a compressed answer reaches us packed: Qt would unpack each piece
    // whole, a thousandfold for a crafted one, before any cap of ours could see it.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
#if QT_CONFIG(ssl)
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    inflater_.reset();
    packed_.clear();
    success_ = false;
    sinkBegun_ = false;
    replyDone_ = false;
    stopping_ = false;
    reply_ = manager_.get(request);
    reply_->setReadBufferSize(kReadBuffer);
    connect(reply_, &QNetworkReply::requestSent, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::readyRead, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &Fetch::onMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &Fetch::readBody);
    connect(reply_, &QNetworkReply::redirected, this, &Fetch::onRedirected);
    connect(reply_, &QNetworkReply::finished, this, &Fetch::onReplyFinished);
    connectTimer_.start(limits_.connectTimeout);
    if (limits_.deadline.count() > 0)
        deadlineTimer_.start(limits_.deadline);
    if (limits_.stallTimeout.count() > 0) {
        // Anything that arrives is progress.
        connect(reply_, &QNetworkReply::metaDataChanged, &stallTimer_, qOverload<>(&QTimer::start));
        connect(reply_, &QNetworkReply::readyRead, &stallTimer_, qOverload<>(&QTimer::start));
        stallTimer_.start(limits_.stallTimeout);
    }
}

void Fetch::cancel()
{
    dropReply();
    ++generation_;
    running_ = false;
}

void Fetch::onMetaData()
{
    if (!reply_ || stopping_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    success_ = status.isValid() && isSuccess(status.toInt());
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits_.maxBodyBytes) {
        stopWith(FetchOutcome::TooLarge, QStringLiteral("announced as %1 bytes").arg(length.toLongLong()));
        return;
    }
    if (!success_)
        return;  // an error page or a redirect's body is only counted, never unpacked
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        inflater_.reset();
    } else if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
        if (!inflater_)
            inflater_ = std::make_unique<Inflater>(limits_.maxBodyBytes);
    } else {
        // Nothing we asked for: the body would be unreadable.
        stopWith(FetchOutcome::NetworkError,
                 QStringLiteral("unknown content encoding %1").arg(QString::fromLatin1(encoding.left(40))));
    }
}

// Counts an unpacked piece of the wanted body and hands it to the sink; false once the
// fetch is stopping.
bool Fetch::deliver(const QByteArray& piece)
{
    bodyBytes_ += piece.size();
    if (bodyBytes_ > limits_.maxBodyBytes) {
        stopWith(FetchOutcome::TooLarge, QStringLiteral("more than %1 bytes").arg(limits_.maxBodyBytes));
        return false;
    }
    if (!sinkBegun_) {
        sinkBegun_ = true;
        if (!sink_->begin()) {
            stopWith(FetchOutcome::SinkError, QStringLiteral("the body could not be stored"));
            return false;
        }
    }
    if (!sink_->write(piece)) {
        stopWith(FetchOutcome::SinkError, QStringLiteral("the body could not be stored"));
        return false;
    }
    return true;
}

void Fetch::readBody()
{
    if (!reply_ || stopping_)
        return;
    if (!success_) {
        while (reply_->bytesAvailable() > 0) {
            const qint64 skipped = reply_->skip(kPiece);
            if (skipped <= 0)
                break;
            bodyBytes_ += skipped;
            if (bodyBytes_ > limits_.maxBodyBytes) {
                stopWith(FetchOutcome::TooLarge, QStringLiteral("more than %1 bytes").arg(limits_.maxBodyBytes));
                return;
            }
        }
    } else {
        QByteArray unpacked;
        for (;;) {
            const bool unpacking = inflater_ && !inflater_->needsInput();
            if (!unpacking && reply_->bytesAvailable() <= 0)
                break;
            if (sink_->isFull())
                return;  // resume() goes on
            if (!unpacking) {
                QByteArray piece = reply_->read(kPiece);
                if (piece.isEmpty())
                    break;
                if (!inflater_) {
                    if (!deliver(piece))
                        return;
                    continue;
                }
                packed_ = std::move(piece);
                inflater_->setInput(packed_.constData(), packed_.size());
            }
            unpacked.resize(kPiece);
            const qint64 made = inflater_->inflateInto(unpacked.data(), kPiece);
            if (inflater_->state() == Inflater::State::TooLarge) {
                stopWith(FetchOutcome::TooLarge, inflater_->errorString());
                return;
            }
            if (made > 0 && !deliver(unpacked.left(made)))
                return;
            if (inflater_->state() == Inflater::State::Damaged) {
                stopWith(FetchOutcome::NetworkError, inflater_->errorString());
                return;
            }
        }
    }
    if (replyDone_)
        conclude();
}

void Fetch::resume()
{
    if (!reply_ || stopping_)
        return;
    if (stallTimer_.isActive())
        stallTimer_.start();  // the sink taking more is progress too
    readBody();
}

void Fetch::onRedirected(const QUrl& to)
{
    if (!reply_)
        return;
    // Not reply_->url(): by the time the reply asks, that is already the new address.
    const QUrl next = current_.resolved(to);
    if (!isRedirectAllowed(current_, next)) {
        stopWith(FetchOutcome::RefusedRedirect,
                 QStringLiteral("redirected to %1").arg(next.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return;
    }
    current_ = next;
    // Nothing read before the hop belongs to the body.
    if (sinkBegun_)
        sink_->discard();
    sinkBegun_ = false;
    success_ = false;
    bodyBytes_ = 0;
    inflater_.reset();
    emit reply_->redirectAllowed();
}

void Fetch::stopWith(FetchOutcome outcome, const QString& error)
{
    if (!reply_ || stopping_)
        return;
    stopping_ = true;
    stopReason_ = outcome;
    stopError_ = error;
    // A reply that has ended (its rest waiting for the sink) has nothing left to abort.
    if (replyDone_) {
        endWith(outcome, error);
        return;
    }
    reply_->abort();  // ends in onReplyFinished, which sees stopping_
}

void Fetch::onReplyFinished()
{
    if (!reply_)
        return;
    if (stopping_) {
        endWith(stopReason_, stopError_);
        return;
    }
    // What the reply still holds is read first (it may wait for the sink).
    replyDone_ = true;
    connectTimer_.stop();
    deadlineTimer_.stop();
    stallTimer_.stop();
    readBody();
}

void Fetch::conclude()
{
    const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    if (inflater_) {
        // A packed body that stops before its end is cut off, like a short plain one.
        inflater_->endInput();
        if (inflater_->state() != Inflater::State::Finished && reply_->error() == QNetworkReply::NoError) {
            endWith(FetchOutcome::NetworkError, inflater_->errorString());
            return;
        }
    }
    if (statusValue.isValid() && status == 304) {
        endWith(FetchOutcome::NotModified, QString());
    } else if (reply_->error() == QNetworkReply::NoError && statusValue.isValid() && isSuccess(status)) {
        endWith(bodyBytes_ == 0 ? FetchOutcome::EmptyAnswer : FetchOutcome::Answer,
                bodyBytes_ == 0 ? QStringLiteral("an empty answer") : QString());
    } else if (statusValue.isValid() && !isSuccess(status)) {
        endWith(FetchOutcome::HttpError, QStringLiteral("HTTP status %1").arg(status));
    } else {
        endWith(FetchOutcome::NetworkError, reply_->errorString());
    }
}

void Fetch::endWith(FetchOutcome outcome, const QString& error)
{
    if (reply_) {
        status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        headers_ = reply_->rawHeaderPairs();
    }
    error_ = error;
    // The body stays with the sink only when it is the answer.
    if (outcome == FetchOutcome::Answer)
        sinkBegun_ = false;
    dropReply();
    // Not from inside the reply's own signal, which may be running inside abort().
    QMetaObject::invokeMethod(
        this,
        [this, outcome, generation = generation_] {
            if (generation != generation_)
                return;
            running_ = false;
            emit finished(outcome);
        },
        Qt::QueuedConnection);
}

QByteArray Fetch::rawHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : headers_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

void Fetch::dropReply()
{
    connectTimer_.stop();
    deadlineTimer_.stop();
    stallTimer_.stop();
    inflater_.reset();
    packed_ = QByteArray();
    if (sinkBegun_ && sink_)
        sink_->discard();
    sinkBegun_ = false;
    sink_ = nullptr;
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

}  // namespace vistrelo::net
