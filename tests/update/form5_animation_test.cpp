/*
 * Tests how Form5 turns an animated GIF into ImageBox elements and plays them. Each test writes a
 * GIF built with GifBuilder into a fresh working folder and calls LoadAniGif, or Form_Load for the
 * shipped file. It then checks the elements of form.AnimatedGIF: their Tag (the delay in ms),
 * place, size, colour and visibility, together with curFrame, lastFrame and AnimationTimer. Ticks
 * come from calling AnimationTimer_Timer directly, or from the real timer in one test. Failures
 * are checked through the message boxes that MessageRecorder catches instead of showing.
 */
#include "gif_fixture.h"
#include "support/message_recorder.h"
#include "support/wait.h"
#include "update/catalogue_host.h"
#include "update/form5.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

// A host whose two loads do nothing, so the form can be built without any channel data.
class NoCatalogue final : public CatalogueHost {
public:
    void loadChannelsFromFile() override {}
    void loadChannels(bool) override {}
};

// Element 0's designed place, in twips.
constexpr float kLeft0 = 225;
constexpr float kTop0 = 390;

QByteArray threeFrames()
{
    // Canvas 8×4; frame() takes a delay in hundredths of a second, then left, top, width, height
    // and a colour index, so delays 10, 25 and 7 show up as Tags 100, 250 and 70.
    return GifBuilder(8, 4).loop().frame(10, 0, 0, 8, 4, 1).frame(25, 2, 1, 3, 2, 2).frame(7, 5, 2, 2, 2, 3).bytes();
}

bool isOneColour(const QImage& image, const QColor& colour)
{
    // Compares rgb(), which leaves alpha out of the comparison.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() != colour.rgb())
                return false;
    // A null image has no pixels that could fail, so it is rejected here instead.
    return !image.isNull();
}

// An update window in a fresh working folder, with message boxes recorded.
class Animation : public ::testing::Test {
protected:
    // Members are built in this order, folder first and form last, and destroyed in reverse.
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    NoCatalogue host;
    Form5 form{host};

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(folder.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void load(const QByteArray& gif)
    {
        // Overwrites anim.gif each time, so a second load reads the new bytes.
        writeFile(QStringLiteral("anim.gif"), gif);
        form.LoadAniGif(QStringLiteral("anim.gif"), form.AnimatedGIF);
    }

    ImageBox* element(int k) const { return form.AnimatedGIF[k]; }

    // Indices of the elements the animation shows, element 0 included.
    QList<int> shown() const
    {
        QList<int> out;
        for (int k = 0; k < form.AnimatedGIF.Count(); ++k)
            if (!element(k)->isHidden())
                out.append(k);
        return out;
    }

    QStringList tags() const
    {
        QStringList out;
        for (int k = 0; k < form.AnimatedGIF.Count(); ++k)
            out.append(element(k)->Tag);
        return out;
    }

    // Every test expects no tmp.gif in the folder once a load has returned, whether the load
    // worked or failed.
    bool scratchLeft() const { return QFile::exists(folder.file(QStringLiteral("tmp.gif"))); }

    void expectFileError() const
    {
        // Exactly one box: a second message, or none at all, fails here.
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "File not found.");
        EXPECT_EQ(messages.shown[0].title, "File Error");
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    }
};

// ---- Splitting into elements -------------------------------------------------------------

TEST_F(Animation, EachFrameBecomesAnElementWithItsDelayPlaceAndPicture)
{
    load(threeFrames());
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_EQ(form.AnimatedGIF.Count(), 3);
    EXPECT_EQ(tags(), QStringList({"100", "250", "70"}));
    EXPECT_EQ(form.curFrame, 0);
    EXPECT_EQ(form.lastFrame, 2);
    EXPECT_TRUE(form.AnimationTimer->isActive());
    // The timer starts with the first frame's delay.
    EXPECT_EQ(form.AnimationTimer->interval(), 100);

    EXPECT_EQ(element(0)->Left(), kLeft0);
    EXPECT_EQ(element(0)->Top(), kTop0);
    // Places scale at 15 twips per pixel: frame 1, at pixel (2, 1), sits 30 twips right of element
    // 0 and 15 twips below it.
    EXPECT_EQ(element(1)->Left(), kLeft0 + 30);
    EXPECT_EQ(element(1)->Top(), kTop0 + 15);
    EXPECT_EQ(element(2)->Left(), kLeft0 + 75);
    EXPECT_EQ(element(2)->Top(), kTop0 + 30);
    // In pixels, frame 2 sits at its canvas offset (5, 2) from element 0.
    EXPECT_EQ(element(2)->pos() - element(0)->pos(), QPoint(5, 2));

    // Each box holds its frame's own rectangle, not the whole canvas.
    EXPECT_EQ(element(0)->size(), QSize(8, 4));
    EXPECT_EQ(element(1)->size(), QSize(3, 2));
    EXPECT_EQ(element(2)->size(), QSize(2, 2));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(isOneColour(element(k)->Picture(), GifBuilder::colour(k + 1))) << k;

    EXPECT_EQ(shown(), QList<int>({0}));
    // A later element lies in front of an earlier one.
    const QObjectList stack = form.children();
    // The order of the children is the stacking order, with later children in front.
    EXPECT_LT(stack.indexOf(element(0)), stack.indexOf(element(1)));
    EXPECT_LT(stack.indexOf(element(1)), stack.indexOf(element(2)));
    EXPECT_FALSE(scratchLeft());
}

TEST_F(Animation, OneMarkerGivesOneElementThatStaysInItsDesignedPlace)
{
    load(GifBuilder(8, 4).loop().frame(40, 3, 1, 4, 2, 5).bytes());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(form.AnimatedGIF.Count(), 1);
    EXPECT_EQ(form.lastFrame, 0);
    EXPECT_EQ(tags(), QStringList({"400"}));
    // Element 0 keeps its designed place even though its frame lies at (3, 1) on the canvas.
    EXPECT_EQ(element(0)->Left(), kLeft0);
    EXPECT_EQ(element(0)->Top(), kTop0);
    EXPECT_EQ(element(0)->size(), QSize(4, 2));
    EXPECT_TRUE(isOneColour(element(0)->Picture(), GifBuilder::colour(5)));
    EXPECT_EQ(form.AnimationTimer->interval(), 400);
}

TEST_F(Animation, FirstExtensionNotAfterZeroPutsTheFirstImageIntoEveryFrameFile)
{
    // No loop extension and a colour table that ends in a non-zero byte: the first marker
    // is the one after the first image, which so becomes part of the header.
    load(GifBuilder(4, 2).frame(10, 0, 0, 4, 2, 1).frame(20, 0, 0, 4, 2, 2).frame(30, 0, 0, 4, 2, 3).bytes());
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_EQ(form.AnimatedGIF.Count(), 2);
    // Three images give only two elements, whose Tags are the second and third delays.
    EXPECT_EQ(tags(), QStringList({"200", "300"}));
    // Both frame files begin with the first image, so each picture shows colour 1.
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(isOneColour(element(k)->Picture(), GifBuilder::colour(1))) << k;
}

TEST_F(Animation, ZeroDelayReachesTheTimerWhichThenDoesNotTick)
{
    load(GifBuilder(4, 2, true).frame(0, 0, 0, 4, 2, 1).frame(5, 0, 0, 4, 2, 2).bytes());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(tags(), QStringList({"0", "50"}));
    EXPECT_EQ(form.AnimationTimer->interval(), 0);
    // The interval is set to 0, but the timer is left off.
    EXPECT_FALSE(form.AnimationTimer->isActive());
}

TEST_F(Animation, FirstDelayBeyondSixteenBitsKeepsTheDesignedInterval)
{
    load(GifBuilder(4, 2).loop().frame(4000, 0, 0, 4, 2, 1).frame(5, 0, 0, 4, 2, 2).bytes());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(tags(), QStringList({"40000", "50"}));
    // The Tag keeps the full 40000 ms while the timer stays at 1000.
    EXPECT_EQ(form.AnimationTimer->interval(), 1000);
    EXPECT_TRUE(form.AnimationTimer->isActive());
}

TEST_F(Animation, SecondCallReplacesTheElementsOfTheFirst)
{
    load(threeFrames());
    const QPointer<ImageBox> old1 = element(1);
    const QPointer<ImageBox> old2 = element(2);
    // Moved off 0 so that the second load's reset to frame 0 can be seen.
    form.curFrame = 2;

    load(GifBuilder(8, 4).loop().frame(15, 0, 0, 8, 4, 4).frame(15, 1, 1, 2, 2, 6).bytes());
    EXPECT_EQ(form.AnimatedGIF.Count(), 2);
    // Elements 1 and 2 of the first load are deleted, not just hidden; element 1 is now a new box.
    EXPECT_TRUE(old1.isNull());
    EXPECT_TRUE(old2.isNull());
    EXPECT_NE(element(1), nullptr);
    EXPECT_EQ(form.lastFrame, 1);
    EXPECT_EQ(form.curFrame, 0);
    EXPECT_TRUE(isOneColour(element(0)->Picture(), GifBuilder::colour(4)));
    EXPECT_TRUE(isOneColour(element(1)->Picture(), GifBuilder::colour(6)));
    EXPECT_EQ(shown(), QList<int>({0}));
}

TEST_F(Animation, StillPictureShowsAsOneFrameThatDoesNotAnimate)
{
    // image() adds a picture with no delay before it, which makes a still GIF.
    load(GifBuilder(4, 2).image(0, 0, 4, 2, 2).bytes());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(form.AnimatedGIF.Count(), 1);
    EXPECT_TRUE(isOneColour(element(0)->Picture(), GifBuilder::colour(2)));
    EXPECT_FALSE(form.AnimationTimer->isActive());
}

// ---- Failures ----------------------------------------------------------------------------

TEST_F(Animation, MissingFileOrEmptyNameTouchesNothing)
{
    load(threeFrames());
    form.curFrame = 1;
    // An empty name, a missing file and a folder (".") are each refused.
    for (const QString& name : {QStringLiteral(""), QStringLiteral("missing.gif"), QStringLiteral(".")}) {
        messages.shown.clear();
        form.LoadAniGif(name, form.AnimatedGIF);
        expectFileError();
        // The earlier animation keeps its three elements, its frame and its running timer.
        EXPECT_EQ(form.AnimatedGIF.Count(), 3) << name.toStdString();
        EXPECT_TRUE(form.AnimationTimer->isActive());
        EXPECT_EQ(form.curFrame, 1);
        EXPECT_EQ(form.lastFrame, 2);
    }
}

struct BrokenCase {
    const char* name;
    QByteArray bytes;
};

TEST_F(Animation, BrokenFilesShowTheMessageAndLeaveTheTimerOff)
{
    const QByteArray good = threeFrames();
    // One byte before the second occurrence of the three-byte marker, found by searching past the
    // first 0xF9 byte; adding 12 to it cuts inside frame 2.
    const qsizetype secondMarker = good.indexOf(QByteArrayView("\x00\x21\xF9", 3), good.indexOf('\xF9') + 1) - 1;
    const BrokenCase cases[] = {
        {"empty_file", QByteArray()},
        {"not_a_gif", "plain text, no picture"},
        {"marker_and_nothing_else", QByteArray("\x00\x21\xF9", 3)},
        {"cut_inside_the_header", good.left(20)},
        {"cut_just_after_the_first_marker", good.left(good.indexOf('\xF9') + 4)},
        {"cut_inside_the_second_frame", good.left(secondMarker + 12)},
        {"garbage_after_a_marker", QByteArray("GIF89a\x00\x21\xF9", 9) + QByteArray(40, '\x7f')},
        // Tiny frames on a declared canvas of 65,535 x 255 pixels, 64 MiB for each frame.
        {"canvas_too_large_to_decode",
         GifBuilder(0xFFFF, 0xFF).loop().frame(10, 0, 0, 4, 2, 1).frame(10, 4, 0, 4, 2, 2).frame(10, 8, 0, 4, 2, 3).bytes()},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a good animation on frame 1, so the test sees what a broken load
        // leaves behind.
        load(threeFrames());
        form.curFrame = 1;
        messages.shown.clear();
        load(c.bytes);
        expectFileError();
        // A broken file stops the timer but leaves curFrame and lastFrame as they were.
        EXPECT_FALSE(form.AnimationTimer->isActive());
        EXPECT_EQ(form.curFrame, 1);
        EXPECT_EQ(form.lastFrame, 2);
        EXPECT_FALSE(scratchLeft());
    }
}

TEST_F(Animation, NoCutOrDamagedByteCrashesTheSplitter)
{
    const QByteArray good = threeFrames();
    // Each input gives either a clean load, with lastFrame matching the element count, or a single
    // message with the timer off.
    const auto check = [&](const QByteArray& bytes, const std::string& what) {
        messages.shown.clear();
        load(bytes);
        ASSERT_LE(messages.shown.size(), 1) << what;
        if (messages.shown.isEmpty()) {
            EXPECT_EQ(form.lastFrame, form.AnimatedGIF.Count() - 1) << what;
        } else {
            EXPECT_FALSE(form.AnimationTimer->isActive()) << what;
        }
        EXPECT_FALSE(scratchLeft()) << what;
    };
    // Every prefix, from the empty file up to one byte short of the whole file.
    for (qsizetype n = 0; n < good.size(); ++n)
        check(good.left(n), "cut at " + std::to_string(n));
    // Each byte in turn is set to each of four values, so a GIF of n bytes gives 4n damaged loads
    // on top of the n cut ones.
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (const char value : {'\x00', '\x21', '\xF9', '\xFF'}) {
            QByteArray damaged = good;
            damaged[i] = value;
            check(damaged, "byte " + std::to_string(i) + " set to " + std::to_string(quint8(value)));
        }
    }
}

// ---- The animation, tick by tick ----------------------------------------------------------

struct Step {
    // What one tick must leave: the current frame, the indices shown, and the timer's interval.
    int curFrame;
    QList<int> shown;
    int interval;
};

TEST_F(Animation, TicksShowEachFrameForItsOwnDelayThenStartOver)
{
    load(threeFrames());
    // Each tick moves one frame on, shows every element up to it, and sets the interval to the new
    // frame's delay; after frame 2 it wraps to 0 with only element 0 shown.
    const Step steps[] = {
        {1, {0, 1}, 250}, {2, {0, 1, 2}, 70}, {0, {0}, 100},
        {1, {0, 1}, 250}, {2, {0, 1, 2}, 70}, {0, {0}, 100},
    };
    for (const Step& s : steps) {
        form.AnimationTimer_Timer();
        EXPECT_EQ(form.curFrame, s.curFrame);
        EXPECT_EQ(shown(), s.shown);
        EXPECT_EQ(form.AnimationTimer->interval(), s.interval);
        EXPECT_TRUE(form.AnimationTimer->isActive());
    }
}

TEST_F(Animation, SingleFrameStaysStillOnEveryTick)
{
    load(GifBuilder(4, 2).loop().frame(30, 0, 0, 4, 2, 1).bytes());
    for (int i = 0; i < 3; ++i) {
        // With one frame, every tick stays on frame 0 and keeps its 300 ms.
        form.AnimationTimer_Timer();
        EXPECT_EQ(form.curFrame, 0);
        EXPECT_EQ(shown(), QList<int>({0}));
        EXPECT_EQ(form.AnimationTimer->interval(), 300);
    }
}

TEST_F(Animation, ZeroDelayFrameStopsTheAnimationOnIt)
{
    load(GifBuilder(4, 2).loop().frame(10, 0, 0, 4, 2, 1).frame(0, 0, 0, 4, 2, 2).frame(20, 0, 0, 4, 2, 3).bytes());
    // The tick moves to frame 1, whose delay is 0, so the timer stops there.
    form.AnimationTimer_Timer();
    EXPECT_EQ(form.curFrame, 1);
    EXPECT_EQ(form.AnimationTimer->interval(), 0);
    EXPECT_FALSE(form.AnimationTimer->isActive());
}

TEST_F(Animation, RestsWhileHiddenAndGoesOnWhereItWasWhenShown)
{
    load(threeFrames());
    form.show();
    form.AnimationTimer_Timer();
    ASSERT_TRUE(form.AnimationTimer->isActive());
    // Hiding stops the timer; showing starts it again on the same frame and interval.
    form.hide();
    EXPECT_FALSE(form.AnimationTimer->isActive());
    form.show();
    EXPECT_TRUE(form.AnimationTimer->isActive());
    EXPECT_EQ(form.curFrame, 1);
    EXPECT_EQ(form.AnimationTimer->interval(), 250);

    // An animation stopped on a zero delay stays stopped.
    load(GifBuilder(4, 2).loop().frame(10, 0, 0, 4, 2, 1).frame(0, 0, 0, 4, 2, 2).bytes());
    // This tick lands on the zero-delay frame.
    form.AnimationTimer_Timer();
    form.hide();
    form.show();
    EXPECT_FALSE(form.AnimationTimer->isActive());
}

TEST_F(Animation, DelaysBeyondTheTimerRangeAreClamped)
{
    load(GifBuilder(4, 2).loop().frame(10, 0, 0, 4, 2, 1).frame(65535, 0, 0, 4, 2, 2).bytes());
    // A delay of 65535 hundredths of a second gives a Tag of 655350 ms.
    EXPECT_EQ(tags(), QStringList({"100", "655350"}));
    form.AnimationTimer_Timer();
    // The interval stops at 65535 ms.
    EXPECT_EQ(form.AnimationTimer->interval(), 65535);
    EXPECT_TRUE(form.AnimationTimer->isActive());
}

TEST_F(Animation, TheTimerDrivesTheFramesInOrder)
{
    // Delays of 30, 20 and 40 ms fit six ticks well inside the 5 s wait.
    load(GifBuilder(4, 2).loop().frame(3, 0, 0, 4, 2, 1).frame(2, 0, 0, 4, 2, 2).frame(4, 0, 0, 4, 2, 3).bytes());
    QList<QPair<int, int>> seen;  // frame shown, then its interval
    // The first expected pair, (1, 20), shows that this lambda sees the state after the form's own
    // tick has run.
    QObject::connect(form.AnimationTimer, &QTimer::timeout, &form,
                     [&] { seen.append({form.curFrame, form.AnimationTimer->interval()}); });
    WAIT_ASSERT_TRUE_WITHIN(seen.size() >= 6, 5000);
    const QList<QPair<int, int>> expected = {{1, 20}, {2, 40}, {0, 30}, {1, 20}, {2, 40}, {0, 30}};
    // Only the first six are compared, since more ticks may have arrived before the wait ended.
    EXPECT_EQ(seen.mid(0, 6), expected);
}

// ---- The shipped animation ------------------------------------------------------------------

QByteArray shippedGif()
{
    QFile f(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"));
    // Empty when the asset cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(Animation, ShippedProgressBarSplitsIntoTheFramesQtReads)
{
    const QByteArray gif = shippedGif();
    ASSERT_FALSE(gif.isEmpty());
    writeFile(QStringLiteral("progress_bar.gif"), gif);
    // Form_Load reads progress_bar.gif from the working folder.
    form.Form_Load();
    EXPECT_TRUE(messages.shown.isEmpty());

    QImageReader reader(folder.file(QStringLiteral("progress_bar.gif")));
    ASSERT_TRUE(reader.supportsAnimation());
    ASSERT_GT(reader.imageCount(), 1);
    ASSERT_EQ(form.AnimatedGIF.Count(), reader.imageCount());

    // Stacking elements 0..k at their places must give what Qt shows as frame k.
    const QPoint origin = element(0)->pos();
    QImage stacked(reader.size(), QImage::Format_ARGB32);
    for (int k = 0; k < reader.imageCount(); ++k) {
        const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(frame.isNull()) << k;
        // The Tag and Qt's delay for the same frame must agree.
        EXPECT_EQ(element(k)->Tag, QString::number(reader.nextImageDelay())) << k;
        QPainter painter(&stacked);
        painter.drawImage(element(k)->pos() - origin, element(k)->Picture());
        // The painter is ended before the comparison, so the drawing is complete.
        painter.end();
        // stacked keeps each earlier frame under the next one, as the form's shown elements do.
        EXPECT_EQ(stacked, frame) << "frame " << k;
    }
    EXPECT_TRUE(form.AnimationTimer->isActive());
}

TEST_F(Animation, LoadWithoutTheAnimationSaysSoAndStillUpdates)
{
    form.Form_Load();
    expectFileError();
    // Without the animation file, the animation timer stays off while Timer1 still runs.
    EXPECT_FALSE(form.AnimationTimer->isActive());
    EXPECT_TRUE(form.Timer1->isActive());
}

}  // namespace
}  // namespace vistrelo::test
