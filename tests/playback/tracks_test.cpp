// Tracks, subtitles, picture shape, deinterlacing, pictures taken and the stream information
// against real libmpv on a real X server, with sound going to a private PulseAudio null sink.
#include "playback/player.h"
#include "playback/stream_info_dialog.h"
#include "support/pulse_server.h"
#include "support/stream_server.h"
#include "support/scoped_settings.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace vistrelo::test {
namespace {

namespace pb = vistrelo::playback;

constexpr int kPlayTimeout = 20000;
constexpr int kLowTone = 440;    // the English track
constexpr int kHighTone = 1000;  // the German track

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    return process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// As broadcasters send them: a transport stream with one tone per language, tagged.
bool makeTwoLanguageClip(const QString& path)
{
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(kLowTone), "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(kHighTone), "-t", "40", "-map", "0",
                   "-map", "1", "-map", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g",
                   "25", "-c:a", "mp2", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu", "-f",
                   "mpegts", path});
}

bool makeSubtitledClip(const QString& folder)
{
    QFile srt(folder + "/words.srt");
    if (!srt.open(QIODevice::WriteOnly))
        return false;
    srt.write("1\n00:00:00,000 --> 00:01:00,000\nHELLO WORLD\n");
    srt.close();
    return ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=320x240:rate=25", "-i", srt.fileName(), "-t", "40", "-map",
                   "0", "-map", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:s",
                   "subrip", "-metadata:s:s:0", "language=fra", folder + "/subtitled.mkv"});
}

// A plain picture, so that its edges are plain to see.
bool makeRedClip(const QString& path)
{
    return ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25", "-t", "40", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-f", "mpegts", path});
}

// Top field first, coded as interlaced, as SD broadcasts are.
bool makeInterlacedClip(const QString& path)
{
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=50", "-t", "20", "-vf",
                   "tinterlace=interleave_top,fieldorder=tff", "-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top",
                   "1", "-b:v", "3M", "-f", "mpegts", path});
}

// Two frames of a picture over the size limit, with sound that goes on after them. Made in
// two steps: ffmpeg would end the whole clip with the picture's last frame.
bool makeOversizedClipWithSound(const QString& folder)
{
    return ffmpeg({"-f", "lavfi", "-i", "color=c=gray:size=8208x8208:rate=5", "-frames:v", "2", "-c:v", "libx264",
                   "-preset", "ultrafast", "-x264-params", "threads=1", "-pix_fmt", "yuv420p", folder + "/huge.h264"})
           && ffmpeg({"-i", folder + "/huge.h264", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                      "30", "-c:v", "copy", "-c:a", "mp2", "-f", "mpegts", folder + "/oversized.ts"});
}

// Power of `frequency` in the samples (Goertzel).
double tonePower(const QList<qint16>& samples, int rate, int frequency)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double previous = 0;
    double beforePrevious = 0;
    for (const qint16 sample : samples) {
        const double now = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = now;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

// What reaches the null sink, listened to through its monitor.
class SinkListener {
public:
    static constexpr int kRate = 8000;

    SinkListener()
    {
        parec_.start(QStringLiteral("parec"), {"--device=vistrelo_null.monitor", "--raw", "--format=s16le",
                                               "--channels=1", QStringLiteral("--rate=%1").arg(kRate),
                                               "--latency-msec=50"});
    }
    ~SinkListener()
    {
        parec_.kill();
        parec_.waitForFinished();
    }
    bool started() { return parec_.waitForStarted(); }

    // Of the two tones, the one in the latest quarter second; 0 when neither stands out.
    int dominantTone()
    {
        const qint64 bytes = kRate / 4 * 2;
        buffer_ += parec_.readAll();
        if (buffer_.size() < bytes)
            return 0;
        buffer_ = buffer_.right(bytes);
        QList<qint16> samples;
        for (qsizetype i = 0; i + 1 < buffer_.size(); i += 2)
            samples.append(qint16(quint16(quint8(buffer_[i])) | quint16(quint8(buffer_[i + 1]) << 8)));
        const double low = tonePower(samples, kRate, kLowTone);
        const double high = tonePower(samples, kRate, kHighTone);
        if (low > 10 * high && low > 1e6)
            return kLowTone;
        if (high > 10 * low && high > 1e6)
            return kHighTone;
        return 0;
    }

private:
    QProcess parec_;
    QByteArray buffer_;
};

class TracksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        routeAlsaToPulseIn(soundFolder.path());
        pulse = new PulseServer(soundFolder.path());
        server = new StreamServer(1);
        const QString root = server->root();
        clipsMade = makeTwoLanguageClip(root + "/two.ts") && makeSubtitledClip(root) && makeRedClip(root + "/red.ts")
                    && makeInterlacedClip(root + "/interlaced.ts");
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete pulse;
        pulse = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(pulse->error().isEmpty()) << pulse->error().toStdString();
        ASSERT_TRUE(server->running());
        ASSERT_TRUE(clipsMade);
        player = makePlayer();
    }

    std::unique_ptr<Player> makePlayer()
    {
        QFile file(folder.filePath("player.conf"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // PLAYER_TEST_PROFILE adds lines, e.g. 'terminal=yes\nmsg-level=all=v' for the core's log.
        file.write(qgetenv("PLAYER_TEST_PROFILE").replace("\\n", "\n") + "ao=pulse\n");
        file.close();
        auto made = std::make_unique<Player>();
        made->resize(400, 200);
        made->LoadMovie(0, file.fileName());
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }

    void play(const QString& name) { player->SetVariable(QStringLiteral("l"), server->fileAddress(name)); }

    bool playing(int frames = 5)
    {
        return waitUntil([&] { return player->isPlaying() && player->framesRendered() > quint64(frames); },
                         kPlayTimeout);
    }

    // The id of the selected track of `type`, as the core lists it; 0 for none.
    qint64 selected(pb::TrackType type) const
    {
        for (const pb::Track& track : player->tracks()) {
            if (track.type == type && track.selected)
                return track.id;
        }
        return 0;
    }

    static QMenu* submenu(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->text() == title)
                return action->menu();
        }
        return nullptr;
    }

    static QStringList captions(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isChecked() ? "* " : "") + action->text();
        return texts;
    }

    static void choose(QMenu* menu, const QString& caption)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == caption)
                action->trigger();
        }
    }

    static inline QTemporaryDir soundFolder;
    static inline PulseServer* pulse = nullptr;
    static inline StreamServer* server = nullptr;
    static inline bool clipsMade = false;
    ScopedSettings settings;
    QTemporaryDir folder;
    std::unique_ptr<Player> player;
};

TEST_F(TracksTest, TheSecondAudioTrackChosenIsWhatTheSinkPlays)
{
    SinkListener sink;
    ASSERT_TRUE(sink.started());
    play("two.ts");
    ASSERT_TRUE(playing());
    ASSERT_TRUE(waitUntil([&] { return selected(pb::TrackType::Audio) == 1; }, kPlayTimeout));
    EXPECT_TRUE(waitUntil([&] { return sink.dominantTone() == kLowTone; }, 30000));

    QMenu* menu = player->pictureMenu();
    QMenu* audio = submenu(menu, "Audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(captions(audio), QStringList({"* English", "Deutsch"}));
    EXPECT_EQ(captions(submenu(menu, "Subtitles")), QStringList({"* Off"}));
    EXPECT_FALSE(submenu(menu, "Subtitles")->isEnabled());
    choose(audio, "Deutsch");

    EXPECT_EQ(player->note(), "Audio: Deutsch (2/2)");
    WAIT_EXPECT_EQ_WITHIN(player->coreProperty("current-tracks/audio/lang"), "deu", 5000);
    EXPECT_EQ(player->coreProperty("aid"), "2");
    EXPECT_TRUE(waitUntil([&] { return sink.dominantTone() == kHighTone; }, 30000));

    // A on the picture goes round to the first again; S finds no subtitles.
    QTest::keyClick(player.get(), Qt::Key_A);
    EXPECT_EQ(player->note(), "Audio: English (1/2)");
    WAIT_EXPECT_EQ_WITHIN(player->coreProperty("aid"), "1", 5000);
    EXPECT_TRUE(waitUntil([&] { return sink.dominantTone() == kLowTone; }, 30000));
    QTest::keyClick(player.get(), Qt::Key_S);
    EXPECT_EQ(player->note(), "Subtitles: none");
}

TEST_F(TracksTest, SubtitlesShowInThePictureOnlyWhileOn)
{
    // Light pixels in the lower third, where subtitles go; the picture is plain blue.
    const auto lettersShown = [&] {
        const QImage picture = player->picture().convertToFormat(QImage::Format_RGB32);
        int light = 0;
        for (int y = picture.height() * 2 / 3; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                light += qRed(pixel) > 180 && qGreen(pixel) > 180;
            }
        }
        return light;
    };
    play("subtitled.mkv");
    ASSERT_TRUE(playing());
    ASSERT_TRUE(waitUntil([&] { return !player->tracks().empty(); }));
    QMenu* subtitles = submenu(player->pictureMenu(), "Subtitles");
    ASSERT_NE(subtitles, nullptr);
    EXPECT_EQ(captions(subtitles).size(), 2);
    choose(subtitles, "Off");
    EXPECT_EQ(player->note(), "Subtitles: Off");
    WAIT_EXPECT_EQ_WITHIN(player->coreProperty("sid"), "no", 5000);
    EXPECT_TRUE(waitUntil([&] { return lettersShown() == 0; }));

    QTest::keyClick(player.get(), Qt::Key_S);
    EXPECT_EQ(player->note(), "Subtitles: Fran\u00e7ais (1/1)");
    WAIT_EXPECT_EQ_WITHIN(player->coreProperty("sid"), "1", 5000);
    EXPECT_TRUE(waitUntil([&] { return lettersShown() > 50; })) << lettersShown();

    QTest::keyClick(player.get(), Qt::Key_S);
    EXPECT_EQ(player->note(), "Subtitles: Off");
    EXPECT_TRUE(waitUntil([&] { return lettersShown() == 0; })) << lettersShown();
}

TEST_F(TracksTest, AutoDeinterlacesOnlyWhatTheStreamMarksInterlaced)
{
    EXPECT_EQ(player->deinterlace(), pb::Deinterlace::Auto);
    play("interlaced.ts");
    ASSERT_TRUE(playing());
    WAIT_EXPECT_EQ_WITHIN(player->coreProperty("deinterlace"), "yes", 5000);
    // One picture per field: twice the frame rate the stream sends.
    EXPECT_TRUE(waitUntil([&] { return player->coreProperty("estimated-vf-fps").toDouble() > 40; }))
        << player->coreProperty("estimated-vf-fps").toStdString();
    EXPECT_EQ(player->streamInformation().interlaced, std::optional<bool>(true));

    player->setDeinterlace(pb::Deinterlace::Off);
    EXPECT_EQ(player->coreProperty("deinterlace"), "no");
    player->setDeinterlace(pb::Deinterlace::Auto);
    EXPECT_EQ(player->coreProperty("deinterlace"), "yes");

    play("red.ts");
    ASSERT_TRUE(playing(25));
    EXPECT_EQ(player->coreProperty("deinterlace"), "no");
    EXPECT_EQ(player->streamInformation().interlaced, std::optional<bool>(false));
    player->setDeinterlace(pb::Deinterlace::On);
    EXPECT_EQ(player->coreProperty("deinterlace"), "yes");
}

// A 4:3 picture in a 400 x 200 area.
TEST_F(TracksTest, AspectChoicesShapeThePicture)
{
    const auto shownArea = [&] {
        const QImage picture = player->picture().convertToFormat(QImage::Format_RGB32);
        QRect area;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qRed(picture.pixel(x, y)) > 128)
                    area |= QRect(x, y, 1, 1);
            }
        }
        return area;
    };
    const auto near = [](const QRect& area, QSize expected) {
        return std::abs(area.width() - expected.width()) <= 3 && std::abs(area.height() - expected.height()) <= 3
               && std::abs(area.center().x() - 200) <= 3 && std::abs(area.center().y() - 100) <= 3;
    };
    struct Case {
        const char* caption;
        pb::Aspect aspect;
        QSize size;
    } const cases[] = {
        {"16:9", pb::Aspect::Wide, {356, 200}},   {"4:3", pb::Aspect::Standard, {267, 200}},
        {"2.35:1", pb::Aspect::Cinema, {400, 170}}, {"Fill the picture", pb::Aspect::Fill, {400, 200}},
        {"Auto", pb::Aspect::Auto, {267, 200}},
    };
    play("red.ts");
    ASSERT_TRUE(playing());
    ASSERT_EQ(player->picture().size(), QSize(400, 200));
    for (const Case& c : cases) {
        choose(submenu(player->pictureMenu(), "Aspect ratio"), c.caption);
        EXPECT_EQ(player->aspect(), c.aspect) << c.caption;
        const quint64 frames = player->framesRendered();
        EXPECT_TRUE(waitUntil([&] { return player->framesRendered() > frames + 2 && near(shownArea(), c.size); }))
            << c.caption << ": " << ::testing::PrintToString(shownArea());
        EXPECT_TRUE(captions(submenu(player->pictureMenu(), "Aspect ratio")).contains(QStringLiteral("* ") + c.caption));
    }
}

TEST_F(TracksTest, APictureTakenIsTheFrameAtTheClipsOwnSize)
{
    QTemporaryDir pictures;
    qputenv("XDG_PICTURES_DIR", QFile::encodeName(pictures.path()));
    player->setChannelNameSource([] { return QStringLiteral("Das Erste/HD"); });
    EXPECT_TRUE(player->takePicture().isEmpty());  // nothing plays

    play("red.ts");
    ASSERT_TRUE(playing());
    // Neither the window's shape nor a note on the picture is in it.
    player->setAspect(pb::Aspect::Fill);
    QTest::keyClick(player.get(), Qt::Key_S, Qt::ShiftModifier);
    const QStringList taken = QDir(pictures.filePath("Vistrelo")).entryList(QDir::Files);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_TRUE(taken[0].startsWith("Das Erste_HD 20")) << taken[0].toStdString();
    EXPECT_TRUE(taken[0].endsWith(".png"));
    const QImage picture(pictures.filePath("Vistrelo/" + taken[0]));
    ASSERT_EQ(picture.size(), QSize(320, 240));
    for (const QPoint at : {QPoint(0, 0), QPoint(160, 120), QPoint(319, 239), QPoint(10, 230)}) {
        const QRgb pixel = picture.pixel(at);
        EXPECT_TRUE(qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60) << at.x() << "," << at.y();
    }
    // A second one in the same second gets a name of its own.
    const QString second = player->takePicture();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(QDir(pictures.filePath("Vistrelo")).entryList(QDir::Files).size(), 2);
    qunsetenv("XDG_PICTURES_DIR");
}

TEST_F(TracksTest, LanguagesChosenForAChannelSurviveARestart)
{
    play("two.ts");
    ASSERT_TRUE(playing());
    ASSERT_TRUE(waitUntil([&] { return selected(pb::TrackType::Audio) == 1; }));
    player->selectTrack(pb::TrackType::Audio, 2);
    play("subtitled.mkv");
    ASSERT_TRUE(playing());
    ASSERT_TRUE(waitUntil([&] { return !player->tracks().empty(); }));
    player->selectTrack(pb::TrackType::Subtitle, 0);

    // A program started afresh: a new player, a new core.
    player.reset();
    player = makePlayer();
    play("two.ts");
    ASSERT_TRUE(playing());
    EXPECT_TRUE(waitUntil([&] { return selected(pb::TrackType::Audio) == 2; }));
    EXPECT_EQ(player->coreProperty("current-tracks/audio/lang"), "deu");
    play("subtitled.mkv");
    ASSERT_TRUE(playing());
    ASSERT_TRUE(waitUntil([&] { return !player->tracks().empty(); }));
    EXPECT_EQ(player->coreProperty("sid"), "no");
    EXPECT_EQ(selected(pb::TrackType::Subtitle), 0);

    // Another channel with the same tracks is not one the choice was made for.
    play("two.ts?channel=2");
    ASSERT_TRUE(playing());
    EXPECT_TRUE(waitUntil([&] { return selected(pb::TrackType::Audio) == 1; }));
}

TEST_F(TracksTest, StreamInformationIsReadEverySecondWithoutCredentials)
{
    const QString address = server->fileAddress("two.ts").replace("http://", "http://viewer:s3cret@");
    player->SetVariable("l", address);
    player->showStreamInformation();
    auto* dialog = player->findChild<StreamInfoDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(playing());
    WAIT_EXPECT_EQ_WITHIN(dialog->value("Resolution"), "320 \u00d7 240", 5000);
    EXPECT_EQ(dialog->value("Address"), server->fileAddress("two.ts"));
    EXPECT_EQ(dialog->value("Container"), "mpegts");
    EXPECT_TRUE(dialog->value("Video codec").startsWith("h264")) << dialog->value("Video codec").toStdString();
    EXPECT_EQ(dialog->value("Frame rate"), "25.00 fps");
    EXPECT_EQ(dialog->value("Scan"), "Progressive");
    EXPECT_TRUE(dialog->value("Audio codec").startsWith("mp2")) << dialog->value("Audio codec").toStdString();
    EXPECT_EQ(dialog->value("Channels"), "1");
    EXPECT_EQ(dialog->value("Sample rate"), "48000 Hz");
    WAIT_EXPECT_TRUE_WITHIN(dialog->value("Bit rate").endsWith("kbit/s"), 5000);
    EXPECT_EQ(dialog->value("Frames dropped"), "0");
    EXPECT_TRUE(dialog->value("Cache").endsWith(" s"));
    for (QLabel* label : dialog->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("s3cret") || label->text().contains("viewer"));
}

TEST_F(TracksTest, APictureTooLargePlaysItsSoundUnderANote)
{
    ASSERT_TRUE(makeOversizedClipWithSound(server->root()));
    play("oversized.ts");
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && player->noticeShown(); }, 60000));
    auto* label = player->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "The picture of this channel is too large to show.");
    EXPECT_TRUE(player->pictureTooLarge());
    EXPECT_EQ(player->framesRendered(), 0u);
    ASSERT_TRUE(waitUntil([&] { return player->playbackTime() > 1.0; }));
    EXPECT_TRUE(player->isPlaying());

    // The next channel's picture shows again, without the note.
    play("red.ts");
    ASSERT_TRUE(playing());
    EXPECT_FALSE(player->noticeShown());
    EXPECT_FALSE(player->pictureTooLarge());
}

}  // namespace
}  // namespace vistrelo::test
