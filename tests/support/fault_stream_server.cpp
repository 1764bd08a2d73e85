/*
 * Serves a looping MPEG-TS timeline over local HTTP from a worker thread and breaks it on request
 * from the test's thread. The constructor lays out each segment's start in Shared, moves a Worker
 * onto its own thread and blocks until it listens. The destructor deletes the Worker on that
 * thread before stopping the thread. Every request, and every 20 ms tick, goes through serve,
 * which holds Shared's mutex while it answers a request or feeds a stream what has aired by then.
 * The fault setters only write Shared's fields under the mutex; the worker reads them when it next
 * builds a segment or ticks.
 */
#include "support/fault_stream_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <random>
#include <sys/socket.h>
#include <vector>

namespace vistrelo::test {
namespace {

// Every walk over bytes below steps by whole packets and leaves out a trailing partial one.
constexpr qsizetype kPacket = 188;
// Streams are refed, and the stall and reset times checked, this often, so a fault can start up to
// this late.
constexpr int kTickMs = 20;

QByteArray withoutPid(const QByteArray& bytes, int pid)
{
    QByteArray kept;
    kept.reserve(bytes.size());
    for (qsizetype at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        const auto* packet = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        // The PID is the low five bits of header byte 1 followed by byte 2; packets of every other
        // PID are kept in order.
        if (((packet[1] & 0x1f) << 8 | packet[2]) != pid)
            kept.append(bytes.constData() + at, kPacket);
    }
    return kept;
}

// The same packets corrupt in every run: the generator is seeded by the segment. Counts the
// packets it corrupted into `count`.
QByteArray corrupted(QByteArray bytes, double share, qint64 sequence, int& count)
{
    // Seeding with the sequence number gives a segment the same corrupt packets each time it is
    // built, also for a second client.
    std::mt19937 random(static_cast<std::mt19937::result_type>(0x5eed + sequence));
    std::uniform_real_distribution<double> pick(0, 1);
    std::uniform_int_distribution<int> offset(0, int(kPacket) - 1);
    for (qsizetype at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        // A packet is hit when its draw falls below share: 0 corrupts none and 1 corrupts every
        // packet.
        if (pick(random) >= share)
            continue;
        ++count;
        // One of the four in the header: sync byte, flags and PID, or the counter.
        bytes[at + std::uniform_int_distribution<int>(0, 3)(random)] ^= char(0xff);
        // Three more bytes anywhere in the packet are inverted as well; a byte picked twice is
        // inverted back.
        for (int i = 0; i < 3; ++i)
            bytes[at + offset(random)] ^= char(0xff);
    }
    return bytes;
}

QByteArray randomBytes(qsizetype size, qint64 sequence)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(0xbad + sequence));
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

// Each field in `fields` must end in CRLF. With Connection: close, a body without a length runs
// until the socket closes.
QByteArray head(int status, const char* reason, const QByteArray& fields)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + fields + "Connection: close\r\n\r\n";
}

QByteArray answer(int status, const char* reason, const char* type, const QByteArray& body)
{
    return head(status, reason,
                QByteArray("Content-Type: ") + type + "\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\nCache-Control: no-cache\r\n")
           + body;
}

void resetConnection(QTcpSocket* socket)
{
    // Linger 0 turns the close into a reset.
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // With the option set, abort's close sends a reset, so the client sees an error instead of an
    // orderly end of stream.
    socket->abort();
}

}  // namespace

QList<TsSegment> makeTsSegments(const QString& folder, double seconds, double segmentSeconds, double clockStart)
{
    // The counter is shared by all calls, so each call gets its own file names and channels made
    // in one folder don't overwrite each other.
    static std::atomic<int> made{0};
    const QString name = QStringLiteral("channel%1").arg(made++);
    const QDir dir(folder);
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=25[out0];sine=frequency=440:sample_rate=48000[out1]", "-t",
                  QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g",
                  "25", "-keyint_min", "25", "-sc_threshold", "0", "-c:a", "aac", "-b:a", "64k", "-ac", "2",
                  "-output_ts_offset", QString::number(clockStart), "-f", "hls", "-hls_time",
                  QString::number(segmentSeconds), "-hls_list_size", "0", "-hls_segment_filename",
                  name + "-%04d.ts", name + ".m3u8"});
    // Waits up to two minutes; a timeout, a crash or a non-zero exit gives an empty list.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    QFile playlist(dir.filePath(name + ".m3u8"));
    if (!playlist.open(QIODevice::ReadOnly))
        return {};
    QList<TsSegment> segments;
    double length = 0;
    while (!playlist.atEnd()) {
        const QByteArray line = playlist.readLine().trimmed();
        // An #EXTINF line gives the duration of the URI line after it: "#EXTINF:2.000000," gives
        // 2.
        if (line.startsWith("#EXTINF:")) {
            length = line.mid(8).split(',').value(0).toDouble();
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            QFile file(dir.filePath(QString::fromUtf8(line)));
            // A missing file, or a segment with no positive duration before it, empties the whole
            // result rather than returning part of it.
            if (!file.open(QIODevice::ReadOnly) || length <= 0)
                return {};
            segments.append({file.readAll(), length});
        }
    }
    return segments;
}

// What the test's thread and the server's share.
struct FaultStreamServer::Shared {
    enum class SegmentFault { None, Fail, Truncate, Garble };

    QList<TsSegment> timeline;
    std::vector<double> starts;  // of each segment, within one run of the timeline
    double total = 0;
    double preroll = 0;
    int playlistLength = 5;
    QElapsedTimer clock;

    QMutex mutex;
    // -1 means no stall: stalled() is then false, because no time is below -1.
    qint64 stallFrom = -1;  // server milliseconds
    qint64 stallUntil = -1;
    // Lets tick count a stall in faultsDone only once, at its first tick past stallFrom.
    bool stallBegun = false;
    qint64 resetAt = -1;
    SegmentFault segmentFault = SegmentFault::None;
    int failStatus = 0;
    // -1 until the first segment request after the fault was set, which fixes this sequence.
    qint64 faultySequence = -1;
    double corruptShare = 0;
    int droppedPid = 0;
    double frozenAt = -1;  // timeline seconds
    int faultsDone = 0;
    int tsConnections = 0;
    int segmentRequests = 0;
    int redirects = 0;
    int packetsCorrupted = 0;

    // Timeline seconds on air now.
    double position() const { return preroll + double(clock.elapsed()) / 1000; }
    double start(qint64 sequence) const
    {
        const qint64 count = timeline.size();
        // Whole runs of the timeline plus the offset within one. With segments of 2, 2 and 2
        // seconds (total 6, starts 0, 2 and 4), sequence 4 starts at 1 × 6 + 2 = 8.
        return double(sequence / count) * total + starts[size_t(sequence % count)];
    }
    double length(qint64 sequence) const { return timeline[sequence % timeline.size()].seconds; }
    // The segment on air at `seconds`.
    qint64 sequenceAt(double seconds) const
    {
        const qint64 runs = qint64(std::floor(seconds / total));
        const double within = seconds - double(runs) * total;
        // Walks back to the last segment that starts at or before `within`. At 8.5 seconds: runs
        // is 1 and within is 2.5; starts[2] = 4 is later, so i = 1 and the sequence is 3 + 1 = 4.
        qint64 i = qint64(timeline.size()) - 1;
        while (i > 0 && starts[size_t(i)] > within)
            --i;
        return runs * timeline.size() + i;
    }
    // Server milliseconds when the middle of the next segment to air comes.
    qint64 nextMiddle() const
    {
        const double now = position();
        qint64 sequence = sequenceAt(now);
        // A middle already passed moves on: at 9.5 seconds segment 4's middle at 9 has gone by, so
        // segment 5's middle at 11 is used.
        if (start(sequence) + length(sequence) / 2 <= now)
            ++sequence;
        // Taking off preroll turns timeline seconds into server milliseconds: with preroll 5, 11
        // seconds becomes 6000 ms.
        return qint64(std::ceil((start(sequence) + length(sequence) / 2 - preroll) * 1000));
    }
    // A segment as it goes out, with the faults asked for by then; under the mutex.
    QByteArray bytesOf(qint64 sequence)
    {
        // Packets are dropped before the rest are corrupted. Faults are read only when a segment
        // is built, so a change shows from the next segment.
        QByteArray bytes = timeline[sequence % timeline.size()].bytes;
        if (droppedPid != 0)
            bytes = withoutPid(bytes, droppedPid);
        if (corruptShare > 0)
            bytes = corrupted(bytes, corruptShare, sequence, packetsCorrupted);
        return bytes;
    }
    QByteArray playlist(double seconds) const
    {
        // Only segments that are fully out are listed, not the one on air. With playlistLength 5
        // and segment 12 on air, segments 7 to 11 are listed; early on, first is held at 0 and
        // fewer are listed.
        const qint64 last = sequenceAt(seconds) - 1;
        const qint64 first = std::max<qint64>(0, last - playlistLength + 1);
        double longest = 0;
        for (const TsSegment& segment : timeline)
            longest = std::max(longest, segment.seconds);
        const qint64 count = timeline.size();
        // TARGETDURATION is the longest segment rounded up. The discontinuity sequence counts the
        // restarts up to first: with 3 segments and first 7, the restarts at 3 and 6 give 2.
        QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:"
                          + QByteArray::number(qint64(std::ceil(longest))) + "\n#EXT-X-MEDIA-SEQUENCE:"
                          + QByteArray::number(first) + "\n#EXT-X-DISCONTINUITY-SEQUENCE:"
                          + QByteArray::number(first / count) + "\n";
        for (qint64 n = first; n <= last; ++n) {
            // The timeline begins again: its clock jumps back.
            if (n != first && n % count == 0)
                text += "#EXT-X-DISCONTINUITY\n";
            text += "#EXTINF:" + QByteArray::number(length(n), 'f', 6) + ",\nsegment/" + QByteArray::number(n)
                    + ".ts\n";
        }
        return text;
    }
};

class FaultStreamServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    // The sockets go with the server, after the list of clients: they must not call back.
    ~Worker() override
    {
        // The disconnect comes first so that abort's disconnected signal can't reach forget while
        // clients_ is being walked.
        for (const auto& client : clients_) {
            QObject::disconnect(client->socket, nullptr, this, nullptr);
            client->socket->abort();
        }
    }

    // On the server's thread.
    quint16 start()
    {
        // The server and the timer are made here, on the worker's thread, as children of the
        // Worker, so they live on that thread.
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, &Worker::accept);
        auto* tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, &Worker::tick);
        tick->start(kTickMs);
        return server_->serverPort();
    }

private:
    // One connection: the request bytes so far and, for /live.ts, the segment being sent and how
    // much of it has gone out.
    struct Client {
        QTcpSocket* socket = nullptr;
        QByteArray request;
        bool answered = false;
        bool streaming = false;
        qint64 sequence = 0;  // of the segment being sent
        QByteArray bytes;
        qsizetype sent = 0;
    };

    bool stalled(qint64 now) const { return now >= shared_->stallFrom && now < shared_->stallUntil; }

    void accept()
    {
        // Each Client is held on the heap, so `raw` stays valid until forget erases it.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto client = std::make_unique<Client>();
            client->socket = socket;
            Client* raw = client.get();
            clients_.push_back(std::move(client));
            connect(socket, &QTcpSocket::readyRead, this, [this, raw] {
                raw->request += raw->socket->readAll();
                // A request that grows past 64 KiB without an answer is cut off instead of being
                // buffered further.
                if (raw->request.size() > 64 * 1024)
                    raw->socket->abort();
                else
                    serve(*raw);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, raw] { forget(raw); });
        }
    }

    void forget(Client* gone)
    {
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (it->get() == gone) {
                // Uses deleteLater because forget runs inside this socket's own disconnected
                // signal.
                gone->socket->deleteLater();
                clients_.erase(it);
                return;
            }
        }
    }

    void tick()
    {
        const qint64 now = shared_->clock.elapsed();
        bool reset = false;
        {
            QMutexLocker lock(&shared_->mutex);
            if (!shared_->stallBegun && shared_->stallFrom >= 0 && now >= shared_->stallFrom) {
                shared_->stallBegun = true;
                ++shared_->faultsDone;
            }
            // The reset fires once: resetAt goes back to -1 before any connection is touched.
            if (shared_->resetAt >= 0 && now >= shared_->resetAt) {
                shared_->resetAt = -1;
                reset = true;
            }
        }
        // A client may go while it is served; the list is walked by copy.
        std::vector<Client*> all;
        for (const auto& client : clients_)
            all.push_back(client.get());
        for (Client* client : all) {
            serve(*client);
            // Only streaming connections are reset. Each one counts as a fault, so two open
            // streams add 2.
            if (reset && client->streaming) {
                resetConnection(client->socket);
                QMutexLocker lock(&shared_->mutex);
                ++shared_->faultsDone;
            }
        }
    }

    void serve(Client& client)
    {
        QMutexLocker lock(&shared_->mutex);
        const qint64 now = shared_->clock.elapsed();
        // During a stall nothing is answered or fed; requests that arrive then are answered by the
        // first tick after it ends.
        if (stalled(now) || client.socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (client.streaming) {
            feed(client);
            return;
        }
        // Nothing is done until the header block is complete, and only the first request on a
        // connection is answered.
        if (client.answered || !client.request.contains("\r\n\r\n"))
            return;
        client.answered = true;
        // The path loses any query string, so /live.m3u8?x=1 gets the playlist.
        const QList<QByteArray> line = client.request.left(client.request.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1).split('?').value(0);
        if (line.value(0) != "GET") {
            finish(client, answer(405, "Method Not Allowed", "text/plain", "GET only\n"));
        } else if (path == "/live.ts") {
            ++shared_->tsConnections;
            client.streaming = true;
            // A relay keeps the segment before the one on air, for a quick start.
            client.sequence = std::max<qint64>(0, shared_->sequenceAt(shared_->position()) - 1);
            client.bytes = shared_->bytesOf(client.sequence);
            // No Content-Length: the answer is the stream itself, which feed writes until the
            // connection ends.
            client.socket->write(head(200, "OK", "Content-Type: video/mp2t\r\nCache-Control: no-cache\r\n"));
            feed(client);
        } else if (path == "/live.m3u8") {
            const double at = shared_->frozenAt >= 0 ? shared_->frozenAt : shared_->position();
            finish(client, answer(200, "OK", "application/vnd.apple.mpegurl", shared_->playlist(at)));
        } else if (path.startsWith("/segment/") && path.endsWith(".ts")) {
            bool number = false;
            // "/segment/" is 9 characters and ".ts" is 3, so /segment/12.ts gives 12.
            const qint64 sequence = path.mid(9, path.size() - 12).toLongLong(&number);
            // Only fully aired segments exist: the one on air, later ones, negative numbers and
            // non-numbers all get 404.
            if (!number || sequence < 0 || sequence >= shared_->sequenceAt(shared_->position()))
                finish(client, answer(404, "Not Found", "text/plain", "no such segment\n"));
            else
                finish(client, segment(sequence));
        } else if (path == "/loop.ts") {
            ++shared_->redirects;
            finish(client, head(302, "Found", "Location: /loop.ts\r\nContent-Length: 0\r\n"));
        } else {
            finish(client, answer(404, "Not Found", "text/plain", "not here\n"));
        }
    }

    // Under the mutex.
    QByteArray segment(qint64 sequence)
    {
        ++shared_->segmentRequests;
        // The first segment request after a fault is set fixes the sequence; every later request
        // for that sequence gets the same fault and adds to faultsDone again.
        if (shared_->segmentFault != Shared::SegmentFault::None && shared_->faultySequence < 0)
            shared_->faultySequence = sequence;
        QByteArray bytes = shared_->bytesOf(sequence);
        if (sequence == shared_->faultySequence) {
            ++shared_->faultsDone;
            switch (shared_->segmentFault) {
            case Shared::SegmentFault::Fail:
                // Any status other than 404 is sent with the reason Internal Server Error.
                return answer(shared_->failStatus, shared_->failStatus == 404 ? "Not Found" : "Internal Server Error",
                              "text/html", "<html><body>Something went wrong</body></html>\n");
            case Shared::SegmentFault::Truncate:
                // 40 % of the bytes, rounded down to whole packets, plus half a packet: 18800
                // bytes give 7520, then 7520 + 94 = 7614.
                bytes.truncate(bytes.size() * 2 / 5 / kPacket * kPacket + kPacket / 2);
                break;
            case Shared::SegmentFault::Garble:
                bytes = randomBytes(bytes.size(), sequence);
                break;
            case Shared::SegmentFault::None:
                break;
            }
        }
        return answer(200, "OK", "video/mp2t", bytes);
    }

    // Under the mutex: what has aired by now, one segment after the other.
    void feed(Client& client)
    {
        // The position is read once, so every segment in one call is fed against the same moment.
        const double now = shared_->position();
        for (;;) {
            const double start = shared_->start(client.sequence);
            const double length = shared_->length(client.sequence);
            const qsizetype size = client.bytes.size();
            // The bytes due grow with the time into the segment: for 18800 bytes starting at 8 s
            // and lasting 2 s, 4700 bytes are due at 8.5 s.
            const qsizetype due = now >= start + length ? size : now <= start ? 0 : qsizetype(double(size) * (now - start) / length);
            if (due > client.sent) {
                client.socket->write(client.bytes.constData() + client.sent, due - client.sent);
                client.sent = due;
            }
            // A segment still airing ends the call. A fully aired one moves on, so a late call
            // catches up over several segments.
            if (now < start + length)
                return;
            ++client.sequence;
            client.bytes = shared_->bytesOf(client.sequence);
            client.sent = 0;
        }
    }

    static void finish(Client& client, const QByteArray& reply)
    {
        client.socket->write(reply);
        // The connection closes once the written bytes have gone out, so every one-shot answer
        // ends its connection.
        client.socket->disconnectFromHost();
    }

    std::shared_ptr<Shared> shared_;
    QTcpServer* server_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;
};

FaultStreamServer::FaultStreamServer(QList<TsSegment> timeline, double preroll, int playlistLength)
    : shared_(std::make_shared<Shared>()), thread_(std::make_unique<QThread>())
{
    // An empty timeline starts no worker: port_ stays 0, running() is false, and the destructor
    // has no Worker to delete.
    if (timeline.isEmpty())
        return;
    for (const TsSegment& segment : timeline) {
        // Starts add up: segments of 2, 3 and 2 seconds start at 0, 2 and 5, for a total of 7.
        shared_->starts.push_back(shared_->total);
        shared_->total += segment.seconds;
    }
    shared_->timeline = std::move(timeline);
    shared_->preroll = preroll;
    shared_->playlistLength = playlistLength;
    shared_->clock.start();
    worker_ = new Worker(shared_);
    worker_->moveToThread(thread_.get());
    thread_->start();
    // Blocks until start has run on the worker's thread, so port_ is set when the constructor
    // returns.
    QMetaObject::invokeMethod(worker_, [this] { port_ = worker_->start(); }, Qt::BlockingQueuedConnection);
}

FaultStreamServer::~FaultStreamServer()
{
    // The Worker is deleted on its own thread, where its server, timer and sockets live, before
    // that thread is stopped.
    if (worker_)
        QMetaObject::invokeMethod(worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

QString FaultStreamServer::tsAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/live.ts").arg(port_);
}

QString FaultStreamServer::hlsAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/live.m3u8").arg(port_);
}

QString FaultStreamServer::selfRedirectAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/loop.ts").arg(port_);
}

void FaultStreamServer::stall(std::chrono::milliseconds length)
{
    QMutexLocker lock(&shared_->mutex);
    // A new stall replaces any earlier one, and resetting stallBegun lets tick count it again.
    shared_->stallFrom = shared_->nextMiddle();
    shared_->stallUntil = shared_->stallFrom + length.count();
    shared_->stallBegun = false;
}

void FaultStreamServer::resetMidSegment()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->resetAt = shared_->nextMiddle();
}

void FaultStreamServer::failNextSegment(int status)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->segmentFault = Shared::SegmentFault::Fail;
    shared_->failStatus = status;
    // Clearing the fixed sequence makes the next segment request the faulty one, even after an
    // earlier fault.
    shared_->faultySequence = -1;
}

void FaultStreamServer::truncateNextSegment()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->segmentFault = Shared::SegmentFault::Truncate;
    shared_->faultySequence = -1;
}

void FaultStreamServer::garbleNextSegment()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->segmentFault = Shared::SegmentFault::Garble;
    shared_->faultySequence = -1;
}

void FaultStreamServer::corruptPackets(double share)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->corruptShare = share;
}

void FaultStreamServer::dropPackets(int pid)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->droppedPid = pid;
    // Counted when the fault is asked for, not when packets are actually left out.
    ++shared_->faultsDone;
}

void FaultStreamServer::freezePlaylist(bool frozen)
{
    QMutexLocker lock(&shared_->mutex);
    // Freezes the playlist at the current live position; unfreezing goes back to the live
    // playlist.
    shared_->frozenAt = frozen ? shared_->position() : -1;
    ++shared_->faultsDone;
}

int FaultStreamServer::faultsDone() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->faultsDone;
}

int FaultStreamServer::tsConnections() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->tsConnections;
}

int FaultStreamServer::segmentRequests() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->segmentRequests;
}

int FaultStreamServer::packetsCorrupted() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->packetsCorrupted;
}

int FaultStreamServer::redirects() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->redirects;
}

}  // namespace vistrelo::test
