/*
 * Checks how settings::read turns a key's raw INI text into a value. Text keys are read as the
 * user wrote them, commas included, while typed forms such as @Variant or @Rect are refused, with
 * a warning naming the key and the fallback. Switch, number and byte keys are parsed or refused
 * the same way, written values come back unchanged, and an unwritable file is reported by its
 * name. Each program function that reads a text key is also checked to keep its commas. Every case
 * writes its raw file through ScopedSettings before reading.
 */
#include "catalogue/last_channel.h"
#include "guide/guide.h"
#include "settings/settings.h"
#include "support/scoped_settings.h"
#include "support/warning_recorder.h"
#include "update/list_service.h"
#include "update/playlist_source.h"

#include <QDir>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>

namespace set = vistrelo::settings;
using vistrelo::test::ScopedSettings;
using vistrelo::test::WarningRecorder;

namespace {

// All four keys are in group "Test", so "[Test]" followed by "Text=" in a file is what kText
// reads.
constexpr set::Key<QString> kText{"Test", "Text"};
constexpr set::Key<bool> kSwitch{"Test", "Switch"};
constexpr set::Key<int> kNumber{"Test", "Number"};
constexpr set::Key<QByteArray> kBytes{"Test", "Bytes"};

// ---- Text as the user wrote it ----------------------------------------------------------

struct TextCase {
    const char* name;
    QByteArray file;
    QString expected;
    // Set only where exactly one warning is expected; every other case must produce none.
    bool warned = false;
};

// Worked example: "  a , b ,,c \t" keeps its inner blanks and empty items and drops only the
// blanks at the ends. In the escape case, \t, \\, \x41 and \101 become tab, backslash, A and A,
// and the unknown \q is dropped. When a key is repeated, the last one in the file wins.
const TextCase kTextCases[] = {
    {"comma_as_written", "[Test]\nText=/home/me/TV, HD.m3u\n", "/home/me/TV, HD.m3u"},
    {"blanks_round_commas_kept_ends_dropped", "[Test]\nText=  a , b ,,c \t\n", "a , b ,,c"},
    {"quoted", "[Test]\nText=\"a, b\"\n", "a, b"},
    {"quoted_blanks_kept", "[Test]\nText=\" a, b \"\n", " a, b "},
    {"quoted_part_and_plain_part", "[Test]\nText=\"a, b\", c\n", "a, b, c"},
    {"escapes_with_a_comma", "[Test]\nText=a\\tb\\\\c\\x41,d\\101\\q\n", "a\tb\\cA,dA"},
    {"comment_after_semicolon", "[Test]\nText=a,b ; a note\n", "a,b"},
    {"continued_on_the_next_line", "[Test]\nText=a,\\\nb\n", "a,b"},
    {"line_break_in_quotes", "[Test]\nText=\"a,\nb\"\n", "a,\nb"},
    {"last_one_counts", "[Test]\nText=a,b\n[Other]\nText=x,y\n[Test]\nText=c,d\n", "c,d"},
    {"byte_order_mark_and_crlf", "\xEF\xBB\xBF[Test]\r\nOther=1\r\nText=a,b\r\n", "a,b"},
    {"doubled_at_is_one_at", "[Test]\nText=@@a,b\n", "@a,b"},
    {"utf8", "[Test]\nText=\xC3\x98rsted, TV\n", "\u00D8rsted, TV"},
    {"unset_is_the_fallback", "[Other]\nText=a,b\n", "fallback"},
    {"variant_refused", "[Test]\nText=@Variant(\\0\\0\\0\\x11\\0\\0\\0\\x14http://evil.example/)\n", "fallback",
     true},
    {"list_with_a_typed_item_refused", "[Test]\nText=@Rect(1 2 3 4), x\n", "fallback", true},
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextSetting : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextSetting, IsReadAsWrittenOrRefusedWithAWarning)
{
    const TextCase& c = GetParam();
    ScopedSettings scoped;
    ASSERT_TRUE(scoped.writeFile(c.file));
    WarningRecorder recorder;
    // read returns the fallback both when the key is unset and when its value is refused.
    EXPECT_EQ(set::read(kText, QStringLiteral("fallback")), c.expected);
    if (c.warned) {
        ASSERT_EQ(recorder.warnings().size(), 1) << qPrintable(recorder.joined());
        // The warning must name the key as "Test/Text" and quote the fallback it used.
        EXPECT_TRUE(recorder.warnings()[0].contains(u"Test/Text")) << qPrintable(recorder.joined());
        EXPECT_TRUE(recorder.warnings()[0].contains(u"\"fallback\"")) << qPrintable(recorder.joined());
    } else {
        EXPECT_TRUE(recorder.warnings().isEmpty()) << qPrintable(recorder.joined());
    }
}

// Each case name becomes the test's suffix, and gtest allows only letters, digits and underscores
// in it, so the names use underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextSetting, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where QSettings itself reads a value as one text (no comma outside quotes), the raw
// reading must give the very same text.
TEST(IniText, AgreesWithQSettingsWhereItGivesOneText)
{
    // Each raw value must read in QSettings as a single QString: commas appear only inside quotes,
    // and escapes, quotes, a line continuation and empty text cover the unescaping rules.
    const QByteArray raws[] = {
        "plain",         "  blanks round  ",  "\"quoted  \"",     "\" quoted, comma \"", "a\\tb",
        "\\x41\\x42z",   "\\101\\60",         "a\\qb",            "\"a\" b",             "a \"b\" c",
        "trailing\\ ",   "\\\"in quotes\\\"", "back\\\\slash",    "\xC3\x98rsted",       "\\x00e9t\\xe9",
        "a\\\nb",        "\t tab",            "\"\"",             "",                    "semi\\;colon",
        "=equals=",      "100%",              "\\ lead",          "\"a\"\"b\"",          "x\\n\\r\\v\\a\\b\\f",
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reference.ini"));
    QByteArray text = "[R]\n";
    // Keys are K0, K1 and so on by index, so the second loop can find each raw value again.
    for (std::size_t i = 0; i < std::size(raws); ++i)
        text += "K" + QByteArray::number(qulonglong(i)) + "=" + raws[i] + "\n";
    {
        // The file is closed at the end of its block, before QSettings opens it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    const QSettings reference(file, QSettings::IniFormat);
    for (std::size_t i = 0; i < std::size(raws); ++i) {
        const QVariant value = reference.value(QStringLiteral("R/K%1").arg(i));
        // The comparison only means something where QSettings gives one string, so any other type
        // stops the test there.
        ASSERT_EQ(value.typeId(), QMetaType::QString) << raws[i].constData();
        // The program's own unescaping must match QSettings character for character.
        EXPECT_EQ(set::unescapedIniText(raws[i]), value.toString()) << raws[i].constData();
    }
}

// ---- Typed values -----------------------------------------------------------------------

struct SwitchCase {
    const char* written;
    bool fallback;
    bool expected;
    bool warned;
};

TEST(SwitchSetting, TakesTheUsualWordsAndRefusesOthers)
{
    // Words are taken regardless of case and with the blanks around them trimmed. "maybe" and the
    // list "true, false" give the fallback, whichever it is, plus one warning.
    const SwitchCase cases[] = {
        {"true", false, true, false},  {"TRUE", false, true, false}, {"yes", false, true, false},
        {"On", false, true, false},    {"1", false, true, false},    {" true ", false, true, false},
        {"false", true, false, false}, {"no", true, false, false},   {"off", true, false, false},
        {"0", true, false, false},     {"maybe", true, true, true},  {"maybe", false, false, true},
        {"true, false", true, true, true},
    };
    for (const SwitchCase& c : cases) {
        ScopedSettings scoped;
        ASSERT_TRUE(scoped.writeFile(QByteArray("[Test]\nSwitch=") + c.written + "\n"));
        WarningRecorder recorder;
        EXPECT_EQ(set::read(kSwitch, c.fallback), c.expected) << c.written;
        EXPECT_EQ(recorder.warnings().size(), c.warned ? 1 : 0) << c.written << ": " << qPrintable(recorder.joined());
    }
    ScopedSettings scoped;
    // With no file written, the fallback comes back either way.
    EXPECT_TRUE(set::read(kSwitch, true));
    EXPECT_FALSE(set::read(kSwitch, false));
}

TEST(NumberSetting, IsReadOrRefusedWithAWarning)
{
    ScopedSettings scoped;
    // Blanks around " 42 " are trimmed; "4,2" is refused, giving the fallback 7 and one warning.
    ASSERT_TRUE(scoped.writeFile("[Test]\nNumber= 42 \n"));
    EXPECT_EQ(set::read(kNumber, 7), 42);
    ScopedSettings other;
    ASSERT_TRUE(other.writeFile("[Test]\nNumber=4,2\n"));
    WarningRecorder recorder;
    EXPECT_EQ(set::read(kNumber, 7), 7);
    EXPECT_EQ(recorder.warnings().size(), 1);
}

// What the program writes comes back the same, whatever characters it holds.
TEST(SettingRoundTrip, EveryTypeComesBackAsWritten)
{
    // The texts hold what INI needs to escape or could misread: commas, quotes, semicolons, a
    // leading @ or @@, line breaks, tabs, non-Latin letters and an empty QString.
    const QString texts[] = {
        QStringLiteral("/home/me/TV, HD.m3u"),
        QStringLiteral("  blanks, both ends  "),
        QStringLiteral("\"quoted\"; semi=colon"),
        QStringLiteral("back\\slash\\, comma"),
        QStringLiteral("@Variant(not one)"),
        QStringLiteral("@@two"),
        QStringLiteral("line\nbreak\ttab"),
        QStringLiteral("\u00D8rsted, \u65E5\u672C"),
        QString(),
    };
    for (const QString& text : texts) {
        ScopedSettings scoped;
        ASSERT_TRUE(set::write(kText, text));
        EXPECT_EQ(set::read(kText, QStringLiteral("fallback")), text);
    }
    ScopedSettings scoped;
    {
        // A Store takes several writes and sync stores them; its scope ends before the values are
        // read back through set::read.
        set::Store store;
        store.write(kSwitch, true);
        store.write(kNumber, -12);
        // The length of 12 is given because the array starts with a NUL byte, where a constructor
        // without a length would stop.
        store.write(kBytes, QByteArray("\0\x01geometry,\xFF", 12));
        EXPECT_TRUE(store.sync());
    }
    EXPECT_TRUE(set::read(kSwitch, false));
    EXPECT_EQ(set::read(kNumber, 0), -12);
    EXPECT_EQ(set::read(kBytes), QByteArray("\0\x01geometry,\xFF", 12));
    // After remove, read gives the fallback 5 and a fresh Store no longer holds the key.
    EXPECT_TRUE(set::remove(kNumber));
    EXPECT_EQ(set::read(kNumber, 5), 5);
    EXPECT_FALSE(set::Store().contains(kNumber));
}

TEST(SettingWrite, AFileThatCannotBeWrittenIsReportedWithItsName)
{
    ScopedSettings scoped;
    // A folder where the file belongs: no write can replace it, not even root's.
    ASSERT_TRUE(QDir().mkpath(scoped.file()));
    // A folder stands where the settings file belongs, so the write fails and the last warning
    // must name that path.
    WarningRecorder recorder;
    EXPECT_FALSE(set::write(kText, QStringLiteral("lost")));
    ASSERT_FALSE(recorder.warnings().isEmpty());
    EXPECT_TRUE(recorder.warnings().last().contains(scoped.file())) << qPrintable(recorder.joined());
}

// ---- Every text key, through the function that reads it ---------------------------------

struct KeyCase {
    const char* name;
    QByteArray file;
    // The program function under test, returning its value as one text to compare.
    std::function<QString()> read;
    QString expected;
};

// Joins the sources with '|', so one string shows both how many there are and each one.
QString joinedGuideSources()
{
    return vistrelo::guide::settingsGuideSources().join(u'|');
}

QString lastChannel()
{
    const auto channel = vistrelo::catalogue::readLastChannel();
    // Gives an empty QString when no last channel is stored, otherwise the address and name joined
    // by '|'.
    return channel ? channel->address + u'|' + channel->name : QString();
}

// Guide Sources is the only key split into items. A trailing comma adds no empty source, and a
// quoted value is split the same way as an unquoted one, while every other key keeps its commas.
const KeyCase kKeyCases[] = {
    {"playlist_path_with_a_comma", "[ListService]\nPlaylist=/home/me/TV, HD.m3u\n",
     [] { return vistrelo::update::readPlaylistSetting(); }, "/home/me/TV, HD.m3u"},
    {"account_key", "[ListService]\nKey=a, b\n", [] { return vistrelo::update::readListServiceSettings().key; },
     "a, b"},
    {"primary", "[ListService]\nPrimary=http://lists.example/a,b/\n",
     [] { return vistrelo::update::readListServiceSettings().primary; }, "http://lists.example/a,b/"},
    {"secondary", "[ListService]\nSecondary=http://backup.example/a,b\n",
     [] { return vistrelo::update::readListServiceSettings().secondary; }, "http://backup.example/a,b"},
    {"playlist_guide_sources", "[Guide]\nPlaylistSources=http://a.example/g.xml, /home/me/g.xml\n",
     [] { return vistrelo::update::readPlaylistGuideSetting(); }, "http://a.example/g.xml, /home/me/g.xml"},
    {"guide_sources_unquoted", "[Guide]\nSources=http://a.example/g.xml, /home/me/g.xml,\n", joinedGuideSources,
     "http://a.example/g.xml|/home/me/g.xml"},
    {"guide_sources_quoted", "[Guide]\nSources=\"http://a.example/g.xml, /home/me/g.xml\"\n", joinedGuideSources,
     "http://a.example/g.xml|/home/me/g.xml"},
    {"last_channel_with_commas", "[Playback]\nLastChannelAddress=http://tv.example/a,b.m3u8\nLastChannelName=News, HD\n",
     lastChannel, "http://tv.example/a,b.m3u8|News, HD"},
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TextKey, KeepsTheCommasAsWritten)
{
    ScopedSettings scoped;
    ASSERT_TRUE(scoped.writeFile(GetParam().file));
    EXPECT_EQ(GetParam().read(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, TextKey, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The playlist the update window will read is the file the user named, comma and all.
TEST(PlaylistSetting, APathWithACommaNamesThatFile)
{
    // The playlist file really exists with a comma in its name, so a path split at the comma would
    // name no file.
    ScopedSettings scoped;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TV, HD.m3u"));
    {
        QFile playlist(path);
        ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
        playlist.write("#EXTM3U\n");
    }
    ASSERT_TRUE(scoped.writeFile("[ListService]\nPlaylist=" + path.toUtf8() + "\n"));
    // playlistSourceFrom must name the full path as its file, comma included.
    const auto source = vistrelo::update::playlistSourceFrom(vistrelo::update::readPlaylistSetting(), dir.path(), true);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->file, path);
}

TEST(LastChannel, WrittenWithCommasComesBackAndResumeIsAYesNoValue)
{
    ScopedSettings scoped;
    // Address and name with commas come back whole. Resuming is off when unset and on for "yes".
    vistrelo::catalogue::writeLastChannel({QStringLiteral("http://tv.example/a,b"), QStringLiteral("News, HD")});
    EXPECT_EQ(lastChannel(), "http://tv.example/a,b|News, HD");
    EXPECT_FALSE(vistrelo::catalogue::resumeLastChannel());
    ScopedSettings other;
    ASSERT_TRUE(other.writeFile("[Playback]\nResumeLastChannel=yes\n"));
    EXPECT_TRUE(vistrelo::catalogue::resumeLastChannel());
}

}  // namespace
