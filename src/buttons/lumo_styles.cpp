// The focus indicator the styles ask for: a dotted or solid frame inside the face or
// around the caption, or a line along a slanted button's edges.
#include "buttons/lumo_buttons_h.h"

using namespace vistrelo::buttons;

void lumoButtons_H::DrawFocus(const FocusRequest& request)
{
    const auto shape = buttonShape_;
    if (!flag(kDefaultLook) || isCustomShape(shape))
        return;
    bool aroundContent = request.aroundContent;
    if (isEllipse(shape)) {
        if (buttonStyle_ == ButtonStyle::RoundedBevel)
            return;
        aroundContent = true;
    }
    const int buttonWidth = width();
    const int buttonHeight = height();
    const int faceLeft = faceLeft_;
    const int faceRight = faceRight_;
    // A colour left unset comes out black.
    selectPen(request.colour < 0 ? kBlack : request.colour);

    if (isSlanted(shape)) {
        // Slanted shapes follow their edges with a solid line whatever `solid` says.
        const int slantLeft = faceLeft != 0 ? 1 : 0;
        const int slantRight = buttonWidth > faceRight ? 1 : 0;
        buffer_.polyline({QPoint(faceLeft + 4 - 6 * slantLeft, buttonHeight - 5), QPoint(slantLeft == 1 ? 8 : 4, 4),
                          QPoint(faceRight + 4 * slantRight - 5, 4),
                          QPoint(buttonWidth - 5 - 6 * slantRight, buttonHeight - 5),
                          QPoint(faceLeft - 4 * slantLeft + 3, buttonHeight - 5)});
        return;
    }

    PixelRect frame{faceLeft + 4, 4, faceRight - 4, buttonHeight - 4};
    if (aroundContent) {
        if (!caption_.isEmpty()) {
            frame = captionRect_;
        } else {
            frame = pictureRect_;
            frame.bottom = std::min(frame.bottom, buttonHeight - 4);
            frame.right = std::min(frame.right, buttonWidth - 4);
        }
        // One pixel out where the caption reaches the face's margins, else two; one more
        // down (and, on bevelled shapes, right) while the content is shifted.
        const int margin = captionRect_.right >= faceRight - 4 || captionRect_.left <= faceLeft + 4 ? 1 : 2;
        const int shifted = (value_ || pressedLook()) && buttonStyle_ != ButtonStyle::ThinFrame ? 1 : 0;
        const int bevelled = hasStraightEdges(shape) ? 1 : 0;
        frame = PixelRect{frame.left + bevelled * shifted - margin, frame.top + shifted - margin,
                          frame.right + margin + 2 * bevelled * shifted, frame.bottom + margin + 2 * shifted};
    }
    if (!request.solid) {
        buffer_.invertFocusFrame(frame);
    } else if (aroundContent) {
        buffer_.polyline({QPoint(frame.left, frame.top), QPoint(frame.right - 1, frame.top),
                          QPoint(frame.right - 1, frame.bottom - 1), QPoint(frame.left, frame.bottom - 1),
                          QPoint(frame.left, frame.top)});
    } else {
        buffer_.polyline({QPoint(frame.left, frame.bottom), QPoint(frame.left, frame.top),
                          QPoint(frame.right, frame.top), QPoint(frame.right, frame.bottom),
                          QPoint(frame.left, frame.bottom)});
    }
}
