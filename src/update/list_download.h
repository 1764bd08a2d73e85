#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;

namespace vistrelo::update {

class Inflater;

// Bounds on one address. The deadline covers the whole exchange, redirects included, so a
// server that sends a byte now and then cannot stretch it. The size cap counts the body as
// it is unpacked, so a small compressed answer cannot unpack past it.
struct FetchLimits {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds deadline{15000};
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

// How one address ended.
enum class FetchOutcome {
    Answer,           // a successful status with a non-empty body
    EmptyAnswer,      // a successful status with nothing in it
    HttpError,        // a status outside 200..299
    TimedOut,         // no connection in time, or the deadline passed
    TooLarge,         // the body passed the size cap
    RefusedRedirect,  // a redirect to a non-web address or from https down to http
    NotWebAddress,    // the address is not http or https; never requested
    NetworkError,     // refused, reset, name not found, TLS failure, ...
    NoChannel,        // a successful status whose text lists no channel (an error page, blanks)
};

// Whether an answer is a catalogue worth keeping.
using AnswerCheck = std::function<bool(const QByteArray& answer)>;

// Fetches the catalogue text from each address in turn until one gives an answer. Runs on
// the event loop; `finished` reports the outcome once, never from inside `start`.
class ListDownload : public QObject {
    Q_OBJECT

public:
    explicit ListDownload(QObject* parent = nullptr);
    ~ListDownload() override;

    void setLimits(const FetchLimits& limits) { limits_ = limits; }
    const FetchLimits& limits() const { return limits_; }

    // Starts over with `addresses`, dropping a fetch that is still running.
    void start(const QList<QUrl>& addresses);
    // Drops the running fetch and the addresses still to try; `finished` does not follow.
    void cancel();
    bool isRunning() const { return running_; }

    // An answer that fails `check` counts as nothing, and the next address is asked. Without
    // one every non-empty answer counts.
    void setAnswerCheck(AnswerCheck check) { answerCheck_ = std::move(check); }

    // One entry per address tried so far, in order.
    const QList<FetchOutcome>& outcomes() const { return outcomes_; }
    // The body bytes read from each address tried so far (after decompression), in order.
    const QList<qint64>& bodyBytes() const { return bodyBytes_; }

signals:
    // The body of the first answer; empty when no address gave one.
    void finished(const QByteArray& answer);

private:
    void fetchNext();
    void readBody();
    bool takeAvailable();
    bool append(const QByteArray& piece);
    void checkEncoding();
    void checkAnnouncedLength();
    void onRedirected(const QUrl& to);
    void stopWith(FetchOutcome outcome);
    void onReplyFinished();
    void endFetch(FetchOutcome outcome);
    void dropReply();

    QNetworkAccessManager manager_;
    FetchLimits limits_;
    QList<QUrl> pending_;
    QList<FetchOutcome> outcomes_;
    QList<qint64> bodyBytes_;
    qint64 bodyRead_ = 0;
    AnswerCheck answerCheck_;
    QPointer<QNetworkReply> reply_;
    // Where the running request is, redirects followed so far included.
    QUrl current_;
    QByteArray body_;
    // Unpacks a compressed answer as it arrives, so the cap counts what it unpacks to.
    std::unique_ptr<Inflater> inflater_;
    bool bodyFailed_ = false;
    QTimer connectTimer_;
    QTimer deadlineTimer_;
    bool stopping_ = false;
    FetchOutcome stopReason_ = FetchOutcome::NetworkError;
    bool running_ = false;
    quint64 generation_ = 0;
};

// Writes `answer` unchanged, then CR LF, as the file at `path`. The file is replaced in one
// step: until the new text is complete on disk the old file stays as it was.
bool writeListAnswer(const QString& path, const QByteArray& answer);

}  // namespace vistrelo::update
