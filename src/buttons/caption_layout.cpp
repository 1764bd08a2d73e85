/*
 * Places a button's caption and picture as pixel rectangles inside the usable band of its face.
 * contentArea turns the shape and the face's edges into that band. layoutCaption reserves room for
 * small pictures, asks the caller's measure callback for the wrapped caption size, aligns the
 * caption across the band, then places the picture, centres both vertically and clamps them to the
 * margins. Picture sizes 40 and 48 replace that placement and tell the caller to rescale the
 * picture.
 */
#include "buttons/caption_layout.h"

#include "buttons/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace vistrelo::buttons {

ContentArea contentArea(ButtonShape shape, int SW, int faceLeft, int faceRight)
{
    const int L = faceLeft;
    const int R = faceRight;
    switch (shape) {
    case ButtonShape::SlantedLeft: {
        // For L = 30, left = 30 - 10 + 3 = 23, so content begins 7 pixels inside the face edge.
        const int left = L - L / 3 + 3;
        return {left, SW, SW - left};
    }
    case ButtonShape::SlantedRight: {
        // For SW = 100 and R = 70, right = 10 + 70 = 80: a third of the 30-pixel slanted part is
        // usable.
        const int right = (SW - R) / 3 + R;
        return {0, right, right};
    }
    case ButtonShape::Parallelogram: {
        const int left = L - L / 3 + 3;
        const int right = (SW - R) / 3 + R;
        return {left, right, right - left};
    }
    case ButtonShape::PictureOutlined:
    case ButtonShape::PictureShaded: return {3, R - 3, R - 3};
    // Other shapes keep SW as the right limit while the width is faceRight.
    default: return {0, SW, R};
    }
}

qsizetype captionCharacterLimit(int SW, int SH, int lineSpacing)
{
    // The max calls keep a negative size or a zero spacing from dividing by zero. SW 100, SH 30
    // and spacing 15 give 3 lines and 2 * 101 * 3 = 606 characters.
    const qsizetype lines = std::max(0, SH) / std::max(1, lineSpacing) + 1;
    return 2 * (qsizetype(std::max(0, SW)) + 1) * lines;
}

CaptionLayout layoutCaption(const CaptionLayoutInput& in, const CaptionMeasure& measure)
{
    const int SW = in.SW;
    const int SH = in.SH;
    const int imgSize = in.imgSize;
    const ContentArea area = contentArea(in.shape, SW, in.faceLeft, in.faceRight);

    // Small pictures take room beside, above or below the caption; 40 and 48 cover it.
    int reserveLeft = 0;
    int reserveRight = 0;
    int reserveTop = 0;
    int reserveBottom = 0;
    // Only sizes up to 32 reserve room; larger sizes are placed later by the imgSize switch.
    if (in.hasPicture && imgSize <= 32) {
        switch (in.pictureAlign) {
        case PicturePlace::Left:
        case PicturePlace::LeftOfCaption: reserveLeft = imgSize; break;
        case PicturePlace::Right:
        case PicturePlace::RightOfCaption: reserveRight = imgSize; break;
        case PicturePlace::AboveCaption: reserveTop = imgSize; break;
        case PicturePlace::BelowCaption: reserveBottom = imgSize; break;
        default: break;
        }
    }

    PixelRect cap;
    int textH = 0;
    if (in.hasCaption) {
        const bool beside = reserveLeft > 0 || reserveRight > 0;
        const bool aboveOrBelow =
            in.pictureAlign == PicturePlace::AboveCaption || in.pictureAlign == PicturePlace::BelowCaption;
        const bool stacked = aboveOrBelow && (reserveTop > 0 || reserveBottom > 0);
        // Eight pixels keep the 4-pixel margin on each side. A picture beside the caption narrows
        // the space, and a picture stacked above or below shortens it.
        const int maxW = area.width - 8 - (beside ? imgSize : 0);
        const int maxH = SH - 8 - (stacked ? imgSize : 0);
        const QSize block = measure ? measure(maxW, maxH) : QSize();
        int textW = block.width();
        textH = block.height();
        if (in.captionStyle != CaptionEffect::Flat) {
            textW += 2;  // room for the shadow pair
            textH += 2;
        }
        int dx = 0;
        if (in.captionAlign == 0) {
            // With area.left 0 and a 16-pixel picture on the left, dx = 0 + 4 + 16 + 4 = 24.
            dx = area.left + 4 + reserveLeft + (reserveLeft > 0 ? 4 : 0);
        } else if (in.captionAlign == 1) {
            dx = area.rightLimit - reserveRight - 4 - textW - (reserveRight > 0 ? 4 : 0);
        } else if (reserveLeft > 0 && in.pictureAlign == PicturePlace::LeftOfCaption) {
            // Picture and caption centred as one group, the picture on the left.
            dx = area.left + 4 + reserveLeft + (area.width - (textW + reserveLeft + 4)) / 2;
        } else if (reserveRight > 0 && in.pictureAlign == PicturePlace::RightOfCaption) {
            dx = area.left + (area.width - (textW + reserveRight + 4)) / 2;
        } else {
            // The caption is centred in the band left free by any reserved picture.
            dx = area.left + reserveLeft + (area.width - reserveLeft - reserveRight - textW) / 2;
        }
        // The rectangle starts at top 0; the vertical offset is added once the picture's place is
        // known.
        cap = PixelRect{dx, 0, dx + textW, textH};
    }

    PixelRect pic;
    if (in.hasPicture) {
        int left = area.left + 4;
        switch (in.pictureAlign) {
        // A picture beside the caption sits 4 pixels from it; without a caption it falls back to
        // the band's edge.
        case PicturePlace::LeftOfCaption: left = in.hasCaption ? cap.left - 4 - reserveLeft : area.left + 4; break;
        case PicturePlace::Right: left = area.rightLimit - 4 - reserveRight; break;
        case PicturePlace::RightOfCaption: left = in.hasCaption ? cap.right + 4 : area.rightLimit - 4 - reserveRight; break;
        default: break;
        }
        int top = 0;
        if (in.pictureAlign == PicturePlace::AboveCaption) {
            // Picture and caption are centred as one column. SH 60, textH 20 and a 16-pixel
            // picture give t = 12, so the picture is at 12 and the caption at 12 + 2 + 16 = 30.
            const int t = (SH - (textH + reserveTop)) / 2;
            top = t;
            cap = cap.translated(0, t + 2 + reserveTop);
            left = (area.width - imgSize) / 2 + area.left;
        } else if (in.pictureAlign == PicturePlace::BelowCaption) {
            const int t = (SH - (textH + reserveBottom)) / 2;
            top = t + textH + 4;
            cap = cap.translated(0, t + 2);
            left = (area.width - imgSize) / 2 + area.left;
        } else {
            cap = cap.translated(0, (SH - textH) / 2);
            top = (SH - imgSize) / 2;
        }
        pic = PixelRect{left, top, left + imgSize, top + imgSize};
    } else {
        cap = cap.translated(0, (SH - textH) / 2);
    }

    // Margins: content stays 4 pixels inside the area (5 at the bottom).
    const auto clampToFace = [&](PixelRect& r) {
        r.top = std::max(r.top, 4);
        r.left = std::max(r.left, area.left + 4);
        r.right = std::min(r.right, area.rightLimit - 4);
        r.bottom = std::min(r.bottom, SH - 5);
    };
    CaptionLayout out;
    if (in.hasCaption) {
        clampToFace(cap);
        out.captionRect = cap;
    }

    // Stretched (40) and fitted (48) sizes replace the rectangle computed above. Case 40 sets the
    // rectangle and the rebuild flag whether or not there is a picture; the ellipse keeps a
    // 1-pixel border instead of 3.
    switch (imgSize) {
    case 40:
        pic = in.shape == ButtonShape::OutlinedEllipse ? PixelRect{1, 1, SW - 1, SH - 1} : PixelRect{3, 3, SW - 3, SH - 3};
        out.rebuildPicture = true;
        break;
    case 48:
        if (isCustomShape(in.shape)) {
            pic = PixelRect{0, 0, SW, SH};
        } else if (in.hasPicture) {
            // The natural size is fitted into the band less 6 pixels per side, then centred in
            // both directions.
            const QSize fitted = FitPicture(area.width - 12, SH - 12, in.pictureSize.width(), in.pictureSize.height());
            const int left = (area.width - fitted.width()) / 2 + area.left;
            const int top = (SH - fitted.height()) / 2;
            pic = PixelRect{left, top, left + fitted.width(), top + fitted.height()};
            out.rebuildPicture = true;
        }
        break;
    default:
        if (in.hasPicture)
            clampToFace(pic);
        break;
    }
    out.pictureRect = pic;
    return out;
}

}  // namespace vistrelo::buttons
