#pragma once

#include "logos/logos.h"
#include "support/http_test_server.h"
#include "support/wait.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace vistrelo::test {

// A logo as servers send them: `colour` filling a picture of `size`, optionally on a
// transparent background (a disc in the middle), as PNG.
inline QByteArray logoPng(const QColor& colour, QSize size = {64, 64}, bool seeThrough = false)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(seeThrough ? QColor(Qt::transparent) : colour);
    if (seeThrough) {
        QPainter painter(&image);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(QPoint(0, 0), size).adjusted(size.width() / 4, size.height() / 4,
                                                                -size.width() / 4, -size.height() / 4));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// A small, valid PNG whose header claims `width` x `height` (its CRC put right), as a
// decompression bomb announces itself.
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = logoPng(Qt::red, {4, 4});
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), 5 more bytes, CRC.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    const auto crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian(crc, png.data() + 29);
    return png;
}

// Logos in a folder of the test's own, with what arrived and what did not recorded.
class LogoRecorder {
public:
    explicit LogoRecorder(const QString& folder, logos::Logos::Options options = {})
    {
        options.folder = folder;
        logos = std::make_unique<logos::Logos>(std::move(options));
        QObject::connect(logos.get(), &logos::Logos::ready, [this](const QUrl& u) { ready.insert(u); });
        QObject::connect(logos.get(), &logos::Logos::unavailable, [this](const QUrl& u) { missing.insert(u); });
    }
    bool settledOn(const QList<QUrl>& addresses) const
    {
        for (const QUrl& u : addresses) {
            if (!ready.contains(u) && !missing.contains(u))
                return false;
        }
        return true;
    }

    std::unique_ptr<logos::Logos> logos;
    QSet<QUrl> ready;
    QSet<QUrl> missing;
};

}  // namespace vistrelo::test
