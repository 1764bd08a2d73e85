#include "support/http_test_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>

namespace vistrelo::test {
namespace {

constexpr qint64 kStreamChunk = 64 * 1024;

// Per-connection state, owned by its socket.
class Connection : public QObject {
public:
    explicit Connection(QTcpSocket* socket) : QObject(socket) {}
    QByteArray received;
    bool answered = false;
    qint64 toStream = 0;
    QByteArray dripLeft;
};

Connection* state(QTcpSocket* socket)
{
    for (QObject* child : socket->children())
        if (auto* c = dynamic_cast<Connection*>(child))
            return c;
    return nullptr;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray head(int status, const HttpHeaders& headers, std::optional<qint64> length)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (length)
        out += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

void resetConnection(QTcpSocket* socket)
{
    // Linger 0 turns the close into a reset.
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

}  // namespace

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpReply HttpReply::answer(int status, const QByteArray& body, const HttpHeaders& headers)
{
    HttpReply r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    return r;
}

HttpReply HttpReply::redirect(int status, const QByteArray& location)
{
    return answer(status, {}, {{"Location", location}});
}

HttpReply HttpReply::silent()
{
    HttpReply r;
    r.kind = Kind::Silent;
    return r;
}

HttpReply HttpReply::drip(const QByteArray& body, int chunk, std::chrono::milliseconds every)
{
    HttpReply r;
    r.kind = Kind::Drip;
    r.body = body;
    r.chunk = qMax(1, chunk);
    r.every = every;
    return r;
}

HttpReply HttpReply::stream(qint64 size, bool announceLength)
{
    HttpReply r;
    r.kind = Kind::Stream;
    r.size = size;
    r.announceLength = announceLength;
    return r;
}

HttpReply HttpReply::reset(const QByteArray& partial)
{
    HttpReply r;
    r.kind = Kind::Reset;
    r.body = partial;
    return r;
}

HttpTestServer::HttpTestServer()
{
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("HttpTestServer: cannot listen on 127.0.0.1: %s", qPrintable(server_.errorString()));
}

HttpTestServer::~HttpTestServer()
{
    server_.close();
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        socket->abort();
}

QByteArray HttpTestServer::root() const
{
    return "http://127.0.0.1:" + QByteArray::number(port());
}

QUrl HttpTestServer::url(const QByteArray& pathAndQuery) const
{
    return QUrl::fromEncoded(root() + pathAndQuery);
}

QList<HttpRequest> HttpTestServer::requestsFor(const QByteArray& path) const
{
    QList<HttpRequest> out;
    for (const HttpRequest& r : requests_)
        if (r.path == path)
            out.append(r);
    return out;
}

QByteArray HttpTestServer::refusedRoot()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + QByteArray::number(port);
}

void HttpTestServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(&server_);
        new Connection(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedStream(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpTestServer::readRequest(QTcpSocket* socket)
{
    Connection* c = state(socket);
    c->received += socket->readAll();
    if (c->answered)
        return;
    const qsizetype end = c->received.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    const QList<QByteArray> lines = c->received.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    HttpRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const qsizetype q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    c->answered = true;
    requests_.append(request);
    respond(socket, request);
}

void HttpTestServer::respond(QTcpSocket* socket, const HttpRequest& request)
{
    const auto found = replies_.constFind(request.path);
    HttpReply reply = found == replies_.constEnd() ? HttpReply::answer(404, "no such path") : *found;
    if (!reply.requiredHeader.first.isEmpty() && request.header(reply.requiredHeader.first) != reply.requiredHeader.second)
        reply = HttpReply::answer(403, "forbidden");
    Connection* c = state(socket);

    switch (reply.kind) {
    case HttpReply::Kind::Answer:
        socket->write(head(reply.status, reply.headers, reply.body.size()) + reply.body);
        socket->disconnectFromHost();
        break;
    case HttpReply::Kind::Silent:
        break;
    case HttpReply::Kind::Drip: {
        socket->write(head(200, reply.headers, reply.body.size()));
        c->dripLeft = reply.body;
        auto* timer = new QTimer(c);
        const int chunk = reply.chunk;
        connect(timer, &QTimer::timeout, socket, [socket, c, timer, chunk] {
            socket->write(c->dripLeft.left(chunk));
            c->dripLeft.remove(0, chunk);
            if (c->dripLeft.isEmpty()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(reply.every);
        break;
    }
    case HttpReply::Kind::Stream:
        c->toStream = reply.size;
        socket->write(head(200, reply.headers, reply.announceLength ? std::optional<qint64>(reply.size)
                                                                    : std::nullopt));
        break;
    case HttpReply::Kind::Reset:
        if (!reply.body.isEmpty()) {
            socket->write(reply.body);
            socket->flush();
        }
        resetConnection(socket);
        break;
    }
}

void HttpTestServer::feedStream(QTcpSocket* socket)
{
    Connection* c = state(socket);
    if (!c || c->toStream <= 0 || socket->bytesToWrite() > kStreamChunk)
        return;
    const qint64 n = qMin(kStreamChunk, c->toStream);
    c->toStream -= n;
    socket->write(QByteArray(n, 'x'));
    if (c->toStream == 0)
        socket->disconnectFromHost();
}

}  // namespace vistrelo::test
