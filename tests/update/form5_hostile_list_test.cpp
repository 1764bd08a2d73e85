// The update window given lists far past any real provider's: it keeps what fits, says so
// in its notice, and stays within bounds of memory and time.
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "shell/form1.h"
#include "support/hostile_lists.h"
#include "support/http_test_server.h"
#include "support/memory_status.h"
#include "support/message_recorder.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "form5_texts.h"
#include "update/form5.h"
#include "update/list_download.h"
#include "update/playlist_source.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

// One parameter row: make builds the hostile bytes only when the test runs, playlist picks whether
// they go to a playlist file or come back from the list service, notice is the exact text expected
// in Label1, and countries is how many items are expected after " All".
struct HostileUpdateCase {
    const char* name;
    std::function<QByteArray()> make;
    bool playlist;  // the user's playlist file; otherwise the list service's answer
    QString notice;
    int countries;  // items the box holds after " All"
};

// Expected when the list holds more entries than catalogue::kMaxListEntries. The million_countries
// case expects this text, then a space, then kGroupsCapped.
const QString kEntriesCapped = QStringLiteral("The list holds more than 500,000 channels: only the first 500,000 are kept.");
const QString kGroupsCapped =
    QStringLiteral("The list holds more than 5,000 countries: the channels of the others are listed under All only.");

// Every case expects main->cntMaster to equal catalogue::kMaxListEntries, so each generator must
// yield more entries than that. Only the catalogue case also expects the countries notice, while
// group_per_entry expects the box to stop at kMaxListGroups with no notice about it.
const HostileUpdateCase kHostileUpdates[] = {
    {"shortest_entries", shortestEntriesPlaylist, true, kEntriesCapped, 0},
    {"group_per_entry", groupPerEntryPlaylist, true, kEntriesCapped, catalogue::kMaxListGroups},
    {"million_countries_catalogue", millionCountriesCatalogue, false, kEntriesCapped + u' ' + kGroupsCapped,
     catalogue::kMaxListGroups},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kUpdatePeakBoundKiB = 2048 * 1024;  // the sanitizer keeps freed blocks resident
#else
// The 16 MiB answer held by the download and the check, its text, and half a million rows.
constexpr qint64 kUpdatePeakBoundKiB = 640 * 1024;
#endif

// Form5 is built over *main, so the destructor drops form before main.
class HostileUpdate : public ::testing::TestWithParam<HostileUpdateCase> {
protected:
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    ScopedSettings settings;
    HttpTestServer server;
    std::unique_ptr<Form1> main = std::make_unique<Form1>();
    std::unique_ptr<Form5> form = std::make_unique<Form5>(*main);

    ~HostileUpdate() override
    {
        form.reset();
        main.reset();
    }
};

TEST_P(HostileUpdate, KeepsWhatFitsAndSaysSoWithinBounds)
{
    const HostileUpdateCase& c = GetParam();
    // The list service points at the loopback server, so the catalogue case's answer comes back
    // from /svc/list.php. The playlist cases write their own setting below.
    settings.setListService(QString::fromLatin1(server.root() + "/svc/"), QString(), QStringLiteral("k"));
    {
        // The local copy lives only in this block, so it is released before the resident baseline
        // is read below.
        const QByteArray bytes = c.make();
        if (c.playlist) {
            QFile file(folder.file(QStringLiteral("hostile.m3u")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            update::writePlaylistSetting(file.fileName());
        } else {
            server.on("/svc/list.php", HttpReply::answer(200, bytes));
        }
    }
    // The third limit is the byte cap, raised here to kHostileListBytes so that these answers
    // reach the list limits instead of being refused for size.
    form->listDownload().setLimits({std::chrono::milliseconds(5000), std::chrono::milliseconds(30000),
                                    kHostileListBytes});
    // The test expects the box to hold 1 + c.countries items, " All" among them.
    main->Combo1->addItem(QStringLiteral(" All"));

    // The baseline is read before the peak is restarted, so peakGrowthKiB reports only the growth
    // during the update.
    const qint64 residentKiB = procStatusKiB("VmRSS");
    ASSERT_TRUE(restartPeakResident());
    QElapsedTimer clock;
    clock.start();
    // A 1 ms interval starts the update almost at once, so elapsedMs is mostly the update itself.
    form->Timer1->setInterval(1);
    form->Timer1->start();
    WAIT_ASSERT_TRUE_WITHIN(form->Label1->text() != kInitialNotice, 60000);
    const qint64 elapsedMs = clock.elapsed();
    const qint64 peakKiB = peakGrowthKiB(residentKiB);
    // RecordProperty puts both figures in the test report, on success as well as on failure.
    RecordProperty("peak_growth_kib", std::to_string(peakKiB));
    RecordProperty("elapsed_ms", std::to_string(elapsedMs));

    EXPECT_EQ(form->Label1->text(), c.notice);
    EXPECT_EQ(main->cntMaster, catalogue::kMaxListEntries);
    EXPECT_EQ(main->Combo1->count(), 1 + c.countries);
    EXPECT_LT(peakKiB, kUpdatePeakBoundKiB);
    // What is stored is what fits.
    QFile stored(folder.file(QString::fromLatin1(catalogue::kCatalogueFileName)));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    if (c.playlist) {
        // Stored records are separated by '}', so N kept records give N - 1 separators. This is
        // checked only for the playlist cases.
        EXPECT_EQ(text.count('}'), catalogue::kMaxListEntries - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileUpdate, ::testing::ValuesIn(kHostileUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrelo::test
