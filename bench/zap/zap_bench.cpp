// Zap benchmark: the time from handing a live channel over to playback restarting with
// video, for our player and for the mpv command-line player driven through its JSON IPC,
// switching the same streams in the same run. Both keep playing while the other switches.
// Our player runs with its own tuning; mpv switches once with its defaults and once with
// the same tuning, in turn, so that the report tells the player from its options.
//
//   zap_bench <stream server base address> [switches per stream type]
#include "playback/player.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kSwitchTimeout = 20000;

// Runs the event loop until finish() is called or the time is up.
class Await {
public:
    void finish()
    {
        done_ = true;
        loop_.quit();
    }
    bool run(int timeout)
    {
        if (!done_) {
            QTimer::singleShot(timeout, &loop_, &QEventLoop::quit);
            loop_.exec();
        }
        return done_;
    }

private:
    QEventLoop loop_;
    bool done_ = false;
};

bool waitFor(const std::function<bool()>& condition, int timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The mpv command-line player, driven through its JSON IPC socket.
class MpvPlayer : public QObject {
    Q_OBJECT

public:
    bool start(const QString& folder)
    {
        const QString socketPath = folder + "/mpv.sock";
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList extra = QString::fromLocal8Bit(qgetenv("ZAP_MPV_ARGS")).split(' ', Qt::SkipEmptyParts);
        process_.start("mpv", QStringList{"--no-config", "--idle=yes", "--force-window=yes", "--ao=null", "--vo=gpu",
                               "--gpu-sw=yes", "--osc=no", "--ytdl=no", "--load-scripts=no", "--no-terminal",
                               "--geometry=640x360+660+0", "--input-ipc-server=" + socketPath}
                                  + extra);
        if (!process_.waitForStarted())
            return false;
        connect(&socket_, &QLocalSocket::readyRead, this, &MpvPlayer::read);
        return waitFor(
            [&] {
                if (socket_.state() == QLocalSocket::ConnectedState)
                    return true;
                if (QFile::exists(socketPath) && socket_.state() == QLocalSocket::UnconnectedState)
                    socket_.connectToServer(socketPath);
                return false;
            },
            10000);
    }

    ~MpvPlayer() override
    {
        send({"quit"});
        socket_.flush();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished();
    }

    int send(const QJsonArray& command)
    {
        const int id = nextRequest_++;
        socket_.write(QJsonDocument(QJsonObject{{"command", command}, {"request_id", id}})
                          .toJson(QJsonDocument::Compact)
                      + '\n');
        socket_.flush();
        return id;
    }

    std::optional<QJsonValue> property(const QString& name) { return request({"get_property", name}); }
    std::optional<QString> propertyString(const QString& name)
    {
        const std::optional<QJsonValue> value = request({"get_property_string", name});
        return value ? std::optional<QString>(value->toString()) : std::nullopt;
    }
    bool setPropertyString(const QString& name, const QString& value)
    {
        return request({"set_property_string", name, value}).has_value();
    }

    // Sends `command` and waits for its answer: its data on success.
    std::optional<QJsonValue> request(const QJsonArray& command)
    {
        std::optional<QJsonValue> value;
        Await await;
        int id = 0;
        auto c = connect(this, &MpvPlayer::message, [&](const QJsonObject& m) {
            if (m["request_id"].toInt() == id) {
                if (m["error"].toString() == "success")
                    value = m.contains("data") ? m["data"] : QJsonValue(true);
                await.finish();
            }
        });
        id = send(command);
        await.run(5000);
        disconnect(c);
        return value;
    }

signals:
    void message(const QJsonObject& message);

private:
    void read()
    {
        while (socket_.canReadLine()) {
            const QByteArray line = socket_.readLine();
            if (qEnvironmentVariableIsSet("ZAP_VERBOSE"))
                std::fprintf(stderr, "    mpv: %s", line.constData());
            emit message(QJsonDocument::fromJson(line).object());
        }
    }

    QProcess process_;
    QLocalSocket socket_;
    int nextRequest_ = 1;
};

// Milliseconds from loadfile to playback-restart of the entry it made, or nothing.
std::optional<double> zapMpv(MpvPlayer& mpv, const QString& address)
{
    std::optional<double> elapsed;
    QElapsedTimer clock;
    Await await;
    int request = 0;
    qint64 entry = -1;
    QList<qint64> started;
    bool ours = false;
    auto c = QObject::connect(&mpv, &MpvPlayer::message, [&](const QJsonObject& m) {
        const QString event = m["event"].toString();
        if (request && m["request_id"].toInt() == request) {
            entry = m["data"].toObject()["playlist_entry_id"].toInteger(-1);
            ours = started.contains(entry);
        } else if (event == "start-file") {
            started << m["playlist_entry_id"].toInteger();
            ours = started.contains(entry);
        } else if (event == "playback-restart" && ours) {
            elapsed = clock.nsecsElapsed() / 1e6;
            await.finish();
        } else if (event == "end-file" && ours && m["reason"].toString() != "stop") {
            await.finish();
        }
    });
    clock.start();
    request = mpv.send({"loadfile", address, "replace"});
    await.run(kSwitchTimeout);
    QObject::disconnect(c);
    if (!elapsed)
        return std::nullopt;
    const std::optional<QJsonValue> width = mpv.property("dwidth");
    return width && width->toInt() > 0 ? elapsed : std::nullopt;
}

// Milliseconds from SetVariable("l", ...) to playback restarting, or nothing.
std::optional<double> zapOurs(Player& player, const QString& address)
{
    std::optional<double> elapsed;
    QElapsedTimer clock;
    Await await;
    auto c = QObject::connect(&player, &Player::playbackStarted, [&] {
        elapsed = clock.nsecsElapsed() / 1e6;
        await.finish();
    });
    clock.start();
    player.SetVariable("l", address);
    await.run(kSwitchTimeout);
    QObject::disconnect(c);
    if (!elapsed || !waitFor([&] { return player.pictureSize().isValid(); }, 5000))
        return std::nullopt;
    return elapsed;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct StreamType {
    const char* label;
    QString channels[2];
    double goal;         // against mpv with its defaults
    double optionsGoal;  // against mpv with our tuning
};

// The tuning our player gives the core for live channels (src/playback/player.cpp); mpv
// gets the same three for its "our options" runs.
const char* const kOurOptions[][2] = {
    {"demuxer-lavf-o", "fpsprobesize=0"},
    {"demuxer-lavf-analyzeduration", "1"},
    {"demuxer-termination-timeout", "0"},
};
using Options = std::vector<std::pair<QString, QString>>;

bool applyOptions(MpvPlayer& mpv, const Options& options)
{
    for (const auto& [name, value] : options) {
        if (!mpv.setPropertyString(name, value))
            return false;
    }
    return true;
}

// Prints one comparison: a line for people and the figure line the report reads.
bool report(const char* type, const char* reference, const std::vector<double>& ours,
            const std::vector<double>& theirs, int switches, double goal)
{
    const double ratio = theirs.empty() ? 0 : median(ours) / median(theirs);
    const bool met = ours.size() == size_t(switches) && theirs.size() == size_t(switches) && ratio <= goal;
    std::printf("%-34s %-18s %9.0f %9.0f %8.2fx %5.2fx %zu/%zu %s\n", type, reference, median(ours), median(theirs),
                ratio, goal, std::min(ours.size(), theirs.size()), size_t(switches), met ? "met" : "NOT MET");
    std::printf("figure\tzap, %s\t%.0f ms (%.2fx by the median)\t%s %.0f ms\t<= %.2fx\t%s\n", type, median(ours), ratio, reference,
                median(theirs), goal, met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zap_bench <stream server base address> [switches]\n");
        return 2;
    }
    const QString base = args[1].endsWith('/') ? args[1] : args[1] + '/';
    const int switches = args.size() > 2 ? std::max(2, args[2].toInt()) : 12;

    QTemporaryDir folder;
    QFile profile(folder.filePath("player.conf"));
    if (!profile.open(QIODevice::WriteOnly))
        return 1;
    // ZAP_PROFILE adds lines to our profile, ZAP_MPV_ARGS arguments to mpv: for trying options.
    profile.write("ao=null\n" + qgetenv("ZAP_PROFILE").replace("\\n", "\n") + "\n");
    profile.close();

    Player player;
    player.setWindowTitle("Vistrelo zap");
    player.setGeometry(0, 0, 640, 360);
    player.LoadMovie(0, profile.fileName());
    player.show();
    MpvPlayer mpv;
    if (!mpv.start(folder.path())) {
        std::fprintf(stderr, "zap_bench: mpv did not start\n");
        return 1;
    }

    // The options mpv starts with, read back so that its default runs restore exactly them.
    Options tuned, defaults;
    for (const auto& option : kOurOptions) {
        const std::optional<QString> initial = mpv.propertyString(option[0]);
        if (!initial) {
            std::fprintf(stderr, "zap_bench: mpv has no option %s\n", option[0]);
            return 1;
        }
        defaults.emplace_back(option[0], *initial);
        tuned.emplace_back(option[0], option[1]);
    }

    const StreamType types[] = {
        {"live HLS, 1 s segments", {base + "hls/1/index.m3u8", base + "hls/2/index.m3u8"}, 0.5, 1.0},
        // On MPEG-TS parity with mpv given our options is the goal: a lead would need channels
        // opened before they are chosen, which a provider's connection limit forbids.
        {"live MPEG-TS, keyframe every 1 s", {base + "ts/1.ts", base + "ts/2.ts"}, 0.6, 1.05},
    };

    QStringList tuning;
    for (const auto& [name, value] : tuned)
        tuning << name + "=" + value;
    std::printf("Our player runs with its tuning (%s); \"mpv\" runs with its defaults, \"mpv (our options)\"\n"
                "with the same %zu options. mpv switches once each way per switch of ours, in turn.\n",
                qPrintable(tuning.join(", ")), tuned.size());
    std::printf("note\tzap: our player runs with its tuning (%s); \"mpv\" is mpv with its defaults, "
                "\"mpv (our options)\" mpv given the same %zu options.\n",
                qPrintable(tuning.join(", ")), tuned.size());
    bool allMet = true;
    std::printf("%-34s %-18s %9s %9s %9s %6s %s\n", "zap, median ms", "reference", "ours", "reference", "ratio",
                "goal", "switches ok");
    for (const StreamType& type : types) {
        // Each player plays both channels once first: encoders and outputs are warm.
        for (const QString& address : type.channels) {
            zapOurs(player, address);
            zapMpv(mpv, address);
        }
        std::vector<double> ours, theirs, theirsTuned;
        int mpvChannel = 0;  // the warm-up left mpv on the second
        for (int i = 0; i < switches; ++i) {
            // mpv switches twice for each switch of ours, each time to the other channel; which
            // of its two set-ups goes first alternates.
            const QString& address = type.channels[i % 2];
            if (const auto ms = zapOurs(player, address))
                ours.push_back(*ms);
            for (int k = 0; k < 2; ++k) {
                const bool withOurs = (i + k) % 2 == 1;
                if (!applyOptions(mpv, withOurs ? tuned : defaults)) {
                    std::fprintf(stderr, "zap_bench: mpv refused an option\n");
                    return 1;
                }
                if (const auto ms = zapMpv(mpv, type.channels[mpvChannel]))
                    (withOurs ? theirsTuned : theirs).push_back(*ms);
                mpvChannel = 1 - mpvChannel;
            }
            if (qEnvironmentVariableIsSet("ZAP_VERBOSE"))
                std::fprintf(stderr, "  %s #%d: ours %.0f  mpv %.0f  mpv (our options) %.0f\n", type.label, i,
                             ours.empty() ? -1 : ours.back(), theirs.empty() ? -1 : theirs.back(),
                             theirsTuned.empty() ? -1 : theirsTuned.back());
        }
        allMet = report(type.label, "mpv", ours, theirs, switches, type.goal) && allMet;
        allMet = report(type.label, "mpv (our options)", ours, theirsTuned, switches, type.optionsGoal) && allMet;
    }
    return allMet ? 0 : 1;
}

#include "zap_bench.moc"
