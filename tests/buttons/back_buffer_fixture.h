#pragma once

#include "buttons/back_buffer.h"

#include <QRegion>

namespace vistrelo::test {

// A buffer of `w` x `h` filled with `background`.
inline buttons::BackBuffer filledBuffer(int w, int h, buttons::Colour background)
{
    buttons::BackBuffer buffer;
    buffer.createSurface();
    buffer.createBitmap(QSize(w, h));
    buffer.DrawRect(0, 0, w, h, background);
    return buffer;
}

// The pixels of `colour` as a region.
inline QRegion pixelsOf(const buttons::BackBuffer& buffer, buttons::Colour colour)
{
    QRegion out;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            if (buffer.pixel(x, y) == colour)
                out += QRect(x, y, 1, 1);
    return out;
}

}  // namespace vistrelo::test
