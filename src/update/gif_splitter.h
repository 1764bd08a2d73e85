#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace vistrelo::update {

// A block terminator followed by the start of a graphic control extension: in an animated
// GIF it stands before every frame. Every occurrence counts as a frame boundary.
inline constexpr char kFrameMarker[3] = {'\x00', '\x21', '\xF9'};

// An animated GIF cut at its frame markers. The header runs up to and including the 0x21
// of the first marker; each body starts at the 0xF9 of its marker. A body ends with the
// 0x21 of the next marker, the last one two bytes before the end of the file (leaving out
// the final block terminator and the trailer). Header + body reads as a one-image GIF.
struct GifPieces {
    QByteArray header;
    QList<QByteArray> bodies;
};

// Nothing when the bytes hold no frame marker.
std::optional<GifPieces> splitAnimatedGif(const QByteArray& bytes);

// Fields a body holds at fixed places (graphic control extension, then image descriptor).
// Each is nothing when the body is too short to hold it.
std::optional<int> frameDelayMs(const QByteArray& body);    // bytes 3-4, hundredths of a second
std::optional<QPoint> frameOffset(const QByteArray& body);  // bytes 8-11, pixels
std::optional<QRect> frameRect(const QByteArray& body);     // bytes 8-15, pixels

// The animation timer's interval for a frame's Tag (its delay in milliseconds): the timer
// takes 0 to 65,535 ms, so longer delays are clamped. Nothing when the Tag is no number.
std::optional<int> animationInterval(const QString& tag);

// The interval the splitter gives the timer first: frame 0's Tag as a 16-bit signed value.
// Nothing when it does not convert (above 32,767 ms or no number); the timer keeps its own.
std::optional<int> firstAnimationInterval(const QString& tag);

}  // namespace vistrelo::update
