// Times converting and loading big M3U playlists (12,000 and 100,000 entries, in the style
// of the big public and provider lists: see big_list.h) the way the update window and the
// main window do it: the file read, every entry parsed and converted into catalogue text,
// and that text loaded into the master table with the countries collected over every
// record. Against plain QFile reads of the same bytes, in turn: each pair gives a ratio.
//
//   playlist_bench [runs] [entries...]     (default 60 runs of the 12,000-entry list, a
//                                           quarter as many of the 100,000-entry one)
#include "big_list.h"
#include "bench_stats.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace cat = vistrelo::catalogue;

namespace {

using vistrelo::bench::median;
using vistrelo::bench::Pairs;
using vistrelo::bench::percentile95;

struct Size {
    int entries;
    double goalMs;
};
constexpr Size kSizes[] = {{12000, 30.0}, {100000, 250.0}};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString grouped(int n)
{
    return QLocale(QLocale::English).toString(n);
}

// Runs one list's pairs; true when its goal was met.
bool measure(const QString& folder, int entries, double goalMs, int runs)
{
    const QString path = folder + QStringLiteral("/playlist-%1.m3u").arg(entries);
    const QByteArray bytes = vistrelo::bench::makeBigPlaylist(entries);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "playlist_bench: cannot write %s\n", qPrintable(path));
            return false;
        }
    }

    auto table = std::make_unique<cat::MasterTable>();
    cat::LoadCount count;
    int countries = 0;
    QString text;
    Pairs pairs;
    std::vector<double> cpu;
    std::vector<double> convertOnly;
    std::vector<double> convertCpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        {
            cat::ListCountryBox box;
            count = cat::loadMasterTable(cat::convertM3u(readAll(path)), box, *table);
            countries = box.count() - 1;
        }
        const double ours = double(clock.nsecsElapsed()) / 1e6;
        // Processor time of this thread too: on a machine shared with other work, the wall
        // clock also counts the time the step waited for a processor.
        cpu.push_back(threadCpuMs() - cpuBefore);

        clock.restart();
        const qsizetype read = readAll(path).size();
        pairs.add(ours, double(clock.nsecsElapsed()) / 1e6);

        // The conversion alone, as information: what the load adds to it.
        clock.restart();
        const double convertBefore = threadCpuMs();
        text = cat::convertM3u(readAll(path));
        convertOnly.push_back(double(clock.nsecsElapsed()) / 1e6);
        convertCpu.push_back(threadCpuMs() - convertBefore);
        if (read != bytes.size())
            return false;
    }

    const bool intact = count.rows == entries && text.count(u'}') == entries - 1;
    // The conversion's result, so that two builds can be compared at a glance.
    const QByteArray digest =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    std::printf("playlist: %d entries, %lld bytes, %d listed, %d countries and groups, %d runs, result %s%s\n",
                count.rows, static_cast<long long>(bytes.size()), count.rows, countries, runs, digest.constData(),
                intact ? "" : "  (CONVERSION FAILED)");
    std::printf("  %-36s %10s %10s\n", "", "median ms", "p95 ms");
    std::printf("  %-36s %10.3f %10.3f\n", "read + convert + load", median(pairs.ours), percentile95(pairs.ours));
    std::printf("  %-36s %10.3f\n", "read + convert + load, processor", median(cpu));
    std::printf("  %-36s %10.3f %10.3f\n", "read + convert", median(convertOnly), percentile95(convertOnly));
    std::printf("  %-36s %10.3f\n", "read + convert, processor", median(convertCpu));
    std::printf("  %-36s %10.3f %10.3f\n", "reference: QFile readAll", median(pairs.reference),
                percentile95(pairs.reference));
    std::printf("  ours / reference, median %.1fx (%s)\n", pairs.medianRatio(), pairs.spread().c_str());

    const double ours = median(pairs.ours);
    const bool met = intact && ours <= goalMs;
    std::printf("figure\tplaylist convert + load, %s entries (%.1f MB)\t%.1f ms (processor %.1f ms; %.0fx the read, "
                "%s)\treading the bytes %.2f ms\t<= %.0f ms\t%s\n",
                qPrintable(grouped(entries)), double(bytes.size()) / 1e6, ours, median(cpu), pairs.medianRatio(),
                pairs.spread().c_str(), median(pairs.reference), goalMs, met ? "met" : "missed");
    return met;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    std::vector<Size> sizes;
    for (int a = 2; a < argc; ++a) {
        const int entries = std::max(1, std::atoi(argv[a]));
        const auto known = std::find_if(std::begin(kSizes), std::end(kSizes),
                                        [&](const Size& s) { return s.entries == entries; });
        sizes.push_back({entries, known == std::end(kSizes) ? 0.0 : known->goalMs});
    }
    if (sizes.empty())
        sizes.assign(std::begin(kSizes), std::end(kSizes));

    QTemporaryDir folder;
    std::printf("%s\n", vistrelo::bench::loadAverage().c_str());
    bool met = true;
    for (const Size& size : sizes) {
        // A run of the big list costs as much as eight of the small one.
        const int sizeRuns = size.entries > 20000 ? std::max(5, runs / 4) : runs;
        met = measure(folder.path(), size.entries, size.goalMs, sizeRuns) && met;
    }
    std::printf("%s\n", vistrelo::bench::loadAverage().c_str());
    return met ? 0 : 1;
}
