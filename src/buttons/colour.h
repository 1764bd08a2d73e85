#pragma once

#include <QRgb>
#include <cstdint>
#include <vector>

class QColor;
class QPalette;

namespace vistrelo::buttons {

// A colour value as the button keeps it: 0x00BBGGRR (red in the low byte). A value with
// the top bit set names a system colour by its low byte.
using Colour = std::int32_t;

inline constexpr Colour kNoColour = -1;  // "same as fill" / "side not drawn"
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kGrey = 0x808080;
inline constexpr Colour kSystemButtonFace = Colour(0x8000000Fu);
inline constexpr Colour kSystemButtonText = Colour(0x80000012u);

constexpr bool isSystemColour(Colour c) { return c < 0; }
constexpr int redOf(Colour c) { return c & 0xFF; }
constexpr int greenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(Colour c) { return (c >> 16) & 0xFF; }
constexpr Colour rgbColour(int r, int g, int b) { return Colour(r | (g << 8) | (b << 16)); }

// The one place where the button's colour values meet Qt's.
QRgb toQRgb(Colour rgb);
Colour fromQRgb(QRgb rgb);
Colour fromQColor(const QColor& colour);

// The palette colour that stands for system colour `index` (0 when there is none).
Colour systemColour(int index, const QPalette& palette);

// RGB of `c`: system colours looked up in `palette`, anything else unchanged.
Colour TranslateColor(Colour c, const QPalette& palette);

// Lightens (delta > 0) or darkens (delta < 0) an RGB colour. Green and blue are scaled by
// 256/255 with rounding, red is not; with `blueScaled` blue moves by delta * blue / 192.
Colour Shade(Colour c, std::int16_t delta, bool blueScaled);

// `n` colours running from `from` (exactly, at index 0) towards `to`, accumulated in
// single precision and truncated per channel. n < 1 gives an empty table.
std::vector<Colour> GradientColors(Colour from, Colour to, int n);

}  // namespace vistrelo::buttons
