// Caption and picture: where they go (layout, on changes) and how they are drawn (each
// redraw).
#include "buttons/lumo_buttons_h.h"
#include "buttons/shape_geometry.h"

#include <QFontMetrics>
#include <cmath>

using namespace vistrelo::buttons;

namespace {

int roundEven(double v)
{
    return int(std::nearbyint(v));
}

}  // namespace

QString lumoButtons_H::displayCaption() const
{
    return QString(caption_).replace(QStringLiteral("||"), QStringLiteral("\n"));
}

int lumoButtons_H::captionFlags() const
{
    const int horizontal = captionAlign_ == 0 ? Qt::AlignLeft : captionAlign_ == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    return Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignTop | horizontal;
}

void lumoButtons_H::LayoutCaption()
{
    bool rebuildPicture = false;
    LayoutCaption(rebuildPicture);
}

void lumoButtons_H::LayoutCaption(bool& rebuildPicture)
{
    const int SW = width();
    const int SH = height();
    const int L = faceLeft_;
    const int R = faceRight_;

    int areaLeft = 0;
    int rightLimit = SW;
    int areaWidth = R;
    switch (buttonShape_) {
    case 1:
        areaLeft = L - L / 3 + 3;
        areaWidth = SW - areaLeft;
        break;
    case 2:
        rightLimit = (SW - R) / 3 + R;
        areaWidth = rightLimit;
        break;
    case 3:
        areaLeft = L - L / 3 + 3;
        rightLimit = (SW - R) / 3 + R;
        areaWidth = rightLimit - areaLeft;
        break;
    case 7:
    case 8:
        areaLeft = 3;
        rightLimit = R - 3;
        areaWidth = R - 3;
        break;
    default: break;
    }

    const bool hasPicture = pictureWidth_ + pictureHeight_ > 0;
    int reserveLeft = 0;
    int reserveRight = 0;
    int reserveTop = 0;
    int reserveBottom = 0;
    if (hasPicture && imgSize_ <= 32) {
        switch (pictureAlign_) {
        case 0:
        case 1: reserveLeft = imgSize_; break;
        case 2:
        case 3: reserveRight = imgSize_; break;
        case 4: reserveTop = imgSize_; break;
        case 5: reserveBottom = imgSize_; break;
        default: break;
        }
    }

    PixelRect cap;
    int textW = 0;
    int textH = 0;
    const bool hasCaption = !caption_.isEmpty();
    if (hasCaption) {
        const bool beside = reserveLeft > 0 || reserveRight > 0;
        const bool stacked = reserveTop > 0 || reserveBottom > 0;
        const int maxW = std::max(0, areaWidth - 8 - (beside ? imgSize_ : 0));
        const int maxH = std::max(0, SH - 8 - (stacked ? imgSize_ : 0));
        const QFontMetrics metrics(buffer_.font());
        const QRect block =
            metrics.boundingRect(QRect(0, 0, maxW, maxH), Qt::TextWordWrap | Qt::TextShowMnemonic, displayCaption());
        textW = block.width();
        textH = block.height();
        if (captionStyle_ != 0) {
            textW += 2;  // room for the shadow pair
            textH += 2;
        }
        cap = PixelRect{0, 0, textW, textH};
        int dx = 0;
        if (captionAlign_ == 0) {
            dx = areaLeft + 4 + reserveLeft + (reserveLeft > 0 ? 4 : 0);
        } else if (captionAlign_ == 1) {
            dx = rightLimit - reserveRight - 4 - textW - (reserveRight > 0 ? 4 : 0);
        } else if (reserveLeft > 0 && pictureAlign_ == 1) {
            dx = areaLeft + 4 + reserveLeft + (areaWidth - (textW + reserveLeft + 4)) / 2;
        } else if (reserveRight > 0 && pictureAlign_ == 3) {
            dx = areaLeft + (areaWidth - (textW + reserveRight + 4)) / 2;
        } else {
            dx = areaLeft + reserveLeft + (areaWidth - reserveLeft - reserveRight - textW) / 2;
        }
        cap = cap.translated(dx, 0);
    }

    PixelRect pic;
    if (hasPicture) {
        int left = areaLeft + 4;
        switch (pictureAlign_) {
        case 1: left = hasCaption ? cap.left - 4 - reserveLeft : areaLeft + 4; break;
        case 2: left = rightLimit - 4 - reserveRight; break;
        case 3: left = hasCaption ? cap.right + 4 : rightLimit - 4 - reserveRight; break;
        default: break;
        }
        int top = 0;
        if (pictureAlign_ == 4) {
            const int t = roundEven(SH - (textH + reserveTop)) / 2;
            top = t;
            cap = cap.translated(0, t + 2 + reserveTop);
            left = (areaWidth - imgSize_) / 2 + areaLeft;
        } else if (pictureAlign_ == 5) {
            const int t = roundEven(SH - (textH + reserveBottom)) / 2;
            top = t + textH + 4;
            cap = cap.translated(0, t + 2);
            left = (areaWidth - imgSize_) / 2 + areaLeft;
        } else {
            cap = cap.translated(0, roundEven(SH - textH) / 2);
            top = roundEven(SH - imgSize_) / 2;
        }
        pic = PixelRect{left, top, left + imgSize_, top + imgSize_};
    } else {
        cap = cap.translated(0, roundEven(SH - textH) / 2);
    }

    // Margins: the caption stays inside the face.
    const auto clampToFace = [&](PixelRect& r) {
        r.top = std::max(r.top, 4);
        r.left = std::max(r.left, areaLeft + 4);
        r.right = std::min(r.right, rightLimit - 4);
        r.bottom = std::min(r.bottom, SH - 5);
    };
    if (hasCaption)
        clampToFace(cap);
    captionRect_ = cap;

    switch (imgSize_) {
    case 16:
    case 24:
    case 32:
        if (hasPicture)
            clampToFace(pic);
        break;
    case 40:
        pic = buttonShape_ == 6 ? PixelRect{1, 1, SW - 1, SH - 1} : PixelRect{3, 3, SW - 3, SH - 3};
        rebuildPicture = true;
        break;
    case 48:
        if (isCustomShape(buttonShape_)) {
            pic = PixelRect{0, 0, SW, SH};
        } else if (hasPicture) {
            const QSize fitted = FitPicture(areaWidth - 12, roundEven(SH - 12), pictureWidth_, pictureHeight_);
            const int left = (areaWidth - fitted.width()) / 2 + areaLeft;
            const int top = roundEven(SH - fitted.height()) / 2;
            pic = PixelRect{left, top, left + fitted.width(), top + fitted.height()};
            rebuildPicture = true;
        }
        break;
    default: break;
    }
    pictureRect_ = pic;

    if (rebuildPicture)
        MaskPicture(pictureRect_.width(), pictureRect_.height(), nullptr);
}

void lumoButtons_H::DrawContent(Colour face, Colour captionColour, bool valueFlag, bool& modeFlag)
{
    PixelRect cap = captionRect_;
    PixelRect pic = pictureRect_;
    if ((valueFlag || pressedLook()) && buttonStyle_ != 3) {
        const int dx = buttonShape_ <= 3 ? 1 : 0;
        cap = cap.translated(dx, 1);
        pic = pic.translated(dx, 1);
    }
    if (!value_ || buttonShape_ < 7)
        DrawPicture(pic);
    if (caption_.isEmpty() || (buttonShape_ > 4 && !value_))
        return;

    const QString text = displayCaption();
    const int flags = captionFlags();
    const auto draw = [&](const PixelRect& r, Colour colour) {
        SetPenBrush(true, 2, colour);
        buffer_.drawText(r, flags, text);
    };

    if (Enabled()) {
        Colour colour;
        if (hovering_ && !pressedLook())
            colour = TranslateColor(hoverForeColor_);
        else if (!value_ && gradientMode_ != 0)
            colour = TranslateColor(foreColor_);
        else
            colour = buttonStyle_ == 7 ? captionColour : TranslateColor(foreColor_);
        if (captionStyle_ != 0) {
            const std::int16_t d = captionStyle_ == 2 ? 40 : -40;
            draw(cap.translated(-1, 0), Shade(face, d, false));
            draw(cap.translated(1, 2), Shade(face, std::int16_t(-d), false));
            cap = cap.translated(0, 1);
        }
        draw(cap, colour);
        return;
    }
    if (captionColour < 0 || gradientMode_ != 0) {
        cap = cap.translated(1, 1);
        draw(cap, kWhite);
        modeFlag = false;
    } else {
        draw(cap, captionColour);
    }
    if (!modeFlag)
        draw(cap.translated(-1, -1), kGrey);
}

void lumoButtons_H::DrawPicture(PixelRect rect)
{
    if (pictureWidth_ + pictureHeight_ == 0)
        return;
    if (shapeBitmap_.isNull())
        MaskPicture(rect.width(), rect.height(), nullptr);
    if (isCustomShape(buttonShape_)) {
        rect = PixelRect{0, 0, width(), height()};
        if (pressedLook())
            rect = PixelRect{1, 1, width() - 1, height() - 1};
    }
    const int w = rect.width();
    const int h = rect.height();
    if (w <= 0 || h <= 0)
        return;

    const auto paint = [&](vistrelo::buttons::BackBuffer& target, QPoint at) {
        if (pictureIsIcon_ == 1) {
            target.drawImage(PixelRect{at.x(), at.y(), at.x() + w, at.y() + h}, picture_.image());
        } else if (!shapeBitmap_.isNull()) {
            const QImage scaled = shapeBitmap_.size() == QSize(w, h)
                                      ? shapeBitmap_
                                      : shapeBitmap_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            target.blitKeyed(at, scaled, shapeBitmap_.pixel(0, 0));
        }
    };

    if (Enabled()) {
        paint(buffer_, QPoint(rect.left, rect.top));
        return;
    }
    // Disabled: the picture drawn on white, merged in as a grey silhouette.
    vistrelo::buttons::BackBuffer scratch;
    scratch.createSurface();
    scratch.createBitmap(QSize(w, h));
    scratch.image().fill(Qt::white);
    paint(scratch, QPoint(0, 0));
    buffer_.combineSilhouette(QPoint(rect.left, rect.top), scratch.image());
}
