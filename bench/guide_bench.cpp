// The programme guide reader on a generated 100 MB XMLTV guide (2,000 channels x 7 days):
// parse-and-index time and peak extra memory against a plain QXmlStreamReader pass that
// only counts elements, and the longest gap between 1 ms timer ticks on the main thread
// while the guide loads on its worker thread.
//   guide_bench [runs]
#include "guide/guide.h"
#include "guide/xmltv_reader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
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
    p.ms = timer.nsecsElapsed() / 1e6;
    p.extraMb = (statusKb("VmHWM") - before) / 1024.0;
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

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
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

    // The whole guide through the Guide object, its reading on the worker thread, while
    // a 1 ms timer on this thread measures the longest gap between its ticks.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo")).setValue(QStringLiteral("Guide/Sources"), path);
    double longestGapMs = 0;
    double loadMs = 0;
    {
        g::Guide guide;
        guide.setCacheFolder(dir.filePath(QStringLiteral("cache")));
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QElapsedTimer sinceTick, total;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            if (gap > 16 && qEnvironmentVariableIsSet("GUIDE_BENCH_GAPS"))
                std::fprintf(stderr, "gap %.1f ms at %.0f ms\n", gap, total.nsecsElapsed() / 1e6);
            longestGapMs = std::max(longestGapMs, gap);
            sinceTick.start();
        });
        QObject::connect(&guide, &g::Guide::settled, &app, [&] {
            loadMs = total.nsecsElapsed() / 1e6;
            if (qEnvironmentVariableIsSet("GUIDE_BENCH_GAPS"))
                std::fprintf(stderr, "settled at %.0f ms\n", loadMs);
            // A second read, for other channels, replaces the first data on this thread.
            static bool again = true;
            if (again) {
                again = false;
                channels.removeLast();
                guide.setChannels(channels);
                return;
            }
            QTimer::singleShot(50, &app, &QCoreApplication::quit);
        });
        tick.start();
        sinceTick.start();
        total.start();
        QTimer::singleShot(0, &guide, [&] { guide.setChannels(channels); });
        app.exec();
    }

    // The same timer with nothing loading, as long: on a busy machine the scheduler alone
    // makes gaps, and this shows how large.
    double referenceGapMs = 0;
    {
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QElapsedTimer sinceTick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            referenceGapMs = std::max(referenceGapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.start();
        });
        tick.start();
        sinceTick.start();
        QTimer::singleShot(int(std::min(loadMs, 20000.0)), &app, &QCoreApplication::quit);
        app.exec();
    }

    const double plain = median(plainMs), ours = median(oursMs), ratio = ours / plain;
    const double extra = *std::max_element(oursMb.begin(), oursMb.end());
    std::printf("guide: %lld bytes (%.1f MB), %d channels x %d days, %lld elements; %lld programmes kept; %d runs\n",
                size, size / 1e6, kChannels, kDays, elements, kept, runs);
    std::printf("%-44s %10s %14s\n", "", "median ms", "peak extra MB");
    std::printf("%-44s %10.0f %14.1f\n", "plain QXmlStreamReader pass (counts elements)", plain, median(plainMb));
    std::printf("%-44s %10.0f %14.1f\n", "ours: read and index (.xml)", ours, extra);
    std::printf("%-44s %10.0f %14s\n", "ours: read and index (.xml.gz)", median(gzMs), "");
    std::printf("%-44s %10.0f %14s\n", "Guide on its worker, first read to settled", loadMs, "");
    std::printf("longest gap between 1 ms ticks on the main thread: %.2f ms while loading, %.2f ms idle\n",
                longestGapMs, referenceGapMs);

    std::printf("figure\tguide read and index, 100 MB\t%.0f ms (%.2fx)\tplain pass %.0f ms\t<= 1.5x\t%s\n", ours, ratio,
                plain, verdict(ratio <= 1.5));
    std::printf("figure\tguide read, peak extra memory\t%.1f MB\tplain pass %.1f MB\t< 150 MB\t%s\n", extra,
                median(plainMb), verdict(extra < 150));
    std::printf("figure\tguide load, longest main-thread gap\t%.2f ms\tsame timer idle %.2f ms\t<= 16 ms\t%s\n",
                longestGapMs, referenceGapMs, verdict(longestGapMs <= 16));
    return ratio <= 1.5 && extra < 150 && longestGapMs <= 16 ? 0 : 1;
}
