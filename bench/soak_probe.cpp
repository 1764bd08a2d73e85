// The soak's line to the program through its media-player object on the bus: it times the
// main thread from outside and sends the media keys.
//
//   soak_probe <bus address> <pid> [ping interval ms]
//
// Every interval it asks the program for a property (org.mpris.MediaPlayer2 Identity). The
// bus hands the call to the program's main thread, so the time to the answer is how long
// that thread kept the call waiting: a ping sent just as the thread stalls is answered when
// the stall ends. Beside each ping it reads the main thread's schedstat (time run, time
// waited for a processor) at sending and at the answer, so that a gap the thread spent
// working tells itself from one it spent waiting for a free processor on a busy machine.
//
// Commands on stdin, one a line; answers on stdout, one a line:
//   report   "gaps <pings> <unanswered> <longest ms> <its run ms> <its wait ms> <most run ms> <errors>"
//            over the pings answered since the last report (run: the main thread's own
//            processor time within the ping; most run: the largest such time of any ping)
//   next     "next ok|<error name>"   (Player.Next)
//   quit     "quit ok|<error name>"   (MediaPlayer2.Quit)
//   exit     ends the probe
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vistrelo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

struct SchedStat {
    qint64 runNs = 0;
    qint64 waitNs = 0;
};

class Probe : public QObject {
public:
    Probe(const QString& address, qint64 pid, int intervalMs)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("soak-probe"))),
          schedstat_(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid)), stdin_(STDIN_FILENO, QSocketNotifier::Read)
    {
        clock_.start();
        connect(&timer_, &QTimer::timeout, this, &Probe::ping);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(intervalMs);
        connect(&stdin_, &QSocketNotifier::activated, this, &Probe::command);
    }

    bool connected() const { return bus_.isConnected(); }

private:
    SchedStat readSchedStat()
    {
        SchedStat s;
        QFile file(schedstat_);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
            if (fields.size() >= 2) {
                s.runNs = fields[0].toLongLong();
                s.waitNs = fields[1].toLongLong();
            }
        }
        return s;
    }

    void ping()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("Identity");
        const qint64 sent = clock_.nsecsElapsed();
        const SchedStat before = readSchedStat();
        ++outstanding_;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 120000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, sent, before] {
            watcher->deleteLater();
            --outstanding_;
            if (watcher->isError()) {
                ++errors_;
                return;
            }
            const SchedStat after = readSchedStat();
            const double ms = static_cast<double>(clock_.nsecsElapsed() - sent) / 1e6;
            const double runMs = static_cast<double>(after.runNs - before.runNs) / 1e6;
            const double waitMs = static_cast<double>(after.waitNs - before.waitNs) / 1e6;
            ++answered_;
            if (ms > longest_) {
                longest_ = ms;
                longestRun_ = runMs;
                longestWait_ = waitMs;
            }
            if (runMs > mostRun_)
                mostRun_ = runMs;
        });
    }

    void say(const QByteArray& line)
    {
        std::fputs(line.constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    void call(const QString& interface, const QString& method, const QByteArray& name)
    {
        auto* watcher = new QDBusPendingCallWatcher(
            bus_.asyncCall(QDBusMessage::createMethodCall(kService, kPath, interface, method), 60000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, name] {
            watcher->deleteLater();
            say(name + ' ' + (watcher->isError() ? watcher->error().name().toUtf8() : QByteArray("ok")));
        });
    }

    void command()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        pending_.append(buffer, static_cast<qsizetype>(n));
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (line == "report") {
                say(QStringLiteral("gaps %1 %2 %3 %4 %5 %6 %7")
                        .arg(answered_)
                        .arg(outstanding_)
                        .arg(longest_, 0, 'f', 1)
                        .arg(longestRun_, 0, 'f', 1)
                        .arg(longestWait_, 0, 'f', 1)
                        .arg(mostRun_, 0, 'f', 1)
                        .arg(errors_)
                        .toUtf8());
                answered_ = errors_ = 0;
                longest_ = longestRun_ = longestWait_ = mostRun_ = 0;
            } else if (line == "next") {
                call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Next"), "next");
            } else if (line == "quit") {
                timer_.stop();
                call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"), "quit");
            } else if (line == "exit") {
                QCoreApplication::exit(0);
            }
        }
    }

    QDBusConnection bus_;
    QString schedstat_;
    QSocketNotifier stdin_;
    QTimer timer_;
    QElapsedTimer clock_;
    QByteArray pending_;
    int outstanding_ = 0;
    int answered_ = 0;
    int errors_ = 0;
    double longest_ = 0;
    double longestRun_ = 0;
    double longestWait_ = 0;
    double mostRun_ = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: soak_probe <bus address> <pid> [ping interval ms]\n");
        return 2;
    }
    Probe probe(args[1], args[2].toLongLong(), args.size() > 3 ? args[3].toInt() : 20);
    if (!probe.connected()) {
        std::fprintf(stderr, "soak_probe: cannot reach the bus at %s\n", qPrintable(args[1]));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
