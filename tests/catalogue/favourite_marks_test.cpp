/*
 * Tests FavouriteMarks, which holds a favourite choice per channel keyed by ChannelIdentity
 * (address and name). applyTo puts those choices into the Favourite column of a master table.
 * Choices go to text as a comment line plus one tab-separated '+' or '-' line per channel, and
 * read back with later lines winning. On disk, writeFile writes the whole set, while saveChoice
 * appends one line or rewrites the file when it has been changed elsewhere. Reading stops at
 * kMaxListEntries marks and keeps memory bounded on huge files. The last tests cover viewRowOf and
 * the last-channel settings.
 */
#include "catalogue/favourite_marks.h"
#include "catalogue/last_channel.h"
#include "support/memory_status.h"
#include "support/scoped_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

// Builds a five-field row: name, address, an empty field, the marker and an empty fifth field.
template <typename Row = cat::CatalogueRow>
Row row(const char* name, const char* address, const char* marker)
{
    return {QString::fromUtf8(name), QString::fromUtf8(address), QString(), QString::fromUtf8(marker), QString()};
}

struct ApplyCase {
    const char* name;
    cat::CatalogueRow before;
    std::optional<bool> choice;  // the user's, for channel "A" at http://a
    QString markerAfter;
};

// With no choice, a service "1" stays. The name is compared before any ';' with spaces trimmed,
// and case counts; the address is compared trimmed. Unmarking clears only "1", while marking
// replaces any marker with "1".
const ApplyCase kApplyCases[] = {
    {"service_favourite_without_choice_stays", row("A", "http://a", "1"), std::nullopt, "1"},
    {"service_favourite_unmarked_by_user", row("A", "http://a", "1"), false, ""},
    {"marked_by_user", row("A", "http://a", ""), true, "1"},
    {"marked_by_user_and_service", row("A", "http://a", "1"), true, "1"},
    {"country_is_no_part_of_the_name", row("A ; France", "http://a", ""), true, "1"},
    {"address_spaces_ignored", row("A", " http://a ", ""), true, "1"},
    {"other_address_is_another_channel", row("A", "http://b", ""), true, ""},
    {"other_name_is_another_channel", row("AB", "http://a", "1"), false, "1"},
    {"name_case_counts", row("a", "http://a", ""), true, ""},
    {"unmark_keeps_a_marker_of_other_meaning", row("A", "http://a", "x"), false, "x"},
    {"mark_replaces_a_marker_of_other_meaning", row("A", "http://a", "x"), true, "1"},
};

class ApplyMarks : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyMarks, OnEveryRow)
{
    const ApplyCase& c = GetParam();
    cat::FavouriteMarks marks;
    if (c.choice)
        marks.setChoice({QStringLiteral("http://a"), QStringLiteral("A")}, *c.choice);
    // 2500 rows, with the same row at 0 and 2400, to show every row is visited.
    auto table = std::make_unique<cat::MasterTable>(2500);
    (*table)[0] = c.before;
    (*table)[2400] = c.before;  // far down a long list, as near its top
    const int changed = marks.applyTo(*table);
    EXPECT_EQ((*table)[0][cat::Column::Favourite], c.markerAfter);
    EXPECT_EQ((*table)[2400][cat::Column::Favourite], c.markerAfter);
    // applyTo returns how many rows it changed: 2 when the marker moves, 0 when it already
    // matches.
    EXPECT_EQ(changed, c.markerAfter == c.before[cat::Column::Favourite] ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyMarks, ::testing::ValuesIn(kApplyCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(FavouriteMarks, TextKeepsOddFieldsAndTheLatestChoice)
{
    cat::FavouriteMarks marks;
    // Commas, backslashes, a tab, a line feed, a carriage return and a non-ASCII letter must all
    // survive the text form.
    const cat::ChannelIdentity odd{QStringLiteral("http://a/x,y?\\q"), QString::fromUtf8("Tab\there\nCaf\u00e9\r\\")};
    const cat::ChannelIdentity plain{QStringLiteral("http://b"), QStringLiteral("B")};
    marks.setChoice(odd, true);
    marks.setChoice(plain, true);
    // A later choice replaces the earlier one for the same channel, so two channels remain.
    marks.setChoice(plain, false);
    EXPECT_EQ(marks.size(), 2);

    const QByteArray text = marks.toText();
    // Three line ends mean the tab and line breaks inside odd's name are not written raw.
    EXPECT_EQ(text.count('\n'), 3) << "a comment line and one line per channel:\n" << text.constData();
    const cat::FavouriteMarks back = cat::FavouriteMarks::fromText(text);
    EXPECT_EQ(back.size(), 2);
    EXPECT_EQ(back.choice(odd), true);
    EXPECT_EQ(back.choice(plain), false);
    EXPECT_EQ(back.choice({QStringLiteral("http://c"), QStringLiteral("C")}), std::nullopt);
    // Writing what was read gives the same text again.
    EXPECT_EQ(back.toText(), text);
}

TEST(FavouriteMarks, UnreadableLinesAreSkipped)
{
    const cat::FavouriteMarks marks = cat::FavouriteMarks::fromText(
        "# comment\r\n"
        "+\thttp://a\tA\r\n"
        "\n"
        "*\thttp://b\tB\n"          // neither + nor -
        "+\thttp://c\n"             // a field short
        "+\thttp://d\tD\textra\n"   // a field over
        "+\t\t\n"                   // nothing to know the channel by
        "-\thttp://a\tA\n"          // the later line wins
        "+\thttp://e\tE");          // no line end at the end
    // Only a and e are kept, and the later '-' for a wins over its '+'.
    EXPECT_EQ(marks.size(), 2);
    EXPECT_EQ(marks.choice({QStringLiteral("http://a"), QStringLiteral("A")}), false);
    EXPECT_EQ(marks.choice({QStringLiteral("http://e"), QStringLiteral("E")}), true);
}

TEST(FavouriteMarks, FileRoundTripLeavesNoScratchFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(cat::kFavouritesFileName));
    // A missing file reads as no marks.
    EXPECT_TRUE(cat::FavouriteMarks::readFile(path).isEmpty()) << "no file: no marks";

    cat::FavouriteMarks marks;
    marks.setChoice({QStringLiteral("http://a"), QStringLiteral("A")}, true);
    ASSERT_TRUE(marks.writeFile(path));
    marks.setChoice({QStringLiteral("http://b"), QStringLiteral("B")}, false);
    ASSERT_TRUE(marks.writeFile(path));
    EXPECT_EQ(cat::FavouriteMarks::readFile(path).toText(), marks.toText());
    // Hidden files are listed too, so a scratch file left by either write would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"favourites.txt"});
}

TEST(FavouriteMarks, WriteFailureSaysWhyAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.txt"));
    cat::FavouriteMarks marks;
    marks.setChoice({QStringLiteral("http://a"), QStringLiteral("A")}, true);
    ASSERT_TRUE(marks.writeFile(path));
    // Makes the folder read-only. If the probe file still opens, this process ignores folder
    // permissions and the test cannot fail a write.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    marks.setChoice({QStringLiteral("http://a"), QStringLiteral("A")}, false);
    QString error;
    // The failed write reports false and puts a reason in error.
    EXPECT_FALSE(marks.writeFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    // Gives write permission back so the temporary folder can be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The file from the first write still holds a's earlier choice.
    EXPECT_EQ(cat::FavouriteMarks::readFile(path).choice({QStringLiteral("http://a"), QStringLiteral("A")}), true);
}

// Counts mark lines (those starting with '+' or '-'); returns -1 when the file cannot be opened.
qsizetype markLinesIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qsizetype lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        lines += line.startsWith('+') || line.startsWith('-');
    }
    return lines;
}

TEST(FavouriteMarks, AChoiceIsOneLineAddedAndReadsBackAsTheLatest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.txt"));
    const cat::ChannelIdentity a{QStringLiteral("http://a"), QStringLiteral("A")};
    const cat::ChannelIdentity b{QStringLiteral("http://b"), QStringLiteral("B")};
    cat::FavouriteMarks marks;
    marks.setChoice(a, true);
    // With no file yet, saveChoice writes the whole set.
    ASSERT_TRUE(marks.saveChoice(path, a)) << "no file yet: written whole";

    cat::FavouriteMarks read = cat::FavouriteMarks::readFile(path);
    for (bool favourite : {false, true, false}) {
        read.setChoice(a, favourite);
        ASSERT_TRUE(read.saveChoice(path, a));
    }
    // Three toggles appended three lines to the one first written.
    EXPECT_EQ(markLinesIn(path), 4) << "three lines added to the one written";
    EXPECT_EQ(cat::FavouriteMarks::readFile(path).choice(a), false);

    // Changed behind its back (another copy of the program): written whole from what it holds.
    cat::FavouriteMarks other = cat::FavouriteMarks::readFile(path);
    other.setChoice(b, true);
    // other rewrites the file with b added, so read's picture of the file is now out of date.
    ASSERT_TRUE(other.saveChoice(path, b));
    read.setChoice(a, true);
    ASSERT_TRUE(read.saveChoice(path, a));
    // read never saw b, so its rewrite holds a alone, in one line.
    EXPECT_EQ(markLinesIn(path), 1);
    EXPECT_EQ(cat::FavouriteMarks::readFile(path).choice(a), true);
}

TEST(FavouriteMarks, AFileWithoutAFinalLineEndGetsOneBeforeTheAddedLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file ends without a line end, so a plain append would join the last line.
        file.write("+\thttp://a\tA");
    }
    cat::FavouriteMarks marks = cat::FavouriteMarks::readFile(path);
    marks.setChoice({QStringLiteral("http://a"), QStringLiteral("A")}, false);
    ASSERT_TRUE(marks.saveChoice(path, {QStringLiteral("http://a"), QStringLiteral("A")}));
    EXPECT_EQ(cat::FavouriteMarks::readFile(path).choice({QStringLiteral("http://a"), QStringLiteral("A")}), false);
    // Two mark lines: the added line was kept apart from the unterminated one.
    EXPECT_EQ(markLinesIn(path), 2);
}

// A 90 MB file of two million marks, as a runaway tool or a hostile copy could leave it.
TEST(FavouriteMarks, AHugeFileKeepsAListsWorthAndAToggleAddsOneLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.txt"));
    // Two million lines come to over 90 MB.
    constexpr int kMarks = 2000000;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < kMarks; ++i) {
            chunk += "+\thttp://127.0.0.1:9/live/channel-" + QByteArray::number(i) + ".m3u8\tChannel " + QByteArray::number(i) + "\n";
            // Writes about 1 MiB at a time and flushes what is left after the last mark.
            if (chunk.size() > (1 << 20) || i == kMarks - 1) {
                ASSERT_EQ(file.write(chunk), chunk.size());
                chunk.clear();
            }
        }
        ASSERT_GT(file.size(), 90'000'000);
    }
    cat::FavouriteMarks marks = cat::FavouriteMarks::readFile(path);
    // Only the first kMaxListEntries marks are kept: channel 0 is there, channel 1999999 is not.
    ASSERT_EQ(marks.size(), cat::kMaxListEntries);
    const cat::ChannelIdentity first{QStringLiteral("http://127.0.0.1:9/live/channel-0.m3u8"), QStringLiteral("Channel 0")};
    EXPECT_EQ(marks.choice(first), true);
    EXPECT_EQ(marks.choice({QStringLiteral("http://127.0.0.1:9/live/channel-1999999.m3u8"), QStringLiteral("Channel 1999999")}),
              std::nullopt);

    // The first save puts the file down to what is kept; every later one adds a line.
    marks.setChoice(first, false);
    // This first save rewrites the file down to the kept marks.
    ASSERT_TRUE(marks.saveChoice(path, first));
    EXPECT_EQ(markLinesIn(path), cat::kMaxListEntries);
    const qint64 size = QFileInfo(path).size();
    marks.setChoice(first, true);
    ASSERT_TRUE(marks.saveChoice(path, first));
    const QByteArray added = "+\thttp://127.0.0.1:9/live/channel-0.m3u8\tChannel 0\n";
    // The next save grows the file by exactly the added line, which the bytes past the old size
    // confirm.
    EXPECT_EQ(QFileInfo(path).size(), size + added.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(size));
    EXPECT_EQ(file.readAll(), added);
}

// A file a thousand times that size (sparse, so the test writes only its first line): only
// its beginning is read, and the marks there are kept.
TEST(FavouriteMarks, AFileOfGigabytesIsReadOnlyAsFarAsAListsWorth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favourites.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("+\thttp://a\tA\n"), 0);
        // Sparse growth to 90 GB leaves everything after the first line as zero bytes.
        ASSERT_TRUE(file.resize(90LL * 1000 * 1000 * 1000));
    }
    // Memory growth is checked only when the peak resident size could be reset.
    const bool peakKnown = vistrelo::test::restartPeakResident();
    const qint64 residentBefore = vistrelo::test::procStatusKiB("VmRSS");
    const cat::FavouriteMarks marks = cat::FavouriteMarks::readFile(path);
    EXPECT_EQ(marks.choice({QStringLiteral("http://a"), QStringLiteral("A")}), true);
    EXPECT_EQ(marks.size(), 1);
    if (peakKnown) {
        // Reading must grow peak resident memory by less than 600 MiB.
        EXPECT_LT(vistrelo::test::peakGrowthKiB(residentBefore), 600 * 1024) << "KiB";
    }
}

TEST(FavouriteMarks, ViewRowOfFindsTheListedChannel)
{
    const cat::MasterTable master{row<cat::CatalogueRow>("A;France", "http://a", ""),
                                  row<cat::CatalogueRow>("B", "http://b", ""), row<cat::CatalogueRow>("C", "http://c", "")};
    auto view = std::make_unique<cat::ViewTable>();
    ASSERT_EQ(cat::rebuildView(master, 3, false, *view), 3);
    // Lookup uses the name without its country, so "A;France" is found as "A".
    EXPECT_EQ(cat::viewRowOf(*view, 3, {QStringLiteral("http://b"), QStringLiteral("B")}), 1);
    EXPECT_EQ(cat::viewRowOf(*view, 3, {QStringLiteral("http://a"), QStringLiteral("A")}), 0);
    // Only two rows are counted, so C at row 2 is not found.
    EXPECT_EQ(cat::viewRowOf(*view, 2, {QStringLiteral("http://c"), QStringLiteral("C")}), -1) << "not listed";
    // Address and name must both match.
    EXPECT_EQ(cat::viewRowOf(*view, 3, {QStringLiteral("http://b"), QStringLiteral("A")}), -1);
}

TEST(LastChannel, KeptInTheSettings)
{
    vistrelo::test::ScopedSettings settings;
    EXPECT_EQ(cat::readLastChannel(), std::nullopt);
    EXPECT_FALSE(cat::resumeLastChannel()) << "off unless set";
    // Commas in both the address and the name must survive the settings round trip.
    const cat::ChannelIdentity channel{QStringLiteral("http://a/x,y"), QStringLiteral("A, the first")};
    cat::writeLastChannel(channel);
    EXPECT_EQ(cat::readLastChannel(), channel);

    // A stored string "true" is enough to turn resuming on.
    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"))
        .setValue(QStringLiteral("Playback/ResumeLastChannel"), QStringLiteral("true"));
    EXPECT_TRUE(cat::resumeLastChannel());
}

}  // namespace
