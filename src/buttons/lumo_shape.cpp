// The window shape: regions per shape and style, custom shapes cut from the picture,
// the per-render clip and the one-pixel displacement of custom-click buttons.
#include "buttons/lumo_buttons_h.h"
#include "buttons/shape_geometry.h"

using namespace vistrelo::buttons;

namespace {

// The one-pixel step of the window while pressed.
QPoint clickOffset(ClickMove move)
{
    // Screen y grows downward, so Up is a step of -1.
    switch (move) {
    case ClickMove::Up: return {0, -1};
    case ClickMove::UpRight: return {1, -1};
    case ClickMove::UpLeft: return {-1, -1};
    case ClickMove::DownRight: return {1, 1};
    case ClickMove::DownLeft: return {-1, 1};
    case ClickMove::Right: return {1, 0};
    case ClickMove::Down: return {0, 1};
    case ClickMove::Left: return {-1, 0};
    case ClickMove::None: break;
    }
    return {0, 0};
}

}  // namespace

void lumoButtons_H::setWindowRegion(const QRegion& region)
{
    // The region is kept alongside the mask because ShapeFrame and OutlineShape frame
    // windowRegion_.
    windowRegion_ = region;
    setMask(region);
}

void lumoButtons_H::resizeButton(QSize newSize)
{
    // An unchanged size does nothing.
    if (newSize == size())
        return;
    resize(newSize);
    // A hidden widget hears of its new size only when shown; the buffer must follow now.
    if (buffer_.image().size() != size())
        ResizeHandling();
}

void lumoButtons_H::BuildShape()
{
    int W = width();
    int H = height();
    // Each build starts from the full width as face and no clip or inner regions; only the ellipse
    // and custom-shape branches set inner regions again.
    faceLeft_ = 0;
    faceRight_ = W;
    buffer_.removeClip();
    innerRegion1_.reset();
    innerRegion2_.reset();

    QRegion region;
    const auto shape = buttonShape_;
    if (shape == ButtonShape::Rectangle) {
        region = rectangleShape(W, H, buttonStyle_, Enabled());
    } else if (isSlanted(shape)) {
        const int w = slantedWidth(W, H);
        // A slanted shape needs a width that depends on its height. Drawing is held back while the
        // widget resizes, and the face bounds come from the slanted geometry.
        if (w != W) {
            drawingDelayed_ = true;
            resizeButton(QSize(w, H));
            faceRight_ = width();
            drawingDelayed_ = false;
            W = width();
        }
        const SlantedShape slanted = slantedShape(shape, W, H, buttonStyle_, Enabled());
        region = slanted.region;
        faceLeft_ = slanted.faceLeft;
        faceRight_ = slanted.faceRight;
    } else if (isEllipse(shape)) {
        region = ellipseShape(W, H);
        // The edge is painted into the buffer here, a black outline or a grey shading, except in
        // FlatUntilHover, where ShapeFrame draws it on demand.
        if (buttonStyle_ != ButtonStyle::FlatUntilHover) {
            if (shape == ButtonShape::OutlinedEllipse)
                buffer_.frame(region, kBlack);
            else
                buffer_.GradientFill(kWhite, kGrey, 3, screenPixels());
            buffer_.removeClip();
        }
        innerRegion1_ = ellipseShape(W, H, 1);
        innerRegion2_ = ellipseShape(W, H, 2);
    } else {
        if (pictureWidth_ == 0 || pictureHeight_ == 0)
            return;  // the window keeps its previous region
        const QSize fitted = FitPicture(W, H, pictureWidth_, pictureHeight_);
        if (fitted.isEmpty())
            return;
        // The widget takes the picture's fitted size before the region is cut, so the mask matches
        // the bitmap.
        drawingDelayed_ = true;
        resizeButton(fitted);
        faceRight_ = width();
        drawingDelayed_ = false;
        W = width();
        H = height();

        region = QRegion(0, 0, W, H);
        MaskPicture(W, H, &region);
        // Without a bitmap or inner regions the mask from an earlier build stays in place.
        if (shapeBitmap_.isNull() || !innerRegion1_ || !innerRegion2_)
            return;
        // The inner regions start one and two pixels inside the shape's box.
        const QRect box = region.boundingRect();
        const QRect b1 = innerRegion1_->boundingRect();
        const QRect b2 = innerRegion2_->boundingRect();
        innerRegion1_->translate(box.left() - b1.left() + 1, box.top() - b1.top() + 1);
        innerRegion2_->translate(box.left() - b2.left() + 2, box.top() - b2.top() + 2);
        if (shape == ButtonShape::PictureShaded)
            buffer_.GradientFill(kWhite, kGrey, 3, screenPixels());
        else
            buffer_.frame(region, TranslateColor(backColor_));
        // Later drawing is clipped inside the one-pixel frame just painted.
        buffer_.setClip(innerRegion1_);
    }
    setWindowRegion(region);
}

void lumoButtons_H::MaskPicture(int w, int h, QRegion* region)
{
    // A null picture leaves the previous bitmap and region untouched. An icon clears the bitmap
    // without cutting a shape.
    if (picture_.isNull())
        return;
    shapeBitmap_ = QImage();
    if (pictureIsIcon_ == 1)
        return;  // icons are drawn with their own mask
    const std::optional<QRegion> cut = region ? std::optional<QRegion>(*region) : std::nullopt;
    // The region is passed as a cut only when the caller supplies one. Region and inner regions
    // are replaced only when maskPicture returns a shape.
    MaskedPicture masked = maskPicture(picture_.image(), QSize(w, h), cut, size());
    shapeBitmap_ = masked.bitmap;
    if (region && masked.shape) {
        *region = *masked.shape;
        innerRegion1_ = masked.inner1;
        innerRegion2_ = masked.inner2;
    }
    shapeBitmapWidth_ = w;
    shapeBitmapHeight_ = h;
}

short lumoButtons_H::ShapeFrame()
{
    // Returns 0 while the pressed button is shown displaced. Otherwise it returns 1 when no edge
    // is drawn, 3 for a raised edge or an outline, and 4 for a sunken or flat-hover shading. A
    // framed shape that is neither outlined nor hovered also returns 1.
    if (CustomClickMove())
        return 0;
    short result = 1;
    const bool pushed = pressedLook();
    const bool flat = buttonStyle_ == ButtonStyle::FlatUntilHover;
    if (flat && !hovering_ && !pushed && !value_) {
        buffer_.removeClip();
        return result;
    }
    buffer_.removeClip();
    const auto shape = buttonShape_;
    const bool framedShape = shape == ButtonShape::OutlinedEllipse || shape == ButtonShape::PictureOutlined;
    // FlatUntilHover shows its shading only once hovered, pressed or checked; a framed shape gets
    // it only when checked.
    if (flat && (value_ || !framedShape)) {
        buffer_.GradientFill(kWhite, kGrey, 3, screenPixels());
        buffer_.setClip(innerRegion2_);
        result = 4;
    } else if ((pushed || value_) && !framedShape) {
        // The shaded edge turns round while pushed in or checked.
        buffer_.setClip(innerRegion1_);
        buffer_.GradientFill(kGrey, kWhite, 3, screenPixels());
        buffer_.setClip(innerRegion2_);
        result = 4;
    } else if (!framedShape) {
        buffer_.setClip(innerRegion1_);
        result = 3;
    } else if (shape == ButtonShape::PictureOutlined || hovering_) {
        buffer_.frame(windowRegion_, shape == ButtonShape::PictureOutlined ? TranslateColor(backColor_) : kBlack);
        buffer_.setClip(innerRegion1_);
        result = 3;
    }
    return result;
}

bool lumoButtons_H::CustomClickMove()
{
    // Only Command-mode buttons with a known, non-None move step.
    if (customClick_ == ClickMove::None || !isKnown(customClick_) || mode_ != ButtonMode::Command)
        return false;
    const QPoint d = clickOffset(customClick_);
    const bool pushed = pressedLook();
    // The first pressed render moves the window by one step and marks kMoved. The release moves it
    // back by the same step, so repeated renders do not accumulate offsets.
    if (pushed && !flag(kMoved)) {
        move(pos() + d);
        setFlag(kMoved, true);
        // The pressed button shows its unchanged picture one pixel displaced.
        BackBuffer(false);
        if (!painting_)
            update();
        return true;
    }
    if (flag(kMoved) && !pushed) {
        move(pos() - d);
        setFlag(kMoved, false);
    }
    return false;
}

void lumoButtons_H::OutlineShape(Colour frameColour)
{
    const auto shape = buttonShape_;
    const bool pushed = pressedLook();
    const bool rounded = buttonStyle_ == ButtonStyle::RoundedBevel;
    if (isCustomShape(shape)) {
        // Custom shapes are outlined only while hovered and not pushed, or when marked as default.
        // A hover colour equal to the back colour draws nothing unless the style is RoundedBevel.
        if (hovering_ && !pushed) {
            const Colour c = rounded ? frameColour : hoverFaceColor_;
            if (c == TranslateColor(backColor_) && !rounded)
                return;
            frameRegion(surface_, windowRegion_, c);
        } else if (flag(kDefaultLook)) {
            const std::optional<QRegion>& inner = shape == ButtonShape::PictureShaded ? innerRegion2_ : innerRegion1_;
            // A checked default button is framed one shade darker than its pressed face, except in
            // RoundedBevel, which uses the given frame colour.
            const Colour c = value_ && !rounded ? Shade(pressedFaceColor_, -32, false) : frameColour;
            if (inner)
                frameRegion(surface_, *inner, c);
        }
        return;
    }
    // Other shapes get an inner frame only in RoundedBevel while not pushed, or an outer frame
    // when they are an outlined ellipse.
    if (rounded && !pushed) {
        if (innerRegion1_)
            frameRegion(surface_, *innerRegion1_, frameColour);
    } else if (shape == ButtonShape::OutlinedEllipse) {
        frameRegion(surface_, windowRegion_, frameColour);
    }
}
