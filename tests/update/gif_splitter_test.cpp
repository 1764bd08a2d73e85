/*
 * Checks the GIF splitter and the animation interval parser against files built by GifBuilder and
 * against hand-written byte strings. splitAnimatedGif cuts a GIF at each three-byte frame marker
 * into a header and one body per frame. frameDelayMs, frameOffset and frameRect then read fields
 * at fixed places inside one body. The tests pin the cut points, the little-endian unsigned field
 * reads, how a short body gives no field instead of a wrong one, and which interval texts are
 * accepted, clamped or refused.
 */
#include "gif_fixture.h"
#include "update/gif_splitter.h"

#include <gtest/gtest.h>

namespace upd = vistrelo::update;
using vistrelo::test::GifBuilder;

namespace {

// An 8×4 looping animation of three frames with delays of 10, 25 and 7 hundredths; the second
// frame sits at (2, 1) with size 3×2, which the field test reads back.
QByteArray threeFrames()
{
    return GifBuilder(8, 4).loop().frame(10, 0, 0, 8, 4, 1).frame(25, 2, 1, 3, 2, 2).frame(7, 5, 2, 2, 2, 3).bytes();
}

TEST(GifSplitter, CutsAtEveryMarkerAndLeavesOutTheEndOfTheLastImage)
{
    const QByteArray gif = threeFrames();
    // The cut falls after the marker's first two bytes, so the header keeps the 0x00 0x21 pair and
    // each body opens with 0xF9.
    const QByteArrayView marker(upd::kFrameMarker, 3);
    const qsizetype m0 = gif.indexOf(marker);
    const qsizetype m1 = gif.indexOf(marker, m0 + 1);
    const qsizetype m2 = gif.indexOf(marker, m1 + 1);
    // Exactly three markers are expected, one per graphic control extension, since the builder's
    // pixel data never forms another.
    ASSERT_GT(m2, 0);
    ASSERT_EQ(gif.indexOf(marker, m2 + 1), -1);

    const std::optional<upd::GifPieces> pieces = upd::splitAnimatedGif(gif);
    ASSERT_TRUE(pieces.has_value());
    EXPECT_EQ(pieces->header, gif.left(m0 + 2));
    EXPECT_TRUE(pieces->header.endsWith(QByteArray("\x00\x21", 2)));
    ASSERT_EQ(pieces->bodies.size(), 3);
    // Each body but the last runs up to and including the next marker's 0x00 0x21, so it ends in
    // 0x21.
    EXPECT_EQ(pieces->bodies[0], gif.mid(m0 + 2, m1 + 2 - (m0 + 2)));
    EXPECT_EQ(pieces->bodies[1], gif.mid(m1 + 2, m2 + 2 - (m1 + 2)));
    // The last body stops two bytes short of the file, leaving out the image's block terminator
    // 0x00 and the trailer 0x3B, as the last check confirms.
    EXPECT_EQ(pieces->bodies[2], gif.mid(m2 + 2, gif.size() - 2 - (m2 + 2)));
    for (const QByteArray& body : pieces->bodies)
        EXPECT_EQ(quint8(body[0]), 0xF9);
    EXPECT_TRUE(pieces->bodies[0].endsWith('\x21'));
    EXPECT_TRUE(gif.endsWith(pieces->bodies[2] + QByteArray("\x00\x3B", 2)));
}

TEST(GifSplitter, ReadsDelayOffsetAndRectangleAtTheirPlaces)
{
    const std::optional<upd::GifPieces> pieces = upd::splitAnimatedGif(threeFrames());
    ASSERT_TRUE(pieces.has_value());
    const QByteArray& body = pieces->bodies[1];
    // Body layout: 0xF9 at 0, the delay in hundredths at 3–4, then the image descriptor from 7
    // with x, y, w and h as 16-bit words from 8; 25 hundredths read as 250 ms.
    EXPECT_EQ(upd::frameDelayMs(body), 250);
    EXPECT_EQ(upd::frameOffset(body), QPoint(2, 1));
    EXPECT_EQ(upd::frameRect(body), QRect(2, 1, 3, 2));
}

TEST(GifSplitter, WideFieldsAreLittleEndianAndUnsigned)
{
    // The delay bytes 0xFF 0xFF give 65535 × 10 = 655350 ms and the x bytes 0x34 0x12 give 0x1234,
    // so the low byte comes first and 0xFF is never read as negative.
    QByteArray body("\xF9\x04\x04\xFF\xFF\x00\x00\x2C\x34\x12\xFF\x00\x01\x00\x02\x00", 16);
    EXPECT_EQ(upd::frameDelayMs(body), 655350);
    EXPECT_EQ(upd::frameOffset(body), QPoint(0x1234, 255));
}

struct ShortCase {
    const char* name;
    int size;
    bool delay;
    bool offset;
    bool rect;
};

TEST(GifSplitter, ShortBodiesGiveNoFieldsInsteadOfReadingPastTheEnd)
{
    const QByteArray full("\xF9\x04\x04\x0A\x00\x00\x00\x2C\x01\x00\x02\x00\x03\x00\x04\x00", 16);
    // The sizes straddle each field's last byte: the delay needs 5 bytes, the offset 12 and the
    // rectangle 16, and one byte less gives nothing.
    const ShortCase cases[] = {
        {"empty", 0, false, false, false},      {"marker_only", 1, false, false, false},
        {"half_delay", 4, false, false, false}, {"delay", 5, true, false, false},
        {"half_offset", 11, true, false, false}, {"offset", 12, true, true, false},
        {"half_rect", 15, true, true, false},   {"whole", 16, true, true, true},
    };
    for (const ShortCase& c : cases) {
        const QByteArray body = full.left(c.size);
        EXPECT_EQ(upd::frameDelayMs(body).has_value(), c.delay) << c.name;
        EXPECT_EQ(upd::frameOffset(body).has_value(), c.offset) << c.name;
        EXPECT_EQ(upd::frameRect(body).has_value(), c.rect) << c.name;
    }
}

TEST(GifSplitter, NoMarkerGivesNothingAndAMarkerAtTheVeryEndGivesNoBody)
{
    EXPECT_FALSE(upd::splitAnimatedGif(QByteArray()).has_value());
    // A single image has no graphic control extension, so there is no marker and no result at all.
    EXPECT_FALSE(upd::splitAnimatedGif(GifBuilder(2, 2).image(0, 0, 2, 2, 1).bytes()).has_value());

    // With the marker as the last three bytes, the last body would run from after the marker to
    // two bytes before the end, a negative length, so only the header is given.
    const QByteArray tail("GIF89a\x00\x21\xF9", 9);
    const std::optional<upd::GifPieces> pieces = upd::splitAnimatedGif(tail);
    ASSERT_TRUE(pieces.has_value());
    EXPECT_EQ(pieces->header, QByteArray("GIF89a\x00\x21", 8));
    EXPECT_TRUE(pieces->bodies.isEmpty());
}

TEST(GifSplitter, AdjacentMarkersGiveThreeByteBodies)
{
    // Markers at 1 and 4: the first body spans bytes 3 to 5, and the last keeps just 0xF9 and "x"
    // once the final two bytes are dropped.
    const QByteArray bytes("H\x00\x21\xF9\x00\x21\xF9xyz", 10);
    const std::optional<upd::GifPieces> pieces = upd::splitAnimatedGif(bytes);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->bodies.size(), 2);
    EXPECT_EQ(pieces->bodies[0], QByteArray("\xF9\x00\x21", 3));
    EXPECT_EQ(pieces->bodies[1], QByteArray("\xF9x", 2));
}

struct IntervalCase {
    const char* tag;
    std::optional<int> interval;
    std::optional<int> first;
};

TEST(AnimationInterval, ClampsToTheTimerRangeAndTheFirstOneIsSixteenBit)
{
    // Values above 65535 are clamped to 65535, the first interval exists only up to 32767, and
    // empty, non-numeric or negative text gives neither.
    const IntervalCase cases[] = {
        {"0", 0, 0},
        {"100", 100, 100},
        {"32767", 32767, 32767},
        {"32768", 32768, std::nullopt},
        {"65535", 65535, std::nullopt},
        {"65536", 65535, std::nullopt},
        {"655350", 65535, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"x", std::nullopt, std::nullopt},
        {"-5", std::nullopt, std::nullopt},
    };
    for (const IntervalCase& c : cases) {
        EXPECT_EQ(upd::animationInterval(QString::fromLatin1(c.tag)), c.interval) << c.tag;
        EXPECT_EQ(upd::firstAnimationInterval(QString::fromLatin1(c.tag)), c.first) << c.tag;
    }
}

}  // namespace
