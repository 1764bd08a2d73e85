#include "update/list_download.h"

#include "update/list_service.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <zlib.h>

namespace vistrelo::update {
namespace {

// A list service has no business sending a client through more hops than this.
constexpr int kMaxRedirects = 5;

// What Qt's network thread may hold for the reply beyond what we have taken. Without a
// bound it reads the socket as fast as the peer sends, and an endless answer fills memory
// long before the size check or the deadline runs.
constexpr qint64 kReadBuffer = 64 * 1024;

}  // namespace

// Unpacks a gzip or zlib stream piece by piece.
class Inflater {
public:
    Inflater() { ok_ = inflateInit2(&stream_, 15 + 32) == Z_OK; }  // 32: gzip or zlib header
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool failed() const { return !ok_; }
    bool ended() const { return ended_; }

    // Feeds `input` and hands the output to `sink` at most kReadBuffer bytes at a time;
    // stops early when `sink` returns false. False on a broken stream.
    template <typename Sink>
    bool feed(const QByteArray& input, Sink&& sink)
    {
        if (!ok_)
            return false;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        stream_.avail_in = uInt(input.size());
        QByteArray out(kReadBuffer, Qt::Uninitialized);
        while (!ended_ && (stream_.avail_in > 0 || stream_.avail_out == 0)) {
            stream_.next_out = reinterpret_cast<Bytef*>(out.data());
            stream_.avail_out = uInt(out.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                ended_ = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                return ok_ = false;
            const qsizetype produced = out.size() - qsizetype(stream_.avail_out);
            if (produced > 0 && !sink(QByteArray(out.constData(), produced)))
                return true;
            if (result == Z_BUF_ERROR)
                break;
        }
        return true;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
    bool ended_ = false;
};

namespace {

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
    // A coarse timer may end the fetch 5 % early.
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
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
    bodyBytes_.clear();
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
    // Asked for by name, a compressed answer reaches us packed: Qt would unpack each piece
    // whole, a thousandfold for a crafted one, before any cap of ours could see it.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");

    body_.clear();
    bodyRead_ = 0;
    inflater_.reset();
    bodyFailed_ = false;
    stopping_ = false;
    reply_ = manager_.get(request);
    reply_->setReadBufferSize(kReadBuffer);
    connect(reply_, &QNetworkReply::requestSent, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::readyRead, &connectTimer_, &QTimer::stop);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &ListDownload::checkAnnouncedLength);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &ListDownload::checkEncoding);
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

void ListDownload::checkEncoding()
{
    if (!reply_ || stopping_)
        return;
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        inflater_.reset();
    } else if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
        if (!inflater_)
            inflater_ = std::make_unique<Inflater>();
    } else {
        // Nothing we asked for: the text would be unreadable.
        stopWith(FetchOutcome::NetworkError);
    }
}

// Adds unpacked body bytes; false, with the excess dropped, once the body would pass the cap.
bool ListDownload::append(const QByteArray& piece)
{
    bodyRead_ += piece.size();
    if (piece.size() > limits_.maxBodyBytes - body_.size())
        return false;
    body_ += piece;
    return true;
}

// Takes what the reply holds; false once the body passed the cap or would not unpack.
bool ListDownload::takeAvailable()
{
    if (body_.capacity() < limits_.maxBodyBytes) {
        // Room for the whole cap at once: growing step by step would, at the last step, hold
        // the old and the new copy together. Pages are only resident once written.
        body_.reserve(limits_.maxBodyBytes);
    }
    while (reply_->bytesAvailable() > 0) {
        const QByteArray piece = reply_->read(kReadBuffer);
        if (piece.isEmpty())
            break;
        if (!inflater_) {
            if (!append(piece))
                return false;
            continue;
        }
        bool withinCap = true;
        if (!inflater_->feed(piece, [&](const QByteArray& out) { return withinCap = append(out); })) {
            bodyFailed_ = true;
            return false;
        }
        if (!withinCap)
            return false;
    }
    return true;
}

void ListDownload::readBody()
{
    if (!reply_ || stopping_)
        return;
    if (!takeAvailable())
        stopWith(bodyFailed_ ? FetchOutcome::NetworkError : FetchOutcome::TooLarge);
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
    bodyRead_ = 0;
    inflater_.reset();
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
    if (!takeAvailable()) {
        endFetch(bodyFailed_ ? FetchOutcome::NetworkError : FetchOutcome::TooLarge);
        return;
    }
    // A packed answer that stops before its end is cut off, like a short plain one.
    if (inflater_ && !inflater_->ended() && reply_->error() == QNetworkReply::NoError && !body_.isEmpty()) {
        endFetch(FetchOutcome::NetworkError);
        return;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply_->error() == QNetworkReply::NoError && isSuccess(status)) {
        if (body_.isEmpty())
            endFetch(FetchOutcome::EmptyAnswer);
        else
            endFetch(answerCheck_ && !answerCheck_(body_) ? FetchOutcome::NoChannel : FetchOutcome::Answer);
    } else if (status.isValid() && !isSuccess(status)) {
        endFetch(FetchOutcome::HttpError);
    } else {
        endFetch(FetchOutcome::NetworkError);
    }
}

void ListDownload::endFetch(FetchOutcome outcome)
{
    outcomes_.append(outcome);
    bodyBytes_.append(bodyRead_);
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
    // Gives the reserved room back too.
    body_ = QByteArray();
    inflater_.reset();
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
