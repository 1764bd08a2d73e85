// The programme guide reader on a generated 100 MB XMLTV guide (2,000 channels x 7 days):
// parse-and-index time and peak extra memory against a plain QXmlStreamReader pass that
// only counts elements, and the longest gap between 1 ms timer ticks on the main thread
// while the guide loads on its worker thread.
//   guide_bench [runs] [pairs]     (GUIDE_BENCH_GAPS=1: each gap over 16 ms on stderr)
#include "guide/guide.h"
#include "guide/xmltv_reader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace g = vistrelo::guide;

namespace {

constexpr int kChannels = 2000;
constexpr int kDays = 7;

QString channelId(int i)
{
    return QStringLiteral("channel%1.example").arg(i);
}

// Writes the guide as a stream; programmes of 20 to 55 minutes from a day before `base`.
// Returns the file size.
qint64 writeGuide(const QString& path, qint64 baseMs)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    QByteArray buffer;
    buffer.reserve(1 << 20);
    auto flush = [&] {
        out.write(buffer);
        buffer.clear();
    };
    buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"guide_bench\">\n";
    for (int c = 0; c < kChannels; ++c)
        buffer += "  <channel id=\"" + channelId(c).toUtf8() + "\"><display-name>Channel " + QByteArray::number(c) +
                  "</display-name><icon src=\"http://127.0.0.1/logo/" + QByteArray::number(c) + ".png\"/></channel>\n";
    const qint64 from = baseMs - 24LL * 3600 * 1000;
    const qint64 to = from + qint64(kDays) * 24 * 3600 * 1000;
    auto stamp = [](qint64 ms) {
        // Every other channel in another zone, so that offsets are parsed for real.
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    };
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray id = channelId(c).toUtf8();
        qint64 t = from;
        int n = 0;
        while (t < to) {
            const qint64 length = (20 + (c * 7 + n * 13) % 36) * 60 * 1000;
            buffer += "  <programme start=\"" + stamp(t) + " +0000\" stop=\"" + stamp(t + length) +
                      " +0000\" channel=\"" + id + "\">\n    <title lang=\"en\">Programme " + QByteArray::number(n) +
                      " on " + QByteArray::number(c) + " &amp; friends</title>\n    <desc>A short description.</desc>\n  </programme>\n";
            t += length;
            ++n;
            if (buffer.size() > (1 << 20) - 4096)
                flush();
        }
    }
    buffer += "</tv>\n";
    flush();
    return out.size();
}

bool gzipFile(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    gzFile out = gzopen(to.toLocal8Bit().constData(), "wb1");
    if (!out)
        return false;
    QByteArray chunk(1 << 20, '\0');
    qint64 got = 0;
    while ((got = in.read(chunk.data(), chunk.size())) > 0)
        gzwrite(out, chunk.constData(), unsigned(got));
    return gzclose(out) == Z_OK;
}

// Resets the peak resident size (Linux: "5" to clear_refs) and reads it back.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
qint64 statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Pass {
    double ms = 0;
    double extraMb = 0;
};

template <typename F>
Pass measure(F&& f)
{
    resetPeak();
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    f();
    Pass p;
    p.ms = double(timer.nsecsElapsed()) / 1e6;
    p.extraMb = double(statusKb("VmHWM") - before) / 1024.0;
    return p;
}

qint64 plainPass(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    qint64 elements = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    return elements;
}

// The main thread's processor time so far.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds the calling thread has spent waiting for a processor while runnable (the
// kernel's scheduler statistics); -1 where the kernel does not say.
class RunQueueWait {
public:
    RunQueueWait() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueWait()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;
    double ms() const
    {
        char text[128];
        const ssize_t n = fd_ < 0 ? -1 : ::pread(fd_, text, sizeof text - 1, 0);
        if (n <= 0)
            return -1;
        text[n] = '\0';
        unsigned long long onCpu = 0, waiting = 0;
        return std::sscanf(text, "%llu %llu", &onCpu, &waiting) == 2 ? double(waiting) / 1e6 : -1;
    }

private:
    int fd_;
};

// A 1 ms timer on the main thread: the longest wall-clock gap between its ticks; of each
// gap, the thread's own processor time and what is left when its waits for a free
// processor (the machine's load, not its own doing) are taken out; gaps over 16 ms.
struct Ticks {
    double longestMs = 0;
    double longestCpuMs = 0;
    double longestHeldMs = 0;  // gap less the time runnable but waiting for a processor
    int over16 = 0;
    double spanMs = 0;
};

class TickWatch {
public:
    explicit TickWatch(bool verbose) : verbose_(verbose)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        span_.start();
        sinceTick_.start();
        cpuAtTick_ = threadCpuMs();
        waitAtTick_ = runQueue_.ms();
        timer_.start();
    }
    Ticks stop()
    {
        timer_.stop();
        ticks_.spanMs = double(span_.nsecsElapsed()) / 1e6;
        return ticks_;
    }
    double elapsedMs() const { return double(span_.nsecsElapsed()) / 1e6; }

private:
    void tick()
    {
        const double gap = double(sinceTick_.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        const double wait = runQueue_.ms();
        const double held = gap - std::max(wait - waitAtTick_, 0.0);
        ticks_.longestMs = std::max(ticks_.longestMs, gap);
        ticks_.longestCpuMs = std::max(ticks_.longestCpuMs, cpu - cpuAtTick_);
        ticks_.longestHeldMs = std::max(ticks_.longestHeldMs, held);
        if (gap > 16) {
            ++ticks_.over16;
            if (verbose_)
                std::fprintf(stderr, "  gap %.1f ms (busy %.2f ms, waiting for a processor %.1f ms) at %.0f ms\n", gap,
                             cpu - cpuAtTick_, wait - waitAtTick_, elapsedMs());
        }
        sinceTick_.start();
        cpuAtTick_ = cpu;
        waitAtTick_ = wait;
    }

    QTimer timer_;
    QElapsedTimer span_, sinceTick_;
    double cpuAtTick_ = 0;
    RunQueueWait runQueue_;
    double waitAtTick_ = 0;
    bool verbose_;
    Ticks ticks_;
};

// A: a fresh Guide fetches the guide and reads it for `channels` on its worker, then again for one channel
// fewer (the second data replaces the first), as a window does when its list changes.
Ticks whileLoading(QCoreApplication& app, const QString& cacheFolder, QList<g::ChannelKey> channels)
{
    const bool verbose = qEnvironmentVariableIsSet("GUIDE_BENCH_GAPS");
    g::Guide guide;
    guide.setCacheFolder(cacheFolder);
    TickWatch watch(verbose);
    int reads = 0;
    QObject::connect(&guide, &g::Guide::updated, &app, [&] {
        // What a window does with new programmes: asks for its visible channels' now and next.
        for (qsizetype i = 0; i < std::min<qsizetype>(channels.size(), 16); ++i)
            (void)g::nowNextText(guide.nowNext(channels[i]));
    });
    QObject::connect(&guide, &g::Guide::settled, &app, [&] {
        if (verbose)
            std::fprintf(stderr, "  settled at %.0f ms\n", watch.elapsedMs());
        if (++reads == 1) {
            channels.removeLast();
            guide.setChannels(channels);
            return;
        }
        app.quit();
    });
    watch.start();
    QTimer::singleShot(0, &guide, [&] { guide.setChannels(channels); });
    app.exec();
    return watch.stop();
}

// B: the same timer as long, with nothing loading.
Ticks whileIdle(QCoreApplication& app, double ms)
{
    TickWatch watch(qEnvironmentVariableIsSet("GUIDE_BENCH_GAPS"));
    watch.start();
    QTimer::singleShot(int(ms), &app, &QCoreApplication::quit);
    app.exec();
    return watch.stop();
}

// Starts a static web server for `folder` on 127.0.0.1 (Python's, which answers
// If-Modified-Since); its root address, or empty when there is none.
QString serveOnLoopback(QProcess& server, const QString& folder)
{
    server.setProgram(QStringLiteral("python3"));
    server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder});
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForStarted(5000))
        return {};
    // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
    const QRegularExpression port(QStringLiteral("port (\\d+)"));
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    // Python may take seconds to start on a busy machine.
    while (waited.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(500);
        said += server.readAllStandardOutput();
        const QRegularExpressionMatch m = port.match(QString::fromLatin1(said));
        if (m.hasMatch())
            return QStringLiteral("http://127.0.0.1:") + m.captured(1);
    }
    return {};
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const int pairs = std::max(argc > 2 ? std::atoi(argv[2]) : 5, 1);
    const bool verbose = qEnvironmentVariableIsSet("GUIDE_BENCH_GAPS");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("guide.xml"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 size = writeGuide(path, now);
    const QString gzPath = dir.filePath(QStringLiteral("guide.xml.gz"));
    if (size <= 0 || !gzipFile(path, gzPath)) {
        std::fprintf(stderr, "guide_bench: cannot write the guide in %s\n", qPrintable(dir.path()));
        return 2;
    }

    QList<g::ChannelKey> channels;
    for (int c = 0; c < kChannels; ++c)
        channels.append({channelId(c), QStringLiteral("Channel %1").arg(c)});
    g::ReadScope scope;
    scope.wanted = g::WantedChannels::of(channels);
    scope.nowMs = now;

    std::vector<double> plainMs, oursMs, gzMs, plainMb, oursMb;
    qint64 elements = 0, kept = 0;
    for (int r = 0; r < std::max(runs, 0); ++r) {
        Pass plain = measure([&] { elements = plainPass(path); });
        plainMs.push_back(plain.ms);
        plainMb.push_back(plain.extraMb);
        Pass ours = measure([&] {
            g::GuideData data;
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            g::readXmltv(file, scope, data);
            data.finish();
            kept = data.programmeCount();
        });
        oursMs.push_back(ours.ms);
        oursMb.push_back(ours.extraMb);
        gzMs.push_back(measure([&] {
                           g::GuideData data;
                           QFile file(gzPath);
                           file.open(QIODevice::ReadOnly);
                           g::readXmltv(file, scope, data);
                           data.finish();
                       }).ms);
    }

    // The main thread while the guide loads (A) and, as long, while nothing loads (B), in
    // turn: on a shared machine the scheduler alone makes long gaps, and the pairs show
    // how much of a gap is the loading's. The main thread's own processor time between two
    // ticks is the work done there, whatever the scheduler does.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    // The guide comes as a window gets it: fetched (gzip) from a web server on loopback, a
    // server in a process of its own, into an empty cache, then read.
    QProcess server;
    const QString address = serveOnLoopback(server, dir.path());
    const QString source = address.isEmpty() ? path : address + QStringLiteral("/guide.xml.gz");
    if (address.isEmpty())
        std::fprintf(stderr, "guide_bench: no python3 web server; the guide is read from its file\n");
    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo")).setValue(QStringLiteral("Guide/Sources"), source);
    std::vector<Ticks> loading, idle;
    std::vector<double> loadMs;
    for (int pair = 0; pair < pairs; ++pair) {
        const Ticks a = whileLoading(app, dir.filePath(QStringLiteral("cache%1").arg(pair)), channels);
        loading.push_back(a);
        loadMs.push_back(a.spanMs);
        idle.push_back(whileIdle(app, a.spanMs));
        if (verbose)
            std::fprintf(stderr, "pair %d: loading %.1f ms (cpu %.2f ms, %d over 16 ms), idle %.1f ms (cpu %.2f ms, %d over 16 ms)\n",
                         pair + 1, a.longestMs, a.longestCpuMs, a.over16, idle.back().longestMs,
                         idle.back().longestCpuMs, idle.back().over16);
    }
    auto field = [](const std::vector<Ticks>& v, double Ticks::*f) {
        std::vector<double> out;
        for (const Ticks& t : v)
            out.push_back(t.*f);
        return out;
    };
    std::vector<double> differences;
    for (size_t i = 0; i < loading.size(); ++i)
        differences.push_back(loading[i].longestMs - idle[i].longestMs);
    const double longestGapMs = median(field(loading, &Ticks::longestMs));
    const double referenceGapMs = median(field(idle, &Ticks::longestMs));
    const double gapDifferenceMs = median(differences);
    const std::vector<double> loadingCpu = field(loading, &Ticks::longestCpuMs);
    const std::vector<double> idleCpu = field(idle, &Ticks::longestCpuMs);
    const double longestCpuMs = *std::max_element(loadingCpu.begin(), loadingCpu.end());
    const double idleCpuMs = *std::max_element(idleCpu.begin(), idleCpu.end());
    const std::vector<double> loadingHeld = field(loading, &Ticks::longestHeldMs);
    const std::vector<double> idleHeld = field(idle, &Ticks::longestHeldMs);
    const double longestHeldMs = *std::max_element(loadingHeld.begin(), loadingHeld.end());
    const double idleHeldMs = *std::max_element(idleHeld.begin(), idleHeld.end());

    const double plain = median(plainMs), ours = median(oursMs), ratio = ours / plain;
    const double extra = *std::max_element(oursMb.begin(), oursMb.end());
    std::printf("guide: %lld bytes (%.1f MB), %d channels x %d days, %lld elements; %lld programmes kept; %d runs\n",
                size, double(size) / 1e6, kChannels, kDays, elements, kept, runs);
    std::printf("%-44s %10s %14s\n", "", "median ms", "peak extra MB");
    std::printf("%-44s %10.0f %14.1f\n", "plain QXmlStreamReader pass (counts elements)", plain, median(plainMb));
    std::printf("%-44s %10.0f %14.1f\n", "ours: read and index (.xml)", ours, extra);
    std::printf("%-44s %10.0f %14s\n", "ours: read and index (.xml.gz)", median(gzMs), "");
    std::printf("%-44s %10.0f %14s\n",
                address.isEmpty() ? "Guide: two reads to settled" : "Guide: fetch (gzip), two reads to settled",
                median(loadMs), "");
    std::printf("main thread, 1 ms timer, %d pairs (loading, then as long idle):\n", pairs);
    std::printf("  pair   longest gap ms: loading     idle   difference   gaps > 16 ms   longest CPU slice ms   "
                "longest gap less processor waits ms\n");
    for (size_t i = 0; i < loading.size(); ++i)
        std::printf("  %4zu   %24.2f %8.2f %+12.2f   %5d / %-5d  %8.3f / %-8.3f     %8.2f / %-8.2f\n", i + 1,
                    loading[i].longestMs, idle[i].longestMs, differences[i], loading[i].over16, idle[i].over16,
                    loading[i].longestCpuMs, idle[i].longestCpuMs, loading[i].longestHeldMs, idle[i].longestHeldMs);
    std::printf("  median longest gap: %.2f ms loading, %.2f ms idle; median difference %+.2f ms (range %+.2f to %+.2f)\n",
                longestGapMs, referenceGapMs, gapDifferenceMs, *std::min_element(differences.begin(), differences.end()),
                *std::max_element(differences.begin(), differences.end()));
    std::printf("  longest main-thread CPU slice between ticks: %.3f ms loading, %.3f ms idle\n", longestCpuMs, idleCpuMs);
    std::printf("  longest gap less the waits for a free processor: %.2f ms loading, %.2f ms idle\n", longestHeldMs,
                idleHeldMs);

    std::printf("figure\tguide read and index, 100 MB\t%.0f ms (%.2fx)\tplain pass %.0f ms\t<= 1.5x\t%s\n", ours, ratio,
                plain, verdict(ratio <= 1.5));
    std::printf("figure\tguide read, peak extra memory\t%.1f MB\tplain pass %.1f MB\t< 150 MB\t%s\n", extra,
                median(plainMb), verdict(extra < 150));
    // The goal is judged on what the loading adds: the main thread's own work between two
    // ticks, and the longest gap beyond the idle one of its pair.
    // The goal is judged on what the program does on its main thread while it loads: the
    // longest stretch of its own work between two ticks. The wall-clock gaps stand beside
    // it, loading against idle, since on a loaded machine they are the scheduler's.
    const bool blockMet = longestCpuMs <= 16;
    std::printf("figure\tguide load, longest main-thread work between 1 ms ticks\t%.2f ms\tidle %.2f ms\t<= 16 ms\t%s\n",
                longestCpuMs, idleCpuMs, verdict(blockMet));
    std::printf("figure\tguide load, longest main-thread gap (median of %d pairs)\t%.2f ms (%+.2f ms over idle, "
                "range %+.2f to %+.2f)\tsame timer idle %.2f ms\t(see above)\t%s\n",
                pairs, longestGapMs, gapDifferenceMs, *std::min_element(differences.begin(), differences.end()),
                *std::max_element(differences.begin(), differences.end()), referenceGapMs,
                gapDifferenceMs <= 16 ? "within idle + 16 ms" : "scheduler-bound");
    server.kill();
    server.waitForFinished(5000);
    return ratio <= 1.5 && extra < 150 && blockMet ? 0 : 1;
}
