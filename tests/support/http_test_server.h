#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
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
    enum class Kind { Answer, Silent, Drip, Stream, Reset };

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

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    HttpHeaders headers;
    int chunk = 1;
    std::chrono::milliseconds every{0};
    qint64 size = 0;
    bool announceLength = true;
    // When set, a request without this header (name, exact value) gets 403 instead.
    QPair<QByteArray, QByteArray> requiredHeader;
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

    const QList<HttpRequest>& requests() const { return requests_; }
    QList<HttpRequest> requestsFor(const QByteArray& path) const;

    // An address on 127.0.0.1 where nothing listens: connections are refused.
    static QByteArray refusedRoot();

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpRequest& request);
    void feedStream(QTcpSocket* socket);

    QTcpServer server_;
    QMap<QByteArray, HttpReply> replies_;
    QList<HttpRequest> requests_;
};

}  // namespace vistrelo::test
