/*
 * Runs a private PulseAudio server with a single null sink, reached through a socket inside a test
 * folder. routeAlsaToPulseIn points this process's ALSA default device and PulseAudio clients at
 * that socket by environment variables. PulseServer starts the daemon with a cleaned environment
 * and polls with pactl until it answers, recording any failure in error_. pause and resume freeze
 * and thaw it by signals, and stop ends it. pactl and the volume helpers run the command-line
 * client against whatever server the environment names.
 */
#include "support/pulse_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace vistrelo::test {
namespace {

QString socketIn(const QString& dir)
{
    return dir + QStringLiteral("/native");
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace

void routeAlsaToPulseIn(const QString& dir)
{
    // Only what the tests need: no system or user files, so no local .asoundrc can
    // send `default` elsewhere.
    writeFile(dir + QStringLiteral("/asound.conf"), "ctl.!default { type pulse }\npcm.!default { type pulse }\n");
    // With autospawn off, a client that cannot reach the socket fails rather than starting a
    // server of its own.
    writeFile(dir + QStringLiteral("/client.conf"), "autospawn = no\n");
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(dir + QStringLiteral("/asound.conf")));
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socketIn(dir)));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(dir + QStringLiteral("/client.conf")));
    qputenv("PULSE_COOKIE", QFile::encodeName(dir + QStringLiteral("/cookie")));
}

PulseServer::PulseServer(const QString& dir) : dir_(dir)
{
    const QString home = dir + QStringLiteral("/home");
    QDir().mkpath(home);
    // Removing any old socket means a socket found later belongs to this server.
    QFile::remove(socketIn(dir));

    // The server gets a home and runtime folder of its own and no session bus, so it
    // neither meets a user's own server nor needs one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops inherited PulseAudio, D-Bus and display variables so the daemon cannot find a user's
    // session or server.
    for (const QString& name : env.keys()) {
        if (name.startsWith(QStringLiteral("PULSE_")) || name.startsWith(QStringLiteral("DBUS_"))
            || name == QStringLiteral("DISPLAY") || name == QStringLiteral("WAYLAND_DISPLAY"))
            env.remove(name);
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), home + QStringLiteral("/state"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);

    // -n: no default script, only the two modules named; a per-user server even as root.
    process_.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disallow-exit=yes"), QStringLiteral("--disable-shm=yes"),
                    QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                    QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=vistrelo_null"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socketIn(dir)});
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("pulseaudio did not start: ") + process_.errorString();
        return;
    }

    // Polls every 20 ms for up to 15 s. Ready means the socket exists and "pactl info" succeeds;
    // an early exit captures the daemon's output as the error.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (process_.state() != QProcess::Running) {
            error_ = QStringLiteral("pulseaudio ended: ") + QString::fromLocal8Bit(process_.readAll());
            return;
        }
        if (QFile::exists(socketIn(dir)) && pactl({QStringLiteral("info")}))
            return;
        QThread::msleep(20);
    }
    error_ = QStringLiteral("pulseaudio did not answer: ") + QString::fromLocal8Bit(process_.readAll());
}

PulseServer::~PulseServer()
{
    stop();
}

void PulseServer::pause()
{
    // paused_ is set only when SIGSTOP was actually delivered, so resume sends SIGCONT only after
    // a real pause.
    if (process_.state() == QProcess::Running && ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP) == 0)
        paused_ = true;
}

void PulseServer::resume()
{
    if (paused_ && process_.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    paused_ = false;
}

void PulseServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A stopped process does not act on SIGTERM until it is continued, so it is thawed first.
    resume();
    process_.terminate();
    // If terminate does not end it within 5 s, it is killed and waited for once more.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::optional<QString> pactl(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    // A pactl that hangs, for example against a paused server, is killed after 10 s and counts as
    // a failure.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    // Returns nothing on a crash or a non-zero exit code, so callers only ever see output from a
    // successful run.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QList<int> sinkVolumes()
{
    // "Volume: front-left: 36045 /  55% / -15.58 dB,   front-right: ..."
    QList<int> out;
    const auto text = pactl({QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
    if (!text)
        return out;
    // Captures each number before '%' that follows a slash, e.g. "36045 /  55%" gives 55, once per
    // channel in the order printed.
    static const QRegularExpression percent(QStringLiteral("/\\s*(\\d+)%"));
    for (auto it = percent.globalMatch(*text); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

bool setSinkVolume(const QStringList& perChannel)
{
    // True only when pactl exits normally with status zero.
    return pactl(QStringList{QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@")} + perChannel)
        .has_value();
}

}  // namespace vistrelo::test
