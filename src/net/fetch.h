#pragma once

#include "net/web_address.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <utility>

namespace vistrelo::net {

class Inflater;

// Bounds on one fetch. The deadline covers the whole exchange, redirects included, so a
// server that sends a byte now and then cannot stretch it. The size cap counts the body as
// it is unpacked, so a small compressed answer cannot unpack past it.
struct FetchLimits {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds deadline{15000};
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // Nothing arriving for this long ends the fetch as well; zero for no such bound.
    std::chrono::milliseconds stallTimeout{0};
};

// How one fetch ended.
enum class FetchOutcome {
    Answer,           // a successful status with a non-empty body, all of it handed to the sink
    EmptyAnswer,      // a successful status with nothing in it
    HttpError,        // a status outside 200..299 (and not 304)
    TimedOut,         // no connection in time, or the deadline passed
    TooLarge,         // the body passed the size cap
    RefusedRedirect,  // a redirect to a non-web address or from https down to http
    NotWebAddress,    // the address is not http or https; never requested
    NetworkError,     // refused, reset, name not found, TLS failure, a broken compressed body
    Stalled,          // nothing arrived for the stall timeout
    NotModified,      // 304: the copy named by the request's validators is current
    SinkError,        // the sink could not take the body
};

// Where the body of a successful answer goes, unpacked, piece by piece. Bodies of error
// statuses and of redirects never reach it.
class BodySink {
public:
    virtual ~BodySink() = default;
    // A body begins (its first bytes are at hand). False ends the fetch as SinkError.
    virtual bool begin() { return true; }
    // False ends the fetch as SinkError.
    virtual bool write(const QByteArray& piece) = 0;
    // True while the sink holds all it may: the fetch stops reading, so the server waits,
    // until Fetch::resume() is called.
    virtual bool isFull() const { return false; }
    // What was written since begin() is not the body after all: the fetch failed.
    virtual void discard() {}
};

// The body in memory. The fetch's size cap is its bound.
class MemorySink final : public BodySink {
public:
    // Room for `reserveBytes` is taken at once when a body begins: growing step by step
    // would, at the last step, hold the old and the new copy together. Pages are only
    // resident once written.
    explicit MemorySink(qint64 reserveBytes = 0) : reserve_(reserveBytes) {}
    void setReserve(qint64 bytes) { reserve_ = bytes; }

    bool begin() override;
    bool write(const QByteArray& piece) override;
    void discard() override { body_ = QByteArray(); }

    const QByteArray& body() const { return body_; }
    // Hands the body over and gives the room back.
    QByteArray take() { return std::exchange(body_, QByteArray()); }

private:
    QByteArray body_;
    qint64 reserve_;
};

// One GET of a web address under the limits, the same for everything the program fetches:
// TLS 1.2 or later with the peer's certificate checked, HTTP/1.1, redirects only through
// isRedirectAllowed, a compressed body unpacked here under the cap (asked for by name, so
// Qt never unpacks a piece whole before a cap can see it), and what Qt may buffer for the
// reply bounded. Runs on the event loop of the thread it lives in.
class Fetch : public QObject {
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit Fetch(QObject* parent = nullptr);
    ~Fetch() override;

    void setLimits(const FetchLimits& limits) { limits_ = limits; }
    const FetchLimits& limits() const { return limits_; }

    // Starts fetching `address` with `headers` added to the request, dropping a fetch that
    // is still running. The body goes to `sink`, which must stay until `finished`.
    // `finished` follows once, never from inside start().
    void start(const QUrl& address, BodySink& sink, const Headers& headers = {});
    // Drops the running fetch; `finished` does not follow.
    void cancel();
    bool isRunning() const { return running_; }
    // The sink has room again (see BodySink::isFull).
    void resume();

    // Of the fetch that ended last: the body bytes read (unpacked; error pages included),
    // the final answer's status (0 without one) and headers, and why it failed, for a log.
    qint64 bodyBytes() const { return bodyBytes_; }
    int status() const { return status_; }
    QByteArray rawHeader(const QByteArray& name) const;
    QString errorString() const { return error_; }

signals:
    void finished(vistrelo::net::FetchOutcome outcome);

private:
    void onMetaData();
    void readBody();
    bool deliver(const QByteArray& piece);
    void onRedirected(const QUrl& to);
    void stopWith(FetchOutcome outcome, const QString& error);
    void onReplyFinished();
    void conclude();
    void endWith(FetchOutcome outcome, const QString& error);
    void dropReply();

    QNetworkAccessManager manager_;
    FetchLimits limits_;
    BodySink* sink_ = nullptr;
    QPointer<QNetworkReply> reply_;
    // Where the running request is, redirects followed so far included.
    QUrl current_;
    std::unique_ptr<Inflater> inflater_;
    QByteArray packed_;         // the compressed piece the inflater is working through
    bool success_ = false;      // the answer's status is 2xx: its body is the one wanted
    bool sinkBegun_ = false;
    bool replyDone_ = false;    // the reply ended; what it holds may still wait for the sink
    bool stopping_ = false;
    FetchOutcome stopReason_ = FetchOutcome::NetworkError;
    QString stopError_;
    bool running_ = false;
    quint64 generation_ = 0;
    qint64 bodyBytes_ = 0;
    int status_ = 0;
    QList<QNetworkReply::RawHeaderPair> headers_;
    QString error_;
    QTimer connectTimer_;
    QTimer deadlineTimer_;
    QTimer stallTimer_;
};

}  // namespace vistrelo::net
