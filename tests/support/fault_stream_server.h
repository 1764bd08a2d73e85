#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>

class QThread;

namespace vistrelo::test {

// One piece of a channel: MPEG-TS that starts on a key frame, and how long it plays.
struct TsSegment {
    QByteArray bytes;
    double seconds = 0;
};

// The packets of the picture in the segments makeTsSegments writes (the sound is on 0x101).
inline constexpr int kPicturePid = 0x100;

// `seconds` of a channel made by ffmpeg in `folder`: a moving test picture of 160x120 at 25
// frames a second, a key frame each second, with a tone, cut into segments of
// `segmentSeconds`. Its clock starts at `clockStart` seconds. Empty when ffmpeg fails.
QList<TsSegment> makeTsSegments(const QString& folder, double seconds, double segmentSeconds,
                                double clockStart = 0);

// A live channel on 127.0.0.1 that misbehaves when told to, on a thread of its own so that
// it goes on serving whatever the thread under test does.
//
// The channel is `timeline` played in real time from the server's start (over again when it
// ends, its clock then jumping back), `preroll` seconds of it already out when the server
// starts. It is served two ways:
//   /live.ts     MPEG-TS over one HTTP answer without a length, as a relay sends it: the
//                segment before the one on air at once, then each as it airs
//   /live.m3u8   a live HLS playlist of the last `playlistLength` segments out, which are at
//                /segment/<sequence number>.ts
// and /loop.ts redirects to itself, for ever.
//
// Faults are asked for from the test's thread at any time; each says what it does to both
// forms of the channel. Every answer closes its connection.
class FaultStreamServer {
public:
    explicit FaultStreamServer(QList<TsSegment> timeline, double preroll = 5, int playlistLength = 5);
    ~FaultStreamServer();
    FaultStreamServer(const FaultStreamServer&) = delete;
    FaultStreamServer& operator=(const FaultStreamServer&) = delete;

    bool running() const { return port_ != 0; }
    QString tsAddress() const;
    QString hlsAddress() const;
    QString selfRedirectAddress() const;

    // From the middle of the next segment to air, nothing more is sent for `length`, on any
    // connection, open or new; connections stay open. Then everything goes on.
    void stall(std::chrono::milliseconds length);
    // In the middle of the next segment to air, every MPEG-TS connection is reset.
    void resetMidSegment();
    // The next segment asked for (whatever is asked of it, also again) is answered with
    // `status` and a short page instead.
    void failNextSegment(int status);
    // The next segment asked for ends at 40 % of its bytes, in the middle of a packet; its
    // length says so.
    void truncateNextSegment();
    // The next segment asked for is random bytes of its length.
    void garbleNextSegment();
    // From the next segment sent on, `share` of its packets (0 to 1) have four of their
    // bytes inverted, the header's among them.
    void corruptPackets(double share);
    // From the next segment sent on, the packets of `pid` are left out (0: none).
    void dropPackets(int pid);
    // The playlist stays as it is now, the same segments for ever, until unfrozen.
    void freezePlaylist(bool frozen);

    // How often a fault asked for took effect (a stall, a reset, a segment broken, a change
    // to what is sent); a test checks that its fault really happened.
    int faultsDone() const;
    // MPEG-TS connections and HLS segments asked for, so far.
    int tsConnections() const;
    int segmentRequests() const;
    // Redirects answered, and packets sent corrupt.
    int redirects() const;
    int packetsCorrupted() const;

    struct Shared;

private:
    class Worker;

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr;  // lives on thread_
    quint16 port_ = 0;
};

}  // namespace vistrelo::test
