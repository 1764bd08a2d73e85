#pragma once

#include "buttons/lumo_buttons_h.h"
#include "buttons/lumo_probe.h"
#include "region_assert.h"
#include "support/message_recorder.h"

#include <QColor>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace vistrelo::test {

using buttons::ButtonMode;
using buttons::ButtonShape;
using buttons::ButtonStyle;
using buttons::ClickMove;
using buttons::Colour;
using buttons::LumoProbe;
using buttons::Picture;
using buttons::PropertyBag;

// A container window with one button of a known size in it; message boxes recorded.
class ButtonFixture : public ::testing::Test {
protected:
    MessageRecorder messages;
    std::unique_ptr<QWidget> container = std::make_unique<QWidget>();
    lumoButtons_H* button = makeButton(QSize(100, 30));

    lumoButtons_H* makeButton(QSize size, QWidget* parent = nullptr)
    {
        auto* b = new lumoButtons_H(parent ? parent : container.get());
        b->resize(size);
        LumoProbe(*b).resizeHandling();
        return b;
    }

    LumoProbe probe(lumoButtons_H* b = nullptr) { return LumoProbe(b ? *b : *button); }

    // A button restored from `bag`, at `size`.
    lumoButtons_H* loadButton(const PropertyBag& bag, QSize size = QSize(100, 30))
    {
        auto* b = new lumoButtons_H(container.get());
        b->resize(size);
        b->ReadProperties(bag);
        return b;
    }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const Message& m : messages.shown)
            out << m.text;
        return out;
    }
};

// A bitmap: a uniform border of the key colour around a block of content.
inline Picture framedBitmap(QSize size, QRect content, QRgb key = qRgb(0, 255, 0), QRgb fill = qRgb(200, 0, 0))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(key);
    for (int y = content.top(); y <= content.bottom(); ++y)
        for (int x = content.left(); x <= content.right(); ++x)
            image.setPixel(x, y, fill);
    return Picture(image, Picture::Kind::Bitmap);
}

inline Picture iconPicture()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    return Picture(image, Picture::Kind::Icon);
}

inline Colour pixelAt(const QImage& image, int x, int y)
{
    return buttons::fromQRgb(image.pixel(x, y));
}

}  // namespace vistrelo::test
