#pragma once

#include "buttons/back_buffer.h"
#include "buttons/button_codes.h"

#include <QSize>
#include <functional>

namespace vistrelo::buttons {

// The part of the button the caption and picture are laid out in. Slanted shapes reach a
// third of the way into their slanted parts; custom shapes keep 3 pixels clear each side.
struct ContentArea {
    int left = 0;
    int rightLimit = 0;
    int width = 0;
};
ContentArea contentArea(ButtonShape shape, int SW, int faceLeft, int faceRight);

struct CaptionLayoutInput {
    int SW = 0;
    int SH = 0;
    ButtonShape shape = ButtonShape::Rectangle;
    int faceLeft = 0;
    int faceRight = 0;
    bool hasCaption = false;
    int captionAlign = 2;  // 0 left, 1 right, 2 centre
    CaptionEffect captionStyle = CaptionEffect::Flat;  // the effects need room for the shadow pair
    bool hasPicture = false;
    PicturePlace pictureAlign = PicturePlace::Left;
    int imgSize = 16;
    QSize pictureSize;  // natural size, for fitting at imgSize 48
};

struct CaptionLayout {
    PixelRect captionRect;
    PixelRect pictureRect;
    // The picture must be scaled anew to pictureRect (stretched and fitted sizes).
    bool rebuildPicture = false;
};

// Measures the caption word-wrapped to at most maxW pixels wide, starting from a block of
// maxW x maxH; returns the measured block's size.
using CaptionMeasure = std::function<QSize(int maxW, int maxH)>;

// The most characters of a caption a button of SW x SH pixels could show, with lines
// `lineSpacing` apart: every shown character takes at least a pixel of a line, and an
// access-key "&&" takes two characters for one. Laying out more (a 1 MiB channel name)
// only costs time on every redraw.
qsizetype captionCharacterLimit(int SW, int SH, int lineSpacing);

// Where the caption and the picture go on a button.
CaptionLayout layoutCaption(const CaptionLayoutInput& in, const CaptionMeasure& measure);

}  // namespace vistrelo::buttons
