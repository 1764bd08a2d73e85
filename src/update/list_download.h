#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

class QNetworkReply;

namespace vistrelo::update {

// Bounds on one address. The deadline covers the whole exchange, redirects included, so a
// server that sends a byte now and then cannot stretch it.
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
};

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

    // One entry per address tried so far, in order.
    const QList<FetchOutcome>& outcomes() const { return outcomes_; }

signals:
    // The body of the first answer; empty when no address gave one.
    void finished(const QByteArray& answer);

private:
    void fetchNext();
    void readBody();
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
    QPointer<QNetworkReply> reply_;
    // Where the running request is, redirects followed so far included.
    QUrl current_;
    QByteArray body_;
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
