// Caption and picture: where they go (layout, on changes) and how they are drawn (each
// redraw).
#include "buttons/caption_layout.h"
#include "buttons/lumo_buttons_h.h"
#include "buttons/shape_geometry.h"

#include <QFontMetrics>

using namespace vistrelo::buttons;

// Cuts the caption to the number of characters captionCharacterLimit allows for the button's size
// and the caption font's line spacing, then turns each "||" into a line break; layout and drawing
// both use this, so the text that is measured is the text that is drawn.
QString lumoButtons_H::displayCaption() const
{
    // Only what the button could show: a huge caption would freeze every redraw.
    const qsizetype limit = captionCharacterLimit(width(), height(), QFontMetrics(buffer_.font()).lineSpacing());
    return caption_.left(limit).replace(QStringLiteral("||"), QStringLiteral("\n"));
}

int lumoButtons_H::captionFlags() const
{
    // A captionAlign_ of 0 is left, 1 is right, and any other value centres.
    const int horizontal = captionAlign_ == 0 ? Qt::AlignLeft : captionAlign_ == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    return Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignTop | horizontal;
}

void lumoButtons_H::LayoutCaption()
{
    bool rebuildPicture = false;
    // Nothing asks for a picture rebuild here; layout may still ask for one itself.
    LayoutCaption(rebuildPicture);
}

// rebuildPicture goes both ways: the caller can ask for the picture to be masked again, and the
// layout can set it to true when it needs the same.
void lumoButtons_H::LayoutCaption(bool& rebuildPicture)
{
    if (drawingDelayed_) {
        // A held button often changes caption and picture in turn: one layout serves both.
        layoutPending_ = true;
        pendingPictureRebuild_ = pendingPictureRebuild_ || rebuildPicture;
        return;
    }
    // Picks up a rebuild request that was stored while drawing was delayed, so it runs once now.
    if (layoutPending_) {
        rebuildPicture = rebuildPicture || pendingPictureRebuild_;
        layoutPending_ = false;
        pendingPictureRebuild_ = false;
    }
    CaptionLayoutInput in;
    in.SW = width();
    in.SH = height();
    in.shape = buttonShape_;
    in.faceLeft = faceLeft_;
    in.faceRight = faceRight_;
    in.hasCaption = !caption_.isEmpty();
    in.captionAlign = captionAlign_;
    in.captionStyle = captionStyle_;
    // Either dimension being non-zero counts as a picture; a null picture has both set to zero.
    in.hasPicture = pictureWidth_ + pictureHeight_ > 0;
    in.pictureAlign = pictureAlign_;
    // An imgSize_ of zero or below falls back to 16.
    in.imgSize = imgSize_ > 0 ? imgSize_ : 16;
    in.pictureSize = QSize(pictureWidth_, pictureHeight_);

    // Measured in the caption font, as it will be drawn.
    const QFontMetrics metrics(buffer_.font());
    const QString text = displayCaption();
    const CaptionLayout layout = layoutCaption(in, [&](int maxW, int maxH) {
        // Negative bounds are clamped to 0 for boundingRect. Only the size is used, so the flags
        // carry no alignment.
        return metrics.boundingRect(QRect(0, 0, std::max(0, maxW), std::max(0, maxH)),
                                    Qt::TextWordWrap | Qt::TextShowMnemonic, text)
            .size();
    });
    captionRect_ = layout.captionRect;
    pictureRect_ = layout.pictureRect;
    if (layout.rebuildPicture)
        rebuildPicture = true;
    if (rebuildPicture)
        MaskPicture(pictureRect_.width(), pictureRect_.height(), nullptr);
}

// Order matters: the picture goes first, so the caption is painted over it.
void lumoButtons_H::DrawContent(Colour face, Colour captionColour, bool valueFlag, bool modeFlag, Colour hoverCaption)
{
    PixelRect cap = captionRect_;
    PixelRect pic = pictureRect_;
    // A pushed look moves the content 1 pixel down, and also 1 pixel right on straight-edged
    // shapes; ThinFrame never moves.
    if ((valueFlag || pressedLook()) && buttonStyle_ != ButtonStyle::ThinFrame) {
        const int dx = hasStraightEdges(buttonShape_) ? 1 : 0;
        cap = cap.translated(dx, 1);
        pic = pic.translated(dx, 1);
    }
    // A custom shape hides its picture while checked.
    if (!value_ || !isCustomShape(buttonShape_))
        DrawPicture(pic);
    // Shapes 5 to 8 show their caption only while checked.
    if (caption_.isEmpty() || (buttonShape_ > ButtonShape::ShadedEllipse && !value_))
        return;

    const QString text = displayCaption();
    const int flags = captionFlags();
    const auto draw = [&](const PixelRect& r, Colour colour) {
        selectTextColour(colour);
        buffer_.drawText(r, flags, text);
    };

    if (Enabled()) {
        Colour colour;
        if (hovering_ && !pressedLook())
            colour = TranslateColor(hoverCaption);
        else if (!value_ && gradientMode_ != 0)
            colour = TranslateColor(foreColor_);
        else
            colour = buttonStyle_ == ButtonStyle::Darkening ? captionColour : TranslateColor(foreColor_);
        // For an effect, two copies in shades of the face go first. With Engraved, d is 40: one
        // copy at (-1,0) with Shade(face,40) and one at (1,2) with -40. The caption itself is then
        // drawn 1 pixel lower.
        if (captionStyle_ != CaptionEffect::Flat) {
            const std::int16_t d = captionStyle_ == CaptionEffect::Engraved ? 40 : -40;
            draw(cap.translated(-1, 0), Shade(face, d, false));
            draw(cap.translated(1, 2), Shade(face, std::int16_t(-d), false));
            cap = cap.translated(0, 1);
        }
        draw(cap, colour);
        return;
    }
    // When disabled with a negative captionColour or a gradient, a white copy goes at (1,1), and
    // clearing modeFlag then adds a grey copy back at the unshifted place.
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

// Any mask that has not been built yet is built here before blitting.
void lumoButtons_H::DrawPicture(PixelRect rect)
{
    if (pictureWidth_ + pictureHeight_ == 0)
        return;
    if (shapeBitmap_.isNull())
        MaskPicture(rect.width(), rect.height(), nullptr);
    // A custom shape's picture fills the whole button, inset by 1 pixel when pushed.
    if (isCustomShape(buttonShape_)) {
        rect = PixelRect{0, 0, width(), height()};
        if (pressedLook())
            rect = PixelRect{1, 1, width() - 1, height() - 1};
    }
    int w = rect.width();
    int h = rect.height();
    if (w <= 0 || h <= 0)
        return;

    const bool enabled = Enabled();
    vistrelo::buttons::BackBuffer scratch;
    PixelRect dst = rect;
    // A disabled picture is drawn at the origin of a scratch bitmap the size of the target rect,
    // then placed at rect's corner.
    if (!enabled) {
        // Drawn on white first, then merged in as a grey silhouette.
        scratch.createSurface();
        scratch.createBitmap(QSize(w, h));
        scratch.image().fill(Qt::white);
        dst = PixelRect{0, 0, w, h};
    }
    vistrelo::buttons::BackBuffer& target = enabled ? buffer_ : scratch;
    // Icons are drawn directly; other pictures go through shapeBitmap_ as a transparent blit.
    if (pictureIsIcon_ == 1)
        target.drawImage(PixelRect{dst.left, dst.top, dst.left + w, dst.top + h}, picture_.image());
    else
        BlitTransparent(target, dst, shapeBitmap_, PixelRect{}, w, h);
    if (!enabled)
        buffer_.combineSilhouette(QPoint(rect.left, rect.top), scratch.image());
}
