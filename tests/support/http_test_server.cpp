/*
 * Serves one HTTP/1.1 request per connection on a loopback port and logs every request and
 * connection. A reply is chosen in this order: the one registered for the exact path, then the
 * handler's, then a 404. accept gives each socket a Connection child that holds its read buffer
 * and streaming state, and state() finds that child again. readRequest waits for the blank line
 * that ends the head, parses it once and passes it to respond. respond writes a whole answer at
 * once or sets up a drip timer, a sized stream, an endless body or a reset. After that, each
 * bytesWritten signal calls feedStream to top the socket's queue up piece by piece.
 */
#include "support/http_test_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <sys/socket.h>
#include <zlib.h>

namespace vistrelo::test {
namespace {

// Size of each streamed piece, and also the most unsent data feedStream lets queue before it
// writes another piece.
constexpr qint64 kStreamChunk = 64 * 1024;

// A gzip stream of zeros that never ends, made as it is sent.
class ZeroGzip {
public:
    ZeroGzip()
    {
        // Window bits 15 + 16 make zlib write a gzip header and trailer. Best compression with
        // memory level 9 packs the zeros as tightly as zlib can.
        if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            qFatal("HttpTestServer: deflateInit2 failed");
    }
    ~ZeroGzip() { deflateEnd(&stream_); }
    ZeroGzip(const ZeroGzip&) = delete;
    ZeroGzip& operator=(const ZeroGzip&) = delete;

    // The compressed form of the next `zeros` bytes, flushed so the client can use it at once.
    QByteArray next(qint64 zeros)
    {
        // One shared mebibyte of zeros is fed in again and again, so asking for 16 MiB makes 16
        // passes over it rather than filling a 16 MiB buffer.
        static const QByteArray block(1 << 20, '\0');
        QByteArray out;
        char buffer[16384];
        while (zeros > 0) {
            // For example, zeros = 2.5 MiB gives passes of 1 MiB, 1 MiB and 0.5 MiB, and only the
            // last pass is deflated with a sync flush.
            const qint64 n = qMin<qint64>(zeros, block.size());
            zeros -= n;
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
            stream_.avail_in = uInt(n);
            do {
                stream_.next_out = reinterpret_cast<Bytef*>(buffer);
                stream_.avail_out = sizeof buffer;
                // The sync flush on the last pass ends the output on a byte boundary, so the
                // client can inflate everything sent so far. Earlier passes use no flush to keep
                // the stream dense.
                deflate(&stream_, zeros > 0 ? Z_NO_FLUSH : Z_SYNC_FLUSH);
                // The loop keeps going while the output buffer comes back full or input remains,
                // since a full buffer can mean deflate still holds pending output.
                out.append(buffer, qsizetype(sizeof buffer - stream_.avail_out));
            } while (stream_.avail_out == 0 || stream_.avail_in > 0);
        }
        return out;
    }

private:
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream_{};
};

// Per-connection state, owned by its socket.
class Connection : public QObject {
public:
    // Parented to the socket, so it is deleted along with the socket's deleteLater.
    Connection(QTcpSocket* socket, int log) : QObject(socket), log(log) {}
    int log;  // index into the server's connection logs
    QByteArray received;
    bool answered = false;
    // Body bytes a Stream reply still owes. feedStream counts this down and closes the connection
    // at zero.
    qint64 toStream = 0;
    // The part of a drip body its timer has yet to send.
    QByteArray dripLeft;
    // True only for an unthrottled endless reply, which bytesWritten refills. Throttled replies
    // leave it false and are fed by their timer.
    bool endless = false;
    HttpReply::Framing framing = HttpReply::Framing::Plain;
    std::unique_ptr<ZeroGzip> gzip;
};

// Looks up the Connection among the socket's children; returns null when there is none.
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

// The head ends with "Connection: close" to match one request per connection. With no length there
// is no Content-Length, so the body runs until the close.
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

// SO_LINGER with linger on and a zero timeout makes closing the descriptor send RST instead of
// FIN, so the client sees a reset rather than a clean end.
void resetConnection(QTcpSocket* socket)
{
    // Linger 0 turns the close into a reset.
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

}  // namespace

QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("gzipped: deflateInit2 failed");
    // deflateBound plus some slack sizes the buffer so a single Z_FINISH call can finish. The
    // buffer is then cut back to total_out.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        qFatal("gzipped: deflate did not finish");
    return out;
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    // Names match case-insensitively and the first match wins. A missing header and an empty value
    // both return empty.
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
    // Clamped to at least one byte, so drip(body, 0, …) still sends a byte on each tick.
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

HttpReply HttpReply::endless(Framing framing, int chunk, std::chrono::milliseconds every)
{
    HttpReply r;
    r.kind = Kind::Endless;
    r.framing = framing;
    r.chunk = qMax(1, chunk);
    r.every = every;
    // These framing headers go into the reply's own headers, so head() sends them. Plain framing
    // adds none.
    if (framing == Framing::Chunked)
        r.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    if (framing == Framing::Gzip)
        r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return r;
}

HttpTestServer::HttpTestServer()
{
    // Started before listening, so openedMs and closedMs count from construction.
    clock_.start();
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::accept);
    // Port 0 lets the system pick a free port, which port() reads back.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("HttpTestServer: cannot listen on 127.0.0.1: %s", qPrintable(server_.errorString()));
}

HttpTestServer::~HttpTestServer()
{
    server_.close();
    // accept reparents every socket to server_, so this finds the sockets still alive. abort drops
    // them without sending what is queued.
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
    // Binds an ephemeral port and closes it again, so nothing listens on the returned port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + QByteArray::number(port);
}

void HttpTestServer::accept()
{
    // Drains every pending connection, because one newConnection signal can stand for several.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(&server_);
        const int log = int(connections_.size());
        // New log entry: no path, nothing sent, opened now, still open. Its index is captured by
        // the lambdas below.
        connections_.append({{}, 0, clock_.elapsed(), -1});
        new Connection(socket, log);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, log](qint64 n) {
            connections_[log].bytesSent += n;
            feedStream(socket);
        });
        // A client that aborts mid-answer shows as an error on the next write, or as the end.
        const auto closed = [this, log] {
            // Only the first of errorOccurred or disconnected records the close time.
            if (connections_[log].closedMs < 0)
                connections_[log].closedMs = clock_.elapsed();
        };
        connect(socket, &QTcpSocket::errorOccurred, this, closed);
        connect(socket, &QTcpSocket::disconnected, this, closed);
        // deleteLater also deletes the socket's Connection child.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpTestServer::readRequest(QTcpSocket* socket)
{
    Connection* c = state(socket);
    // Bytes that arrive after the answer are still drained into received, but nothing reads them.
    c->received += socket->readAll();
    if (c->answered)
        return;
    const qsizetype end = c->received.indexOf("\r\n\r\n");
    // The head is still incomplete; wait for the next readyRead.
    if (end < 0)
        return;

    // Lines are split on '\n' and trimmed, which drops the '\r'. A header line is split at its
    // first colon, and lines with no colon or a leading colon are skipped.
    const QList<QByteArray> lines = c->received.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    HttpRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const qsizetype q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    // For example, "/list?x=1" gives path "/list" and query "x=1".
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Set before responding so later reads never parse or answer again. Any request body is
    // ignored.
    c->answered = true;
    connections_[c->log].path = request.path;
    requests_.append(request);
    respond(socket, request);
}

void HttpTestServer::respond(QTcpSocket* socket, const HttpRequest& request)
{
    const auto found = replies_.constFind(request.path);
    std::optional<HttpReply> handled;
    // The handler is asked only when no exact path matches. If it returns nothing, the request
    // gets a 404.
    if (found == replies_.constEnd() && handler_)
        handled = handler_(request);
    HttpReply reply = found != replies_.constEnd() ? *found
                      : handled                    ? *handled
                                                   : HttpReply::answer(404, "no such path");
    // This check runs after the reply is chosen and replaces a reply of any kind with 403 unless
    // the header value matches exactly.
    if (!reply.requiredHeader.first.isEmpty() && request.header(reply.requiredHeader.first) != reply.requiredHeader.second)
        reply = HttpReply::answer(403, "forbidden");
    Connection* c = state(socket);

    switch (reply.kind) {
    case HttpReply::Kind::Answer:
        socket->write(head(reply.status, reply.headers, reply.body.size()) + reply.body);
        // Closes once the write buffer has drained.
        socket->disconnectFromHost();
        break;
    case HttpReply::Kind::Silent:
        break;
    case HttpReply::Kind::Drip: {
        // A drip always answers with status 200, whatever the reply's status says.
        socket->write(head(200, reply.headers, reply.body.size()));
        c->dripLeft = reply.body;
        auto* timer = new QTimer(c);
        const int chunk = reply.chunk;
        // Using socket as the context ends the ticks when the socket is destroyed. For example, a
        // 10-byte body with chunk 4 writes 4, 4 and 2 bytes, then closes.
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
        // Only the head is written here. The bytesWritten signal for the head then starts
        // feedStream on the body.
        socket->write(head(200, reply.headers, reply.announceLength ? std::optional<qint64>(reply.size)
                                                                    : std::nullopt));
        break;
    case HttpReply::Kind::Endless: {
        socket->write(head(200, reply.headers, std::nullopt));
        c->endless = true;
        c->framing = reply.framing;
        if (reply.framing == HttpReply::Framing::Gzip)
            c->gzip = std::make_unique<ZeroGzip>();
        if (reply.every.count() > 0) {
            // Throttled: the timer alone feeds it.
            c->endless = false;
            auto* timer = new QTimer(c);
            const qint64 chunk = reply.chunk;
            connect(timer, &QTimer::timeout, socket, [this, socket, chunk] { feedEndless(socket, chunk); });
            timer->start(reply.every);
        } else {
            // Unthrottled: the first piece goes out now, and bytesWritten refills the rest.
            feedEndless(socket, kStreamChunk);
        }
        break;
    }
    case HttpReply::Kind::Reset:
        if (!reply.body.isEmpty()) {
            socket->write(reply.body);
            socket->flush();
        }
        resetConnection(socket);
        break;
    }
}

void HttpTestServer::feedEndless(QTcpSocket* socket, qint64 bodyBytes)
{
    Connection* c = state(socket);
    // Skips timer ticks that come after the client has gone.
    if (!c || socket->state() != QAbstractSocket::ConnectedState)
        return;
    switch (c->framing) {
    case HttpReply::Framing::Plain:
        socket->write(QByteArray(bodyBytes, 'x'));
        break;
    case HttpReply::Framing::Chunked:
        // The size line is in hex, e.g. 65536 bytes gives "10000\r\n". The zero-size last chunk is
        // never sent.
        socket->write(QByteArray::number(bodyBytes, 16) + "\r\n" + QByteArray(bodyBytes, 'x') + "\r\n");
        break;
    case HttpReply::Framing::Gzip:
        // Sixteen times the usual piece of zeros, which packs into about a thousandth: the
        // client unpacks a thousand times what it receives.
        socket->write(c->gzip->next(bodyBytes * 16));
        break;
    }
}

void HttpTestServer::feedStream(QTcpSocket* socket)
{
    Connection* c = state(socket);
    if (c && c->endless) {
        // An endless body is refilled whenever 64 KiB or less is queued, and it never closes.
        if (socket->bytesToWrite() <= kStreamChunk)
            feedEndless(socket, kStreamChunk);
        return;
    }
    if (!c || c->toStream <= 0 || socket->bytesToWrite() > kStreamChunk)
        return;
    // For example, size 150000 is sent as 65536, 65536 and 18928 bytes, followed by a disconnect.
    const qint64 n = qMin(kStreamChunk, c->toStream);
    c->toStream -= n;
    socket->write(QByteArray(n, 'x'));
    if (c->toStream == 0)
        socket->disconnectFromHost();
}

}  // namespace vistrelo::test
