// Times reading and writing a full catalogue (2001 records) the way the main window does,
// against plain QFile reads and writes of the same bytes, interleaved in one run:
//  - read: the file read and decoded, records split into the master table and the
//    countries collected, into a plain list and into a real QComboBox as the window does;
//  - write: the table composed back into text and the file replaced (QSaveFile, synced),
//    against a plain QFile write and a QSaveFile write of the same bytes; and composed and
//    encoded alone, which tells the program's share from the file system's.
//
// And the shutdown save of a list of 100,000 records (the big playlist of big_list.h as
// converted), composed and written as the main window does it at shutdown, in turn with a
// QSaveFile write of the same bytes: each pair gives a ratio.
//
//   catalogue_bench [runs]     (default 200, a tenth as many of the big save; medians in ms)
#include "bench_stats.h"
#include "big_list.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"
#include "shell/combo_country_box.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace cat = vistrelo::catalogue;

namespace {

using vistrelo::bench::median;
using vistrelo::bench::percentile95;
using vistrelo::bench::slowest;
using vistrelo::bench::Timing;

constexpr double kGoalMs = 5.0;
constexpr int kBigRecords = 100000;
constexpr double kBigSaveGoalMs = 200.0;

// A catalogue like the list service's: 2001 channels in 60 countries, some favourites,
// some radio, addresses of typical length, a few names outside ASCII.
QString makeCatalogue()
{
    QStringList records;
    for (int i = 0; i < cat::kTableRows; ++i) {
        const QString name = QStringLiteral("Channel %1 %2;Country %3")
                                 .arg(i + 1)
                                 .arg(i % 50 == 0 ? QStringLiteral("Ženeva Ünterhaltung") : QStringLiteral("News"))
                                 .arg(i % 60);
        const QString address =
            QStringLiteral("https://live%1.streams.example.net/hls/channel_%2/playlist.m3u8?quality=720p")
                .arg(i % 8)
                .arg(i, 4, 10, QLatin1Char('0'));
        records << name + u'`' + address + u'`' + (i % 17 == 0 ? QStringLiteral("r") : QString()) + u'`'
                       + (i % 11 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return records.join(u'}');
}

bool writeAll(QFileDevice& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

// The shutdown save of a big list: composed, encoded and put in the file's place (written,
// synced, renamed), against a QSaveFile write of the same bytes. True when its goal was met.
bool measureBigSave(const QString& folder, int runs)
{
    using vistrelo::bench::Pairs;
    const QString path = folder + QStringLiteral("/big.dll");
    const QString plainPath = folder + QStringLiteral("/big-plain.dll");
    cat::MasterTable table;
    cat::ListCountryBox box;
    const int rows = cat::loadMasterTable(cat::convertM3u(vistrelo::bench::makeBigPlaylist(kBigRecords)), box,
                                          table)
                         .rows;
    const QByteArray bytes = cat::encodeCatalogueLine(cat::composeCatalogue(table, rows));
    for (const QString& p : {path, plainPath}) {
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || !writeAll(f, bytes))
            return false;
    }
    Pairs pairs;
    std::vector<double> composeOnly;
    bool intact = rows == kBigRecords;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        intact = cat::replaceCatalogueFile(path, cat::composeCatalogue(table, rows)) == cat::SaveResult::Saved
                 && intact;
        const double ours = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        QSaveFile f(plainPath);
        intact = f.open(QIODevice::WriteOnly) && writeAll(f, bytes) && f.commit() && intact;
        pairs.add(ours, double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        intact = !cat::encodeCatalogueLine(cat::composeCatalogue(table, rows)).isEmpty() && intact;
        composeOnly.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    QFile check(path);
    intact = intact && check.open(QIODevice::ReadOnly) && check.readAll() == bytes;
    std::printf("big save: %d records, %.1f MB, %d runs%s\n", rows, double(bytes.size()) / 1e6, runs,
                intact ? "" : "  (ROUND TRIP FAILED)");
    std::printf("  %-34s %10.3f %10.3f\n", "compose + replace file", median(pairs.ours), percentile95(pairs.ours));
    std::printf("  %-34s %10.3f %10.3f\n", "compose + encode only", median(composeOnly), percentile95(composeOnly));
    std::printf("  %-34s %10.3f %10.3f\n", "reference: QSaveFile write", median(pairs.reference),
                percentile95(pairs.reference));
    const bool met = intact && median(pairs.ours) <= kBigSaveGoalMs;
    std::printf("figure\tshutdown save, 100,000 records (%.1f MB), still atomic\t%.1f ms (%.2fx the plain save, %s; "
                "%.1f ms without the disk)\tQSaveFile write %.1f ms\t<= %.0f ms\t%s\n",
                double(bytes.size()) / 1e6, median(pairs.ours), pairs.medianRatio(), pairs.spread().c_str(),
                median(composeOnly), median(pairs.reference), kBigSaveGoalMs, met ? "met" : "missed");
    return met;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("uninit.dll"));
    const QString plainPath = folder.filePath(QStringLiteral("plain.dll"));
    const QByteArray bytes = cat::encodeCatalogueLine(makeCatalogue());
    for (const QString& p : {path, plainPath}) {
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || !writeAll(f, bytes)) {
            std::fprintf(stderr, "catalogue_bench: cannot write %s\n", qPrintable(p));
            return 1;
        }
    }

    auto table = std::make_unique<cat::MasterTable>();
    int rows = 0;
    int countries = 0;
    bool intact = true;
    std::vector<Timing> timings = {
        {"read: file + master table", [&] {
             cat::ListCountryBox box;
             rows = cat::fillMasterTable(cat::readCatalogueFile(path).value_or(QString()), box, *table);
             countries = box.count();
         }},
        {"read: file + table + QComboBox", [&] {
             QComboBox combo;
             combo.addItem(cat::kAllCountries);
             combo.setCurrentIndex(0);
             vistrelo::ComboCountryBox box(combo);
             rows = cat::fillMasterTable(cat::readCatalogueFile(path).value_or(QString()), box, *table);
         }},
        {"reference: QFile readAll", [&] {
             QFile f(plainPath);
             intact = f.open(QIODevice::ReadOnly) && f.readAll().size() == bytes.size() && intact;
         }},
        {"write: compose + replace file", [&] {
             intact = cat::replaceCatalogueFile(path, cat::composeCatalogue(*table)) == cat::SaveResult::Saved
                      && intact;
         }},
        // The same without the disk: what the write costs before the file system's part.
        {"write: compose + encode only", [&] {
             intact = !cat::encodeCatalogueLine(cat::composeCatalogue(*table)).isEmpty() && intact;
         }},
        {"reference: QFile write", [&] {
             QFile f(plainPath);
             intact = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && writeAll(f, bytes) && intact;
         }},
        {"reference: QSaveFile write", [&] {
             QSaveFile f(plainPath);
             intact = f.open(QIODevice::WriteOnly) && writeAll(f, bytes) && f.commit() && intact;
         }},
    };

    vistrelo::bench::timeInTurn(timings, runs);

    QFile check(path);
    intact = intact && rows == cat::kTableRows && check.open(QIODevice::ReadOnly) && check.readAll() == bytes;
    std::printf("catalogue: %d records, %d countries, %lld bytes, %d runs%s\n", rows, countries - 1,
                static_cast<long long>(bytes.size()), runs, intact ? "" : "  (ROUND TRIP FAILED)");
    std::printf("%-34s %10s %10s\n", "", "median ms", "p95 ms");
    for (const Timing& t : timings)
        std::printf("%-34s %10.3f %10.3f\n", t.what, median(t.ms), percentile95(t.ms));

    const double read = median(timings[1].ms);
    const double write = median(timings[3].ms);
    const bool readMet = intact && read < kGoalMs;
    const bool writeMet = intact && write < kGoalMs;
    std::printf("figure\tcatalogue read, 2001 records\t%.2f ms\tQFile readAll %.3f ms\t< %.0f ms\t%s\n", read,
                median(timings[2].ms), kGoalMs, readMet ? "met" : "missed");
    std::printf("figure\tcatalogue write, 2001 records\t%.2f ms (%.2f ms without the disk)\tQFile %.3f ms, QSaveFile "
                "%.3f ms\t< %.0f ms\t%s\n",
                write, median(timings[4].ms), median(timings[5].ms), median(timings[6].ms), kGoalMs,
                writeMet ? "met" : "missed");
    const bool bigMet = measureBigSave(folder.path(), std::max(5, runs / 10));
    return readMet && writeMet && bigMet ? 0 : 1;
}
