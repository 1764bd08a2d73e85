#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace vistrelo::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A request as the server read it.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as on the request line: path and query, still percent-encoded
    QByteArray path;
    QByteArray query;   // after "?", still percent-encoded
    HttpHeaders headers;
    QByteArray header(const QByteArray& name) const;
};

// What the server does for one path.
struct HttpReply {
    enum class Kind { Answer, Silent, Drip, Stream, Reset, Endless };
    // How an endless answer is framed.
    enum class Framing {
        Chunked,  // chunked transfer encoding, never a last chunk
        Plain,    // no length: the body would end when the connection closes
        Gzip,     // gzip of zeros, no length: a decompression bomb without end
    };

    // A complete answer with a Content-Length.
    static HttpReply answer(int status, const QByteArray& body, const HttpHeaders& headers = {});
    static HttpReply redirect(int status, const QByteArray& location);
    // Reads the request and never answers.
    static HttpReply silent();
    // Sends the head (with the full Content-Length) at once, then `chunk` bytes of the body
    // every `every`.
    static HttpReply drip(const QByteArray& body, int chunk, std::chrono::milliseconds every);
    // A 200 answer of `size` bytes produced as the client reads, with or without a
    // Content-Length (without, the body ends when the connection closes).
    static HttpReply stream(qint64 size, bool announceLength);
    // Sends `partial` (may be empty: nothing at all), then resets the connection.
    static HttpReply reset(const QByteArray& partial = {});
    // A 200 answer that never ends: as fast as the client reads, or, with `every` above
    // zero, `chunk` body bytes each `every`.
    static HttpReply endless(Framing framing, int chunk = 0, std::chrono::milliseconds every = {});

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    HttpHeaders headers;
    int chunk = 1;
    std::chrono::milliseconds every{0};
    qint64 size = 0;
    bool announceLength = true;
    Framing framing = Framing::Plain;
    // When set, a request without this header (name, exact value) gets 403 instead.
    QPair<QByteArray, QByteArray> requiredHeader;
};

// `data` packed as a gzip stream, as a server sends it with "Content-Encoding: gzip".
QByteArray gzipped(const QByteArray& data);

// One connection as the server saw it. Times are milliseconds on the server's clock.
struct HttpConnectionLog {
    QByteArray path;        // empty until the request was read
    qint64 bytesSent = 0;   // handed to the kernel, head included
    qint64 openedMs = 0;
    qint64 closedMs = -1;   // -1 while it is open
};

// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests on the same event
// loop as the client. Paths without a reply answer 404. One request per connection.
class HttpTestServer : public QObject {
    Q_OBJECT

public:
    HttpTestServer();
    ~HttpTestServer() override;

    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
    QUrl url(const QByteArray& pathAndQuery = "/") const;
    QByteArray root() const;  // "http://127.0.0.1:<port>"

    void on(const QByteArray& path, const HttpReply& reply) { replies_[path] = reply; }
    // Answers the requests no `on` names (by query too, or a family of paths); nothing: 404.
    using Handler = std::function<std::optional<HttpReply>(const HttpRequest& request)>;
    void handle(Handler handler) { handler_ = std::move(handler); }

    const QList<HttpRequest>& requests() const { return requests_; }
    // Every connection in the order they came, open ones included.
    const QList<HttpConnectionLog>& connections() const { return connections_; }
    // Milliseconds since the server started, the clock of the connection logs.
    qint64 clockMs() const { return clock_.elapsed(); }
    QList<HttpRequest> requestsFor(const QByteArray& path) const;

    // An address on 127.0.0.1 where nothing listens: connections are refused.
    static QByteArray refusedRoot();

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpRequest& request);
    void feedStream(QTcpSocket* socket);
    void feedEndless(QTcpSocket* socket, qint64 bodyBytes);

    QTcpServer server_;
    QElapsedTimer clock_;
    QList<HttpConnectionLog> connections_;
    QMap<QByteArray, HttpReply> replies_;
    Handler handler_;
    QList<HttpRequest> requests_;
};

}  // namespace vistrelo::test
