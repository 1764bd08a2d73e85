/*
 * Runs scripts/stream-server as a child process and learns its address from what it prints.
 * start() launches it and reads its first lines, stop() ends it, and restart() launches it again
 * on the port that the first start reported. base_ is empty whenever the server is not known to be
 * up; running() tests exactly that, and every address is built on it.
 */
#include "stream_server.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QUrl>
#include <csignal>
#include <sys/prctl.h>

namespace vistrelo::test {

StreamServer::StreamServer(int channels) : channels_(channels)
{
    start(0);
}

StreamServer::~StreamServer()
{
    stop();
}

void StreamServer::start(quint16 port)
{
    process_.setProgram(QStringLiteral(VISTRELO_SOURCE_DIR "/scripts/stream-server"));
    process_.setArguments({"--port", QString::number(port), "--channels", QString::number(channels_), "--size",
                           "320x240", "--root", root_.path()});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test killed on time-out must not leave the server and its encoders behind.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start();

    // The server prints its static root first and one line per channel after it.
    const int lines = 1 + 2 * channels_;
    QStringList printed;
    QDeadlineTimer deadline(20000);
    while (printed.size() < lines && !deadline.hasExpired()) {
        // Gives up early when no full line is buffered and the process writes nothing more in the
        // time left.
        if (!process_.canReadLine() && !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        while (process_.canReadLine())
            printed << QString::fromUtf8(process_.readLine()).trimmed();
    }
    // With too few lines, or a first line that does not start with "static ", base_ stays empty
    // and running() is false, while port_ keeps any earlier value.
    if (printed.size() >= lines && printed[0].startsWith(u"static ")) {
        // The second space-separated field of the first line is the base address; its port is kept
        // for restart().
        base_ = printed[0].section(u' ', 1, 1);
        port_ = static_cast<quint16>(QUrl(base_).port());
    }
}

void StreamServer::stop()
{
    // Cleared first, so running() is false even when the process has already exited.
    base_.clear();
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // Up to 10 s for a clean exit, then a kill.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool StreamServer::restart()
{
    // port_ is 0 until a start has succeeded, so there is no port to go back to.
    if (port_ == 0)
        return false;
    stop();
    start(port_);
    return running();
}

QString StreamServer::hlsAddress(int channel) const
{
    // With base_ empty, the result is only the relative path.
    return base_ + QStringLiteral("hls/%1/index.m3u8").arg(channel);
}

QString StreamServer::tsAddress(int channel) const
{
    return base_ + QStringLiteral("ts/%1.ts").arg(channel);
}

bool makeClip(const QString& path, const QString& size, double seconds)
{
    QProcess ffmpeg;
    // lavfi draws a 25 fps test picture and a 440 Hz sine; -g 25 puts a keyframe every 25 frames,
    // and -y overwrites path.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=%1:rate=25[out0];sine=frequency=440[out1]").arg(size), "-t",
                  QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                  "-g", "25", "-c:a", "aac", path});
    // True only when ffmpeg ends by itself with code 0 within 60 s; an ffmpeg that cannot start
    // gives false.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port; closing the probe leaves nothing listening on it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace vistrelo::test
