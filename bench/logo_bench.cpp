// Channel logos over a 10,000-channel list with 2,000 distinct logos, served from loopback
// by a server on a thread of its own:
//   paging     a wheel page of the real main window (seven buttons redrawn and painted) with
//              every logo at hand, against the same list without logos; pairs in turn, the
//              goal judged on the median of the pairs' ratios (<= 1.1x);
//   download   the main thread while 2,000 logos are fetched, decoded and cached into an
//              empty cache: its longest gap between 1 ms ticks and the longest stretch of its
//              own processor time (<= 16 ms), beside the same timer idle; and the peak
//              resident growth meanwhile (<= 50 MB);
//   first      from the list's load to the seventh button's logo drawn, empty cache (<= 1 s).
//   logo_bench [pairs] [first-screen runs]     (defaults 8 and 7)
#include "bench_stats.h"
#include "buttons/lumo_buttons_h.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/m3u_playlist.h"
#include "channels/channel_list.h"
#include "logos/logos.h"
#include "shell/channel_logos.h"
#include "shell/form1.h"
#include "support/http_test_server.h"
#include "support/memory_status.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using vistrelo::bench::median;
using vistrelo::test::HttpReply;
using vistrelo::test::HttpTestServer;

constexpr int kChannels = 10000;
constexpr int kLogos = 2000;
constexpr int kPagesEachWay = 40;

// A logo as channel logos come: 220 x 132, a coloured ground, a rounded mark and letters.
QByteArray makeLogo(int i)
{
    QImage image(220, 132, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((i * 37) % 360, 180, 90 + i % 150));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRect(4, 4, 212, 124), 18, 18);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(54);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// The server on a thread of its own, so that the main thread measured is the program's.
class ServerThread : public QThread {
public:
    void run() override
    {
        HttpTestServer server;
        for (int i = 0; i < kLogos; ++i)
            server.on("/logo/" + QByteArray::number(i) + ".png",
                      HttpReply::answer(200, makeLogo(i), {{"Content-Type", "image/png"}, {"ETag", "\"1\""}}));
        root = server.root();
        up.release();
        exec();
    }
    QByteArray root;
    QSemaphore up;
};

QByteArray catalogue(const QByteArray& root, bool withLogos)
{
    QByteArrayList records;
    records.reserve(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        QByteArray record = "Channel " + QByteArray::number(i) + ";Land" + QByteArray::number(i % 7)
                            + "`http://127.0.0.1:9/" + QByteArray::number(i) + "``";
        if (withLogos) {
            vistrelo::catalogue::ChannelExtras extras;
            extras.tvgLogo = QString::fromLatin1(root + "/logo/" + QByteArray::number(i % kLogos) + ".png");
            record += "`" + vistrelo::catalogue::composeExtras(extras).toUtf8();
        }
        records << record;
    }
    return records.join('}');
}

bool writeCatalogue(const QByteArray& text)
{
    const QByteArray bytes = vistrelo::catalogue::encodeCatalogueLine(QString::fromUtf8(text));
    QFile f(QString::fromLatin1(vistrelo::catalogue::kCatalogueFileName));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A shown main window with `text` loaded, logos kept under `cacheHome`.
std::unique_ptr<Form1> openWindow(const QByteArray& text, const QString& cacheHome)
{
    qputenv("XDG_CACHE_HOME", cacheHome.toLocal8Bit());
    if (!writeCatalogue(text))
        return nullptr;
    auto form = std::make_unique<Form1>();
    form->Combo1->addItem(vistrelo::catalogue::kAllCountries);
    form->show();
    QApplication::processEvents();
    return form;
}

void loadList(Form1& form)
{
    form.loadChannelsFromFile();
    bool favourites = false;
    form.loadChannels(favourites);
}

template <typename Condition>
bool waitFor(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

bool allButtonsDrawn(const Form1& form)
{
    return std::all_of(form.lumoButtons_H1.begin(), form.lumoButtons_H1.end(),
                       [](const lumoButtons_H* b) { return !b->Picture().isNull(); });
}

// One wheel page down (or up), repainted: milliseconds.
double wheelPage(Form1& form, bool down)
{
    QElapsedTimer clock;
    clock.start();
    form.MouseWheel(0, down ? -120 : 120, 0, 0);
    for (auto* b : form.lumoButtons_H1)
        b->repaint();
    QApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

std::vector<double> pageThrough(Form1& form)
{
    std::vector<double> ms;
    for (int i = 0; i < kPagesEachWay; ++i)
        ms.push_back(wheelPage(form, true));
    for (int i = 0; i < kPagesEachWay; ++i)
        ms.push_back(wheelPage(form, false));
    return ms;
}

// The two windows' pages under names of their own, so that a profiler can tell them apart
// (valgrind --tool=callgrind --toggle-collect='*pageWithLogos*').
[[gnu::noipa]] std::vector<double> pageWithLogos(Form1& form)
{
    return pageThrough(form);
}

[[gnu::noipa]] std::vector<double> pageWithoutLogos(Form1& form)
{
    return pageThrough(form);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Ticks {
    double longestMs = 0;
    double longestCpuMs = 0;
    int over16 = 0;
    double spanMs = 0;
};

// A 1 ms timer on the main thread until `done` holds (or `forMs` passed, without one).
template <typename Done>
Ticks watchMainThread(Done done, double forMs)
{
    Ticks ticks;
    QElapsedTimer span, since;
    span.start();
    since.start();
    double cpuAt = threadCpuMs();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double gap = double(since.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        ticks.longestMs = std::max(ticks.longestMs, gap);
        ticks.longestCpuMs = std::max(ticks.longestCpuMs, cpu - cpuAt);
        if (gap > 16)
            ++ticks.over16;
        since.start();
        cpuAt = threadCpuMs();
        if (done() || double(span.elapsed()) > forMs)
            loop.quit();
    });
    timer.start();
    loop.exec();
    ticks.spanMs = double(span.nsecsElapsed()) / 1e6;
    return ticks;
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = std::max(argc > 1 ? std::atoi(argv[1]) : 8, 1);
    const int firstRuns = std::max(argc > 2 ? std::atoi(argv[2]) : 7, 1);

    QTemporaryDir folder;
    QTemporaryDir settingsDir;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "logo_bench: no working folder\n");
        return 2;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    ServerThread server;
    server.start();
    server.up.acquire();
    const QByteArray withLogos = catalogue(server.root, true);
    const QByteArray without = catalogue(server.root, false);

    // LOGO_BENCH_ONLY=paging (or download, first): that part alone, for profiling.
    const QByteArray only = qgetenv("LOGO_BENCH_ONLY");
    auto part = [&](const char* name) { return only.isEmpty() || only == name; };

    // --- Paging: every logo of the pages paged through at hand, against no logos.
    std::vector<double> ratios{0}, withMs{0}, withoutMs{0};
    int pagesWithoutLogo = 0;
    bool warm = true;
    if (part("paging")) {
    ratios.clear(), withMs.clear(), withoutMs.clear();
    std::unique_ptr<Form1> logoWindow = openWindow(withLogos, folder.filePath(QStringLiteral("cache-paging")));
    loadList(*logoWindow);
    // Paged through slowly once, so that every page's logos arrive.
    for (int i = 0; i <= kPagesEachWay && warm; ++i) {
        warm = waitFor([&] { return allButtonsDrawn(*logoWindow); }, 20000);
        if (i < kPagesEachWay)
            wheelPage(*logoWindow, true);
    }
    for (int i = 0; i < kPagesEachWay; ++i)
        wheelPage(*logoWindow, false);
    std::unique_ptr<Form1> plainWindow = openWindow(without, folder.filePath(QStringLiteral("cache-none")));
    loadList(*plainWindow);
    for (int pair = 0; pair < pairs; ++pair) {
        const std::vector<double> a = pageWithLogos(*logoWindow);
        const std::vector<double> b = pageWithoutLogos(*plainWindow);
        withMs.push_back(median(a));
        withoutMs.push_back(median(b));
        ratios.push_back(withMs.back() / withoutMs.back());
        if (!allButtonsDrawn(*logoWindow))
            ++pagesWithoutLogo;
    }
    logoWindow.reset();
    plainWindow.reset();
    }

    // --- 2,000 logos into an empty cache while the main window is up, the main thread
    // watched; then as long idle. The window's own logos are those of its first page; the
    // 2,000 are asked of logos of their own, and each that arrives is put on a channel
    // button, more than the window does (it draws those of the buttons shown alone).
    Ticks loading, idle;
    qint64 peakGrowthKiB = 0;
    bool peakRestarted = false;
    int arrived = 0, missing = 0;
    if (part("download")) {
        std::unique_ptr<Form1> window = openWindow(withLogos, folder.filePath(QStringLiteral("cache-window")));
        loadList(*window);
        waitFor([&] { return allButtonsDrawn(*window); }, 20000);
        QApplication::processEvents();
        const qint64 residentBefore = vistrelo::test::procStatusKiB("VmRSS");
        peakRestarted = vistrelo::test::restartPeakResident();
        vistrelo::logos::Logos::Options options;
        options.folder = folder.filePath(QStringLiteral("cache-download"));
        vistrelo::logos::Logos fetcher(options);
        QObject::connect(&fetcher, &vistrelo::logos::Logos::ready, [&](const QUrl& address) {
            ++arrived;
            if (const vistrelo::logos::LogoPictures* pictures = fetcher.find(address))
                window->lumoButtons_H1[std::size_t(arrived % 7)]->setPicture(
                    vistrelo::buttons::Picture(pictures->button, vistrelo::buttons::Picture::Kind::Icon));
        });
        QObject::connect(&fetcher, &vistrelo::logos::Logos::unavailable, [&] { ++missing; });
        QList<QUrl> everyLogo;
        for (int i = 0; i < kLogos; ++i)
            everyLogo.append(QUrl(QString::fromLatin1(server.root + "/logo/" + QByteArray::number(i) + ".png")));
        fetcher.want(everyLogo);
        loading = watchMainThread([&] { return arrived + missing >= kLogos; }, 600000);
        peakGrowthKiB = vistrelo::test::peakGrowthKiB(residentBefore);
        idle = watchMainThread([] { return false; }, std::min(loading.spanMs, 10000.0));
    }

    // --- First screen: from the list's load to the seven logos drawn, empty cache each run.
    std::vector<double> firstMs{0};
    if (part("first")) {
        firstMs.clear();
        for (int run = 0; run < firstRuns; ++run) {
            std::unique_ptr<Form1> form =
                openWindow(withLogos, folder.filePath(QStringLiteral("cache-first%1").arg(run)));
            QElapsedTimer clock;
            clock.start();
            loadList(*form);
            const bool drawn = waitFor([&] { return allButtonsDrawn(*form); }, 20000);
            for (auto* b : form->lumoButtons_H1)
                b->repaint();
            firstMs.push_back(drawn ? double(clock.nsecsElapsed()) / 1e6 : 20000.0);
        }
    }

    const double ratio = median(ratios);
    const double lo = *std::min_element(ratios.begin(), ratios.end());
    const double hi = *std::max_element(ratios.begin(), ratios.end());
    std::printf("logos: %d channels, %d distinct logos (220 x 132 PNG) from loopback; %d pairs of %d wheel pages each\n",
                kChannels, kLogos, pairs, 2 * kPagesEachWay);
    std::printf("  pair   median page ms: with logos   without   ratio\n");
    for (size_t i = 0; i < ratios.size(); ++i)
        std::printf("  %4zu   %27.3f %9.3f %7.3f\n", i + 1, withMs[i], withoutMs[i], ratios[i]);
    if (!warm || pagesWithoutLogo > 0)
        std::printf("  (NOT EVERY PAGE HAD ITS LOGOS AT HAND: warm %d, pairs ending without %d)\n", warm, pagesWithoutLogo);
    std::printf("download of %d logos: %.0f ms, %d arrived, %d not; longest main-thread gap %.2f ms (idle %.2f ms), "
                "%d gaps over 16 ms (idle %d); longest main-thread processor slice %.2f ms (idle %.2f ms)\n",
                kLogos, loading.spanMs, arrived, missing, loading.longestMs, idle.longestMs, loading.over16, idle.over16,
                loading.longestCpuMs, idle.longestCpuMs);
    std::printf("  peak resident growth %.1f MB%s\n", double(peakGrowthKiB) / 1024.0,
                peakRestarted ? "" : " (peak could not be restarted: since start)");
    std::printf("first screen, empty cache, %d runs (ms):", firstRuns);
    for (double ms : firstMs)
        std::printf(" %.0f", ms);
    std::printf("\n");

    const bool pagingMet = warm && ratio <= 1.1;
    const bool gapMet = loading.longestCpuMs <= 16 && arrived == kLogos;
    const bool memoryMet = peakGrowthKiB <= 50 * 1024;
    const double first = median(firstMs);
    const bool firstMet = first <= 1000;
    std::printf("figure\tlogo paging, wheel page with logos at hand (median of %d pair ratios)\t%.3fx (range %.3f to "
                "%.3f; %.3f ms)\twithout logos %.3f ms\t<= 1.1x\t%s\n",
                pairs, ratio, lo, hi, median(withMs), median(withoutMs), verdict(pagingMet));
    std::printf("figure\tlogo download, 2,000 logos: longest main-thread work between 1 ms ticks\t%.2f ms (longest gap "
                "%.2f ms)\tidle %.2f ms (gap %.2f ms)\t<= 16 ms\t%s\n",
                loading.longestCpuMs, loading.longestMs, idle.longestCpuMs, idle.longestMs, verdict(gapMet));
    std::printf("figure\tlogo download, 2,000 logos: peak resident growth\t%.1f MB\t-\t<= 50 MB\t%s\n",
                double(peakGrowthKiB) / 1024.0, verdict(memoryMet));
    std::printf("figure\tlogo first screen, seven logos from loopback (median of %d)\t%.0f ms (range %.0f to %.0f)\t-\t"
                "<= 1000 ms\t%s\n",
                firstRuns, first, *std::min_element(firstMs.begin(), firstMs.end()),
                *std::max_element(firstMs.begin(), firstMs.end()), verdict(firstMet));
    server.quit();
    server.wait();
    return pagingMet && gapMet && memoryMet && firstMet ? 0 : 1;
}
