#include "buttons/colour.h"

#include <QColor>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace vistrelo::buttons {

QRgb toQRgb(Colour rgb)
{
    return qRgb(redOf(rgb), greenOf(rgb), blueOf(rgb));
}

Colour fromQRgb(QRgb rgb)
{
    return rgbColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

Colour fromQColor(const QColor& colour)
{
    return fromQRgb(colour.rgb());
}

Colour systemColour(int index, const QPalette& palette)
{
    using P = QPalette;
    struct Entry {
        P::ColorGroup group;
        P::ColorRole role;
    };
    // Indexes of the classic system colour table, mapped onto the palette's roles.
    static const Entry table[] = {
        {P::Active, P::Button},             // 0 scroll bar
        {P::Active, P::Window},             // 1 desktop
        {P::Active, P::Highlight},          // 2 active caption
        {P::Inactive, P::Highlight},        // 3 inactive caption
        {P::Active, P::Window},             // 4 menu
        {P::Active, P::Base},               // 5 window
        {P::Active, P::Shadow},             // 6 window frame
        {P::Active, P::WindowText},         // 7 menu text
        {P::Active, P::Text},               // 8 window text
        {P::Active, P::HighlightedText},    // 9 caption text
        {P::Active, P::Window},             // 10 active border
        {P::Inactive, P::Window},           // 11 inactive border
        {P::Active, P::Mid},                // 12 application workspace
        {P::Active, P::Highlight},          // 13 highlight
        {P::Active, P::HighlightedText},    // 14 highlight text
        {P::Active, P::Button},             // 15 button face
        {P::Active, P::Dark},               // 16 button shadow
        {P::Disabled, P::Text},             // 17 grey text
        {P::Active, P::ButtonText},         // 18 button text
        {P::Inactive, P::HighlightedText},  // 19 inactive caption text
        {P::Active, P::Light},              // 20 button highlight
        {P::Active, P::Shadow},             // 21 3-D dark shadow
        {P::Active, P::Midlight},           // 22 3-D light
        {P::Active, P::ToolTipText},        // 23 tool tip text
        {P::Active, P::ToolTipBase},        // 24 tool tip background
        {P::Active, P::Window},             // 25 unused
        {P::Active, P::Link},               // 26 hot-tracked item
        {P::Active, P::Highlight},          // 27 active caption gradient
        {P::Inactive, P::Highlight},        // 28 inactive caption gradient
        {P::Active, P::Highlight},          // 29 menu highlight
        {P::Active, P::Window},             // 30 menu bar
    };
    if (index < 0 || index >= int(std::size(table)))
        return kBlack;
    return fromQColor(palette.color(table[index].group, table[index].role));
}

Colour TranslateColor(Colour c, const QPalette& palette)
{
    return isSystemColour(c) ? systemColour(c & 0xFF, palette) : c;
}

namespace {

// The green and blue bytes read through 255 and 65,280 rather than 256 and 65,536: a
// byte of 128 or more comes out one higher. Halves never occur (255 is odd).
double scaledGreen(Colour c) { return double(c & 0xFF00) / 255.0; }
double scaledBlue(Colour c) { return double(c & 0xFF0000) / 65280.0; }
int roundEven(double v) { return int(std::nearbyint(v)); }
int clampByte(int v) { return std::clamp(v, 0, 255); }

}  // namespace

Colour Shade(Colour c, std::int16_t delta, bool blueScaled)
{
    const int d = delta;
    const int red = (c & 0xFF) + d;
    const int green = roundEven(scaledGreen(c) + d);
    const int b0 = roundEven(scaledBlue(c));
    const int blue = blueScaled ? b0 + d * b0 / 192 : b0 + d;
    return rgbColour(clampByte(red), clampByte(green), clampByte(blue));
}

std::vector<Colour> GradientColors(Colour from, Colour to, int n)
{
    if (n < 1)
        return {};
    std::vector<Colour> table(std::size_t(n), from);
    const int m = n - 1;
    if (m == 0)
        return table;  // one entry: only the from colour

    float red = float(from & 0xFF);
    float green = float(scaledGreen(from));
    float blue = float(scaledBlue(from));
    const int endRed = to & 0xFF;
    const int endGreen = roundEven(scaledGreen(to));
    const int endBlue = roundEven(scaledBlue(to));
    const float stepRed = float((double(endRed) - double(red)) / m);
    const float stepGreen = float((double(endGreen) - double(green)) / m);
    const float stepBlue = float((double(endBlue) - double(blue)) / m);

    const auto advance = [](float& channel, float step) {
        channel = std::clamp(channel + step, 0.0f, 255.0f);
        return int(std::floor(channel));
    };
    for (int k = 1; k <= m; ++k) {
        const int r = advance(red, stepRed);
        const int g = advance(green, stepGreen);
        const int b = advance(blue, stepBlue);
        table[std::size_t(k)] = rgbColour(r, g, b);
    }
    return table;
}

}  // namespace vistrelo::buttons
