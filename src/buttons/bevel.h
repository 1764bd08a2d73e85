#pragma once

#include "buttons/back_buffer.h"
#include "buttons/button_codes.h"

#include <QPoint>
#include <array>

namespace vistrelo::buttons {

// The bevel of a rectangular or slanted button: three rings of one-pixel lines, inner,
// middle and outer, each with a left, top, right and bottom side.
using EdgePoints = std::array<QPoint, 16>;
// Side colours 1..12 (0 unused): 1-4 the inner ring's left, top, right and bottom, 5-8 the
// middle ring's, 9-12 the outer ring's. kNoColour leaves a side undrawn.
using EdgeColours = std::array<Colour, 13>;

// The corners of the three rings on a SW x SH rectangular or slanted button whose straight face
// runs from faceLeft to faceRight. On a rectangle the rings are (2, 2)-(SW - 3, SH - 3),
// (1, 1)-(SW - 2, SH - 2) and (0, 0)-(SW - 1, SH - 1).
EdgePoints edgePoints(int SW, int SH, int faceLeft, int faceRight, ButtonShape shape);

// Draws the rings in their colours; `outerPenStyle` (a PenStyle, or -1 for solid) is the
// outer ring's pen. The bottom of the outer ring is drawn once more to its full length,
// which on slanted shapes completes the bottom edge, in the pen selected last (with no side
// drawn, the one the surface already held).
void drawEdges(BackBuffer& buffer, const EdgePoints& points, const EdgeColours& colours, int outerPenStyle);

}  // namespace vistrelo::buttons
