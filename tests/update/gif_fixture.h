#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>

namespace vistrelo::test {

// Builds small GIF89a files byte by byte. Eight colours, 3-bit LZW with a clear code every
// six pixels, so the image data never holds 0xF9 and thus never the frame marker.
class GifBuilder {
public:
    static constexpr int kColours = 8;

    // `lastColourZero`: whether the colour table ends in a 0x00 byte, which then stands
    // right before the first frame's graphic control extension.
    GifBuilder(int width, int height, bool lastColourZero = false)
    {
        bytes_ = "GIF89a";
        word(width);
        word(height);
        bytes_ += char(0xF2);  // global table of 8 colours
        bytes_ += char(0);
        bytes_ += char(0);
        for (int i = 0; i < kColours; ++i) {
            const QColor c = colour(i);
            bytes_ += char(c.red());
            bytes_ += char(c.green());
            bytes_ += char(lastColourZero && i == kColours - 1 ? 0 : c.blue());
        }
    }

    // The palette: index 0 black, the others distinct; the last one ends in a non-zero byte.
    static QColor colour(int index)
    {
        static const QRgb table[kColours] = {0x000000, 0xff0000, 0x00ff00, 0x0000ff,
                                             0xffff00, 0x00ffff, 0xff00ff, 0x102030};
        return QColor::fromRgb(table[index]);
    }

    // The looping application extension; it ends in a 0x00 block terminator.
    GifBuilder& loop()
    {
        bytes_ += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        return *this;
    }

    // A graphic control extension (delay in hundredths of a second, "do not dispose")
    // and an image of one colour at (x, y).
    GifBuilder& frame(int delayCs, int x, int y, int w, int h, int colourIndex)
    {
        bytes_ += QByteArray("\x21\xf9\x04\x04", 4);
        word(delayCs);
        bytes_ += QByteArray("\x00\x00", 2);
        return image(x, y, w, h, colourIndex);
    }

    // An image without a graphic control extension.
    GifBuilder& image(int x, int y, int w, int h, int colourIndex)
    {
        bytes_ += char(0x2C);
        word(x);
        word(y);
        word(w);
        word(h);
        bytes_ += char(0);
        bytes_ += char(3);  // minimum code size
        const QByteArray data = lzw(w * h, colourIndex);
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            bytes_ += char(block.size());
            bytes_ += block;
        }
        bytes_ += char(0);
        return *this;
    }

    QByteArray bytes() const { return bytes_ + char(0x3B); }

private:
    void word(int v)
    {
        bytes_ += char(v & 0xFF);
        bytes_ += char((v >> 8) & 0xFF);
    }

    // Literal codes only, 4 bits each; a clear code before every six keeps the width fixed.
    static QByteArray lzw(int pixels, int index)
    {
        QList<int> codes;
        for (int i = 0; i < pixels; ++i) {
            if (i % 6 == 0)
                codes.append(8);
            codes.append(index);
        }
        codes.append(9);
        QByteArray out;
        for (qsizetype i = 0; i < codes.size(); i += 2)
            out += char(codes[i] | ((i + 1 < codes.size() ? codes[i + 1] : 0) << 4));
        return out;
    }

    QByteArray bytes_;
};

}  // namespace vistrelo::test
