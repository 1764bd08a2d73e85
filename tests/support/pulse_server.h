#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace vistrelo::test {

// Points this process's PulseAudio clients and the ALSA `default` control device at the
// server a PulseServer in `dir` runs, without touching the machine's configuration.
// Call it before anything in the process uses ALSA.
void routeAlsaToPulseIn(const QString& dir);

// A private PulseAudio server whose only sink is a null sink, listening on a socket in
// `dir`. It runs for as long as this object lives. Works as root too: it runs as a
// per-user server with every path of its own in `dir`.
class PulseServer {
public:
    explicit PulseServer(const QString& dir);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Empty when the server is up.
    QString error() const { return error_; }

    // Freezes the server (SIGSTOP) as a stalled sound server, and thaws it again.
    void pause();
    void resume();
    // Stops the server for good.
    void stop();

private:
    QString dir_;
    QProcess process_;
    QString error_;
    bool paused_ = false;
};

// Runs pactl against the server the environment names; its standard output, or nothing.
std::optional<QString> pactl(const QStringList& arguments);
// The default sink's volume of each channel in percent, as pactl prints it.
QList<int> sinkVolumes();
// Sets the default sink's volume, e.g. "50%" or "30%" "40%" for two channels.
bool setSinkVolume(const QStringList& perChannel);

}  // namespace vistrelo::test
