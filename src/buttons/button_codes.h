#pragma once

namespace vistrelo::buttons {

// Typed codes of the button's properties. Their values are the numbers saved with the
// window definitions; they turn into numbers only where properties are saved and loaded.

// The eight looks.
enum class ButtonStyle {
    Classic = 0,         // a classic raised button
    TwoLineBevel = 1,    // two-line bevel with a black frame
    RoundedBevel = 2,    // rounded bevel with fixed state colours: the program's own look
    ThinFrame = 3,       // flat face with a thin light-and-dark frame
    SingleFrame = 4,     // flat face with a single raised or sunken frame
    FlatUntilHover = 5,  // flat until the pointer is over it
    SoftBevel = 6,       // soft two-ring bevel
    Darkening = 7,       // raised face that turns dark when pressed or checked
};

// What a click does with the button's Value.
enum class ButtonMode { Command = 0, CheckBox = 1, OptionButton = 2 };

// The window's outline.
enum class ButtonShape {
    Rectangle = 0,
    SlantedLeft = 1,      // the left edge slants
    SlantedRight = 2,     // the right edge slants
    Parallelogram = 3,    // both edges slant
    ShadedEllipse = 4,    // ellipse with a shaded edge
    ShadedEllipse2 = 5,   // the same as ShadedEllipse
    OutlinedEllipse = 6,  // ellipse with a black outline
    PictureOutlined = 7,  // cut from the picture, outlined in the back colour
    PictureShaded = 8,    // cut from the picture, with a shaded edge
};

// How a command button of a custom shape moves its window while pressed, one pixel,
// instead of showing the pressed look.
enum class ClickMove { None = 0, Up = 1, UpRight = 2, UpLeft = 3, DownRight = 4, DownLeft = 5, Right = 6, Down = 7, Left = 8 };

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

// The saved number of a code.
template <typename Code>
constexpr int codeNumber(Code code)
{
    return static_cast<int>(code);
}

// Whether a code names one of its values (a code made from an outside number may not).
template <typename Code>
constexpr bool isKnownCode(Code code, Code last)
{
    return codeNumber(code) >= 0 && codeNumber(code) <= codeNumber(last);
}
constexpr bool isKnown(ButtonStyle code) { return isKnownCode(code, ButtonStyle::Darkening); }
constexpr bool isKnown(ButtonMode code) { return isKnownCode(code, ButtonMode::OptionButton); }
constexpr bool isKnown(ButtonShape code) { return isKnownCode(code, ButtonShape::PictureShaded); }
constexpr bool isKnown(ClickMove code) { return isKnownCode(code, ClickMove::Left); }
constexpr bool isKnown(CaptionEffect code) { return isKnownCode(code, CaptionEffect::Engraved); }
constexpr bool isKnown(PicturePlace code) { return isKnownCode(code, PicturePlace::BelowCaption); }

// Groups of shapes. Rectangles and slanted shapes get bevels; ellipses and custom shapes
// get their outline from the shape framing.
constexpr bool isSlanted(ButtonShape shape)
{
    return shape == ButtonShape::SlantedLeft || shape == ButtonShape::SlantedRight ||
           shape == ButtonShape::Parallelogram;
}
constexpr bool isEllipse(ButtonShape shape)
{
    return shape == ButtonShape::ShadedEllipse || shape == ButtonShape::ShadedEllipse2 ||
           shape == ButtonShape::OutlinedEllipse;
}
constexpr bool isCustomShape(ButtonShape shape)
{
    return shape == ButtonShape::PictureOutlined || shape == ButtonShape::PictureShaded;
}
constexpr bool hasStraightEdges(ButtonShape shape)
{
    return shape == ButtonShape::Rectangle || isSlanted(shape);
}
// The left edge slants (shapes 1 and 3), the right edge slants (shapes 2 and 3).
constexpr bool slantsLeft(ButtonShape shape)
{
    return shape == ButtonShape::SlantedLeft || shape == ButtonShape::Parallelogram;
}
constexpr bool slantsRight(ButtonShape shape)
{
    return shape == ButtonShape::SlantedRight || shape == ButtonShape::Parallelogram;
}

}  // namespace vistrelo::buttons
