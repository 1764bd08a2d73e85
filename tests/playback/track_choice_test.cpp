// Tracks as the core lists them, their names and order, the languages asked of the core and
// what is remembered per channel.
#include "playback/stream_information.h"
#include "playback/track_choice.h"
#include "support/scoped_settings.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

namespace pb = vistrelo::playback;

QVariantMap coreTrack(const char* type, qint64 id, const char* lang, const char* title, bool selected)
{
    QVariantMap map{{"type", type}, {"id", id}, {"selected", selected}, {"codec", "mp2"}};
    if (lang)
        map.insert("lang", lang);
    if (title)
        map.insert("title", title);
    return map;
}

// What the core lists for a DVB channel: a picture, three sound tracks, DVB and teletext subtitles.
QVariant dvbTrackList()
{
    return QVariantList{coreTrack("video", 1, nullptr, nullptr, true),
                        coreTrack("audio", 1, "eng", nullptr, false),
                        coreTrack("audio", 2, "deu", nullptr, true),
                        coreTrack("audio", 3, "deu", "Audiodeskription", false),
                        coreTrack("sub", 1, "fra", nullptr, false),
                        coreTrack("sub", 2, nullptr, "Teletext 888", false),
                        // Not a track this program knows, and a broken entry.
                        QVariantMap{{"type", "attachment"}, {"id", 1}},
                        QVariantMap{{"type", "audio"}, {"id", "x"}}};
}

TEST(Tracks, AreReadFromTheCoreListAndNamedInTheirOwnLanguage)
{
    const std::vector<pb::Track> tracks = pb::tracksFromList(dvbTrackList());
    ASSERT_EQ(tracks.size(), 6u);
    const std::vector<pb::Track> audio = pb::tracksOfType(tracks, pb::TrackType::Audio);
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_EQ(pb::trackLabel(audio[0], 1), "English");
    EXPECT_EQ(pb::trackLabel(audio[1], 2), "Deutsch");
    EXPECT_EQ(pb::trackLabel(audio[2], 3), "Deutsch \u2013 Audiodeskription");
    const std::vector<pb::Track> subtitles = pb::tracksOfType(tracks, pb::TrackType::Subtitle);
    ASSERT_EQ(subtitles.size(), 2u);
    EXPECT_EQ(pb::trackLabel(subtitles[0], 1), "Fran\u00e7ais");
    EXPECT_EQ(pb::trackLabel(subtitles[1], 2), "Teletext 888");
    EXPECT_EQ(pb::trackLabel(pb::Track{}, 4), "Track 4");

    EXPECT_EQ(pb::trackNote(tracks, pb::TrackType::Audio), "Audio: Deutsch (2/3)");
    EXPECT_EQ(pb::trackNote(tracks, pb::TrackType::Subtitle), "Subtitles: Off");
}

TEST(Tracks, CycleThroughTheirTypeWithSubtitlesOffAfterTheLast)
{
    struct Case {
        const char* name;
        pb::TrackType type;
        qint64 selected;  // 0: none
        qint64 next;
    } const cases[] = {
        {"audio in the middle", pb::TrackType::Audio, 2, 3},
        {"audio after the last", pb::TrackType::Audio, 3, 1},
        {"audio none playing", pb::TrackType::Audio, 0, 1},
        {"subtitles from off", pb::TrackType::Subtitle, 0, 1},
        {"subtitles to the next", pb::TrackType::Subtitle, 1, 2},
        {"subtitles after the last", pb::TrackType::Subtitle, 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<pb::Track> ofType = pb::tracksOfType(pb::tracksFromList(dvbTrackList()), c.type);
        for (pb::Track& track : ofType)
            track.selected = track.id == c.selected;
        EXPECT_EQ(pb::nextTrackId(ofType, c.type), c.next) << c.name;
    }
    EXPECT_EQ(pb::nextTrackId({}, pb::TrackType::Audio), 0);
}

TEST(Languages, AreGivenInEveryFormStreamsTagThemAndNothingElsePasses)
{
    EXPECT_EQ(pb::languageCodeForms("de"), QStringList({"de", "deu", "ger"}));
    EXPECT_EQ(pb::languageCodeForms(" GER "), QStringList({"ger", "de", "deu"}));
    EXPECT_EQ(pb::languageCodeForms("en-GB"), QStringList({"en-gb", "en", "eng"}));
    EXPECT_EQ(pb::languageCodeForms("qaa"), QStringList({"qaa"}));
    // Each would say something else to the core's option parser.
    for (const char* hostile : {"", "de,fr", "%2%de", "de=1", "de fr", "d\u00e9", "d\ne"})
        EXPECT_TRUE(pb::languageCodeForms(QString::fromUtf8(hostile)).isEmpty()) << hostile;

    EXPECT_EQ(pb::languageList(QStringLiteral("de en")), QStringList({"de", "deu", "ger", "en", "eng"}));
    EXPECT_EQ(pb::languageList(QStringList{"fr", " de", "fra"}), QStringList({"fr", "fra", "fre", "de", "deu", "ger"}));
    EXPECT_EQ(pb::languageList(QStringLiteral("de;x=y, fr")), QStringList({"de", "deu", "ger", "fr", "fra", "fre"}));
    EXPECT_TRUE(pb::languageList(QVariant()).isEmpty());
}

TEST(Languages, PreferredAreReadFromTheSettings)
{
    ScopedSettings scoped;
    // As a user writes them.
    ASSERT_TRUE(scoped.writeFile("[Playback]\nAudioLanguage=de, en\nSubtitleLanguage=\"fr\"\n"));
    const pb::PreferredLanguages preferred = pb::readPreferredLanguages();
    EXPECT_EQ(preferred.audio, QStringList({"de", "deu", "ger", "en", "eng"}));
    EXPECT_EQ(preferred.subtitles, QStringList({"fr", "fra", "fre"}));
}

TEST(TrackChoices, ComeFirstForTheirChannelOnlyAndNeverWriteTheAddress)
{
    ScopedSettings scoped;
    const QByteArray channel = "http://viewer:s3cret@127.0.0.1:8080/live/das-erste.ts";
    const QByteArray other = "http://127.0.0.1:8080/live/arte.ts";
    EXPECT_EQ(pb::readTrackChoice(channel), pb::TrackChoice{});

    const pb::TrackChoice chosen{"deu", QString()};  // German sound, subtitles off
    pb::writeTrackChoice(channel, chosen);
    EXPECT_EQ(pb::readTrackChoice(channel), chosen);
    EXPECT_EQ(pb::readTrackChoice(other), pb::TrackChoice{});

    const pb::PreferredLanguages preferred{{"en", "eng"}, {"fr", "fra", "fre"}};
    EXPECT_EQ(pb::audioLanguagesFor(chosen, preferred), QStringList({"deu", "de", "ger", "en", "eng"}));
    EXPECT_EQ(pb::subtitleLanguagesFor(chosen, preferred), QStringList({"fr", "fra", "fre"}));
    const pb::TrackChoice french{{}, QStringLiteral("fra")};
    EXPECT_EQ(pb::subtitleLanguagesFor(french, preferred).front(), "fra");

    pb::writeTrackChoice(other, french);
    EXPECT_EQ(pb::readTrackChoice(other), french);
    QFile file(scoped.file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("TrackChoices"));
    EXPECT_FALSE(written.contains("s3cret"));
    EXPECT_FALSE(written.contains("127.0.0.1"));
}

TEST(StreamAddress, IsShownWithoutCredentials)
{
    struct Case {
        const char* address;
        const char* shown;
    } const cases[] = {
        {"http://user:pass@example.com:8080/live.ts?x=1", "http://example.com:8080/live.ts?x=1"},
        {"rtsp://admin@192.168.1.5/stream", "rtsp://192.168.1.5/stream"},
        {"https://example.com/a@b.m3u8", "https://example.com/a@b.m3u8"},
        {"udp://@:1234", "udp://:1234"},
        {"http://us er:p@ss@host/x", "http://host/x"},
        {"http://example.com/plain.ts", "http://example.com/plain.ts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pb::addressWithoutCredentials(QString::fromUtf8(c.address)), QString::fromUtf8(c.shown)) << c.address;
}

TEST(PictureFile, IsNamedAfterTheChannelAndTimeAndStaysInItsFolder)
{
    const QDateTime when(QDate(2024, 5, 1), QTime(20, 15, 3));
    struct Case {
        const char* channel;
        const char* name;
    } const cases[] = {
        {"Das Erste HD", "Das Erste HD 2024-05-01 20-15-03.png"},
        {"../../.bashrc", "_.._.bashrc 2024-05-01 20-15-03.png"},
        {"..", "Vistrelo 2024-05-01 20-15-03.png"},
        {"", "Vistrelo 2024-05-01 20-15-03.png"},
        {"News\n24/7", "News_24_7 2024-05-01 20-15-03.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pb::pictureFileName(QString::fromUtf8(c.channel), when), QString::fromUtf8(c.name)) << c.channel;
    EXPECT_LE(pb::pictureFileName(QString(500, u'x'), when).size(), 110);
}

TEST(StreamInformation, UnknownValuesShowADash)
{
    pb::StreamInformation info;
    info.address = "http://example.com/live.ts";
    info.width = 1920;
    info.height = 1080;
    info.frameRate = 25;
    info.interlaced = true;
    info.bitRate = 4'200'000;
    info.framesDropped = 0;
    const auto rows = pb::streamInformationRows(info);
    const auto value = [&](const char* caption) {
        for (const auto& row : rows) {
            if (row.first == QLatin1String(caption))
                return row.second;
        }
        return QStringLiteral("(no row)");
    };
    EXPECT_EQ(value("Address"), "http://example.com/live.ts");
    EXPECT_EQ(value("Resolution"), "1920 \u00d7 1080");
    EXPECT_EQ(value("Frame rate"), "25.00 fps");
    EXPECT_EQ(value("Scan"), "Interlaced");
    EXPECT_EQ(value("Bit rate"), "4200 kbit/s");
    EXPECT_EQ(value("Frames dropped"), "0");
    EXPECT_EQ(value("Audio codec"), "\u2013");
    EXPECT_EQ(value("Cache"), "\u2013");
}

}  // namespace
}  // namespace vistrelo::test
