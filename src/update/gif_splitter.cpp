/*
 * Cuts an animated GIF at every frame marker into one header and a body per frame, and reads
 * little-endian fields at fixed offsets of a body. Each reader first checks that the body reaches
 * its highest byte.
 */
#include "update/gif_splitter.h"

#include <QByteArrayView>

namespace vistrelo::update {
namespace {

// Sized with sizeof because the marker starts with a NUL, so a length counted up to the first NUL
// would be zero.
const QByteArrayView kMarker(kFrameMarker, sizeof kFrameMarker);

int word(const QByteArray& bytes, qsizetype at)
{
    // Low byte first: 0x2C 0x01 gives 44 + 256 = 300.
    return quint8(bytes[at]) + 256 * quint8(bytes[at + 1]);
}

}  // namespace

std::optional<GifPieces> splitAnimatedGif(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    const qsizetype p0 = bytes.indexOf(kMarker);
    if (p0 < 0)
        return std::nullopt;

    GifPieces pieces;
    pieces.header = bytes.left(p0 + 2);
    qsizetype c = p0 + 3;
    for (qsizetype q = bytes.indexOf(kMarker, c); q >= 0; q = bytes.indexOf(kMarker, c)) {
        // The body runs from the F9 at c - 1 through the 0x21 at q + 1. Markers at 10 and 50 give
        // a header of bytes 0-11 and a body of bytes 12-51.
        pieces.bodies.append(bytes.mid(c - 1, q + 2 - (c - 1)));
        c = q + 3;
    }
    // Skipped when the last body would hold no byte.
    if (c + 1 < n)
        pieces.bodies.append(bytes.mid(c - 1, n - 2 - (c - 1)));
    return pieces;
}

std::optional<int> frameDelayMs(const QByteArray& body)
{
    if (body.size() < 5)
        return std::nullopt;
    return word(body, 3) * 10;
}

std::optional<QPoint> frameOffset(const QByteArray& body)
{
    if (body.size() < 12)
        return std::nullopt;
    return QPoint(word(body, 8), word(body, 10));
}

std::optional<QRect> frameRect(const QByteArray& body)
{
    if (body.size() < 16)
        return std::nullopt;
    return QRect(word(body, 8), word(body, 10), word(body, 12), word(body, 14));
}

std::optional<int> animationInterval(const QString& tag)
{
    bool ok = false;
    const qlonglong ms = tag.toLongLong(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return int(qMin<qlonglong>(ms, 65535));
}

std::optional<int> firstAnimationInterval(const QString& tag)
{
    bool ok = false;
    // toShort fails above 32767, so a Tag of 40000 gives nothing.
    const short ms = tag.toShort(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return ms;
}

}  // namespace vistrelo::update
