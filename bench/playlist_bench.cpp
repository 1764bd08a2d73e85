// Times converting and loading a big M3U playlist (12,000 entries, about 2 MB, in the
// style of the big public lists) the way the update window and the main window do it:
// the file read, every entry parsed and converted into catalogue text, and that text
// loaded into the master table with the countries collected over every record. Against
// plain QFile reads of the same bytes, interleaved in one run.
//
//   playlist_bench [runs]     (default 100; medians in ms)
#include "bench_stats.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace cat = vistrelo::catalogue;

namespace {

using vistrelo::bench::median;
using vistrelo::bench::percentile95;
using vistrelo::bench::slowest;
using vistrelo::bench::Timing;

constexpr double kGoalMs = 30.0;
constexpr int kEntries = 12000;

const char* const kCountries[] = {"US", "GB", "FR", "DE", "IT", "ES", "BR", "IN", "TR", "RU", "UA", "PL", "NL", "",
                                  "", "US;CA", "MX", "AR", "JP", "KR"};
const char* const kGroups[] = {"News", "Sports", "Movies", "Kids", "Music", "Documentary", "Entertainment",
                               "Religious", "Shop", "General", "Undefined", "Culture"};

QByteArray makePlaylist()
{
    QByteArray bytes = "#EXTM3U x-tvg-url=\"https://epg.example.net/guide.xml.gz\"\n";
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray name = "Channel " + n + (i % 40 == 0 ? " T\xC3\xA9l\xC3\xA9, Direct" : " HD");
        bytes += "#EXTINF:-1 tvg-id=\"Channel" + n + ".example\" tvg-country=\""
                 + kCountries[i % std::size(kCountries)] + "\" tvg-logo=\"https://i.imgur.example/logo" + n
                 + ".png\" group-title=\"" + kGroups[i % std::size(kGroups)] + "\"," + name + "\n";
        if (i % 25 == 0)
            bytes += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64)\n"
                     "#EXTVLCOPT:http-referrer=https://www.example.net/\n";
        bytes += "https://live" + QByteArray::number(i % 9) + ".streams.example.net/hls/channel_" + n
                 + "/index.m3u8" + (i % 50 == 0 ? "|User-Agent=VLC%2F3.0" : "") + "\n";
    }
    return bytes;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 100;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("playlist.m3u"));
    const QByteArray bytes = makePlaylist();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "playlist_bench: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    auto table = std::make_unique<cat::MasterTable>();
    cat::OverflowRows overflow;
    cat::LoadCount count;
    int countries = 0;
    QString text;
    // Processor time of this thread for the whole step too: on a machine shared with other
    // work, the wall clock also counts the time the step waited for a processor.
    std::vector<double> cpu;
    std::vector<Timing> timings = {
        {"read + convert + load", [&] {
             cat::ListCountryBox box;
             count = cat::fillMasterTable(cat::convertM3u(readAll(path)), box, *table, overflow);
             countries = box.count() - 1;
         }},
        {"read + convert", [&] { text = cat::convertM3u(readAll(path)); }},
        {"reference: QFile readAll", [&] { (void)readAll(path).size(); }},
    };

    for (int run = 0; run < runs; ++run) {
        for (Timing& t : timings) {
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = threadCpuMs();
            t.step();
            t.ms.push_back(clock.nsecsElapsed() / 1e6);
            if (&t == &timings[0])
                cpu.push_back(threadCpuMs() - cpuBefore);
        }
    }

    const bool intact = count.accepted == kEntries && count.rows == cat::kTableRows && text.count(u'}') == kEntries - 1;
    std::printf("playlist: %d entries, %lld bytes, %d listed, %d countries and groups, %d runs%s\n", count.accepted,
                static_cast<long long>(bytes.size()), count.rows, countries, runs, intact ? "" : "  (CONVERSION FAILED)");
    std::printf("%-34s %10s %10s\n", "", "median ms", "p95 ms");
    for (const Timing& t : timings)
        std::printf("%-34s %10.3f %10.3f\n", t.what, median(t.ms), percentile95(t.ms));

    const double ours = median(timings[0].ms);
    const bool met = intact && ours < kGoalMs;
    std::printf("%-34s %10.3f\n", "read + convert + load, processor", median(cpu));
    std::printf("figure\tplaylist convert + load, %d entries (%.1f MB)\t%.2f ms (processor %.2f ms, convert alone "
                "%.2f ms)\tQFile readAll %.3f ms\t< %.0f ms\t%s\n",
                kEntries, bytes.size() / 1e6, ours, median(cpu), median(timings[1].ms), median(timings[2].ms), kGoalMs,
                met ? "met" : "missed");
    return met ? 0 : 1;
}
