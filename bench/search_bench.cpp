// Times one keystroke in the catalogue's search over a 12,000-record "uninit.dll": the text
// changed in the real search field of a real, shown main window, the list rebuilt from the
// whole file's records, the seven buttons and labels redrawn and painted. The goal is one
// frame (16 ms), judged on the 95th percentile of every keystroke of every run.
//
//   search_bench [runs] [records]     (default 10 runs of 12000 records)
#include "bench_stats.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_search.h"
#include "channels/channel_list.h"
#include "shell/form1.h"
#include "shell/search_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cat = vistrelo::catalogue;

namespace {

using vistrelo::bench::median;
using vistrelo::bench::percentile95;
using vistrelo::bench::slowest;

constexpr double kGoalMs = 16.0;

// Names as big public playlists have them: words in several languages, accents, numbers.
QString makeCatalogue(int records)
{
    static const char16_t* const words[] = {u"Sport", u"News", u"Café", u"Télé", u"Música", u"Kino",
                                            u"Radio", u"Movies", u"Kids", u"Première", u"Noticias", u"Straße",
                                            u"Documentary", u"Ελλάδα", u"Музыка", u"Cuisine"};
    static const char* const countries[] = {"France", "Germany", "Spain", "Italy", "Greece", "Russia", "UK"};
    const int nWords = int(std::size(words));
    const int nCountries = int(std::size(countries));
    QStringList out;
    out.reserve(records);
    for (int i = 0; i < records; ++i)
        out << QStringLiteral("%1 %2 %3 HD;%4`https://live.streams.example.net/hls/%5/index.m3u8``")
                   .arg(QString::fromUtf16(words[i % nWords]), QString::fromUtf16(words[(i / nWords) % nWords]))
                   .arg(i)
                   .arg(QString::fromLatin1(countries[i % nCountries]))
                   .arg(i);
    return out.join(u'}');
}

// Typed letter by letter, then erased the same way.
const char16_t* const kQueries[] = {u"cafe", u"sport 1", u"tele", u"noticias 42", u"strasse", u"zzz", u"a"};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int records = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12000;

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "search_bench: no working folder\n");
        return 1;
    }
    const QByteArray bytes = cat::encodeCatalogueLine(makeCatalogue(records));
    {
        QFile f(QString::fromLatin1(cat::kCatalogueFileName));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "search_bench: cannot write the catalogue\n");
            return 1;
        }
    }

    Form1 form;
    form.Combo1->addItem(cat::kAllCountries);
    form.show();
    QApplication::processEvents();
    form.loadChannelsFromFile();
    bool favourites = false;
    form.loadChannels(favourites);
    QApplication::processEvents();

    vistrelo::SearchPanel& search = form.search();
    QLineEdit* field = search.field();
    std::vector<double> keystrokes;
    std::vector<double> folding;
    std::vector<double> ends;
    int keystrokesPerRun = 0;
    int mostListed = 0;
    for (int run = 0; run < runs; ++run) {
        // As after a load: every name folded once, into an index of its own.
        QElapsedTimer clock;
        {
            const vistrelo::channels::ChannelList& list = form.channels();
            cat::SearchIndex index;
            clock.start();
            index.rebuild(list.master());
            folding.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        search.open();
        keystrokesPerRun = 0;
        for (const char16_t* query : kQueries) {
            const QString text = QString::fromUtf16(query);
            for (qsizetype i = 0; i <= text.size(); ++i) {
                const bool erasing = i == text.size();
                for (qsizetype n = 0; n < (erasing ? text.size() - 1 : 1); ++n) {
                    clock.restart();
                    if (erasing)
                        field->backspace();
                    else
                        field->insert(text.mid(i, 1));
                    QApplication::processEvents();
                    keystrokes.push_back(double(clock.nsecsElapsed()) / 1e6);
                    mostListed = std::max<int>(mostListed, form.cnt);
                    ++keystrokesPerRun;
                }
            }
            // The last letter erased empties the field, which ends the search: timed apart.
            clock.restart();
            field->backspace();
            QApplication::processEvents();
            ends.push_back(double(clock.nsecsElapsed()) / 1e6);
            search.open();
        }
        search.end();
    }

    // Every match is listed: the most a keystroke can list is what one query's first letter
    // matches, as a longer text matches fewer.
    int mostMatches = 0;
    {
        cat::SearchIndex index;
        index.rebuild(form.channels().master());
        for (const char16_t* query : kQueries) {
            const QString first = cat::foldName(QString::fromUtf16(query).left(1));
            int matches = 0;
            for (int p = 0; p < index.size(); ++p)
                matches += cat::matchesSearch(index.foldedName(p), first) ? 1 : 0;
            mostMatches = std::max(mostMatches, matches);
        }
    }
    const bool complete = form.cnt == records && mostListed == mostMatches;
    std::printf("search: %d records, %lld bytes, %d runs of %d keystrokes%s\n", records,
                static_cast<long long>(bytes.size()), runs, keystrokesPerRun, complete ? "" : "  (LIST INCOMPLETE)");
    std::printf("%-44s %10s %10s %10s\n", "", "median ms", "p95 ms", "max ms");
    std::printf("%-44s %10.3f %10.3f %10.3f\n", "keystroke: re-list and paint", median(keystrokes),
                percentile95(keystrokes), slowest(keystrokes));
    std::printf("%-44s %10.3f %10.3f %10.3f\n", "field emptied: the whole list again", median(ends),
                percentile95(ends), slowest(ends));
    std::printf("%-44s %10.3f %10.3f %10.3f\n", "folding every name (once per load)", median(folding),
                percentile95(folding), slowest(folding));

    const double p95 = percentile95(keystrokes);
    const bool met = complete && p95 < kGoalMs;
    std::printf("figure\tsearch keystroke, %d records (95th percentile)\t%.2f ms (median %.2f ms)\tname folding once "
                "per load %.1f ms\t< %.0f ms\t%s\n",
                records, p95, median(keystrokes), median(folding), kGoalMs, met ? "met" : "missed");
    return met ? 0 : 1;
}
