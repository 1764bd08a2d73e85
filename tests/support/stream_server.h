#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vistrelo::test {

// scripts/stream-server on a free port of 127.0.0.1, serving `root()` statically and a few
// live channels. Stopped (with its encoders) when it goes out of scope.
class StreamServer {
public:
    explicit StreamServer(int channels = 2);
    ~StreamServer();

    bool running() const { return !base_.isEmpty(); }
    // Stops the server and its encoders, as a server going down would; clients see their
    // connections close.
    void stop();
    // Starts it again on the same port, serving the same folder.
    bool restart();
    // Folder served statically; files put here are at `fileAddress(name)`.
    QString root() const { return root_.path(); }
    QString fileAddress(const QString& name) const { return base_ + name; }
    QString hlsAddress(int channel) const;
    QString tsAddress(int channel) const;

private:
    void start(quint16 port);

    int channels_ = 0;
    quint16 port_ = 0;
    QTemporaryDir root_;
    QProcess process_;
    QString base_;
};

// Writes a clip made by ffmpeg: a moving test picture with a tone, `seconds` long.
bool makeClip(const QString& path, const QString& size, double seconds);

// A port of 127.0.0.1 on which nothing listens.
quint16 closedPort();

}  // namespace vistrelo::test
