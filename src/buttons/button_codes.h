#pragma once

namespace vistrelo::buttons {

// Typed codes of the button's properties. Their values are the numbers saved with the
// window definitions; they turn into numbers only where properties are saved and loaded.

// How the caption is drawn.
enum class CaptionEffect { Flat = 0, Embossed = 1, Engraved = 2 };

// Where the picture goes.
enum class PicturePlace {
    Left = 0,               // at the left edge
    LeftOfCaption = 1,      // left of the caption, the two centred as one group
    Right = 2,              // at the right edge
    RightOfCaption = 3,     // right of the caption
    AboveCaption = 4,       // top centre; forces a centred caption
    BelowCaption = 5,       // bottom centre; forces a centred caption
};

}  // namespace vistrelo::buttons
