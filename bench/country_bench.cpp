// Times a first load of a catalogue whose records each name a different country (as many as
// a list keeps, kMaxListGroups, are collected; the rest are past the cap): the file
// read, the master table filled and every country collected into a real, shown QComboBox,
// as the main window does it; beside it the same load into a plain list, and a plain QFile
// read of the same bytes for reference.
//
//   country_bench [runs] [countries]     (default 20 runs of 20000 countries; medians in ms)
#include "bench_stats.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "shell/combo_country_box.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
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

constexpr double kGoalMs = 100.0;

QString makeCatalogue(int countries)
{
    QStringList records;
    records.reserve(countries);
    for (int i = 0; i < countries; ++i)
        records << QStringLiteral("Channel %1;Country %2`https://live.streams.example.net/hls/%1/index.m3u8``")
                       .arg(i + 1)
                       .arg(i, 5, 10, QLatin1Char('0'));
    return records.join(u'}');
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    const int wanted = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("uninit.dll"));
    const QByteArray bytes = cat::encodeCatalogueLine(makeCatalogue(wanted));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "country_bench: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    auto table = std::make_unique<cat::MasterTable>();
    int collected = 0;
    int shown = 0;
    std::vector<Timing> timings = {
        {"first load into a shown QComboBox", [&] {
             // Placed as the window places it: a fixed geometry, no layout asking for its size.
             QWidget window;
             auto* combo = new QComboBox(&window);
             combo->setGeometry(0, 0, 150, 24);
             combo->addItem(cat::kAllCountries);
             combo->setCurrentIndex(0);
             window.show();
             QApplication::processEvents();
             vistrelo::ComboCountryBox box(*combo);
             cat::fillMasterTable(cat::readCatalogueFile(path).value_or(QString()), box, *table);
             QApplication::processEvents();
             shown = combo->count() - 1;
         }},
        {"first load into a plain list", [&] {
             cat::ListCountryBox box;
             cat::fillMasterTable(cat::readCatalogueFile(path).value_or(QString()), box, *table);
             collected = box.count() - 1;
         }},
        {"reference: QFile readAll", [&] {
             QFile f(path);
             if (f.open(QIODevice::ReadOnly))
                 f.readAll();
         }},
    };

    vistrelo::bench::timeInTurn(timings, runs);

    // A list keeps at most kMaxListGroups countries; past that the rest are not collected.
    const int kept = std::min(wanted, cat::kMaxListGroups);
    const bool complete = collected == kept && shown == kept;
    std::printf("countries: %d records, %d distinct countries, %lld bytes, %d runs%s\n", wanted, shown,
                static_cast<long long>(bytes.size()), runs, complete ? "" : "  (COUNTRIES MISSING)");
    std::printf("%-36s %10s %10s\n", "", "median ms", "max ms");
    for (const Timing& t : timings)
        std::printf("%-36s %10.3f %10.3f\n", t.what, median(t.ms), slowest(t.ms));

    const double load = median(timings[0].ms);
    const bool met = complete && load < kGoalMs;
    std::printf("figure\tcountry collection, %d countries\t%.1f ms (plain list %.1f ms)\tQFile readAll %.2f ms\t< %.0f "
                "ms\t%s\n",
                wanted, load, median(timings[1].ms), median(timings[2].ms), kGoalMs, met ? "met" : "missed");
    return met ? 0 : 1;
}
