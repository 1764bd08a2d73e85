#include "buttons/bevel.h"

namespace vistrelo::buttons {

EdgePoints edgePoints(int SW, int SH, int faceLeft, int faceRight, ButtonShape shape)
{
    const int L = faceLeft;
    const int R = faceRight;
    const int dx = slantsLeft(shape) ? 1 : 0;
    const int dy = slantsRight(shape) ? 1 : 0;
    EdgePoints p;
    p[0] = QPoint(L + 2 - 4 * dx, SH - 3);
    p[1] = QPoint(2 + 2 * dx, 2);
    p[2] = QPoint(R - 3 + 3 * dy, 2);
    p[3] = QPoint(SW - 3 - 3 * dy, SH - 3);
    p[4] = QPoint(L + 1 - 4 * dx, SH - 3);
    p[5] = p[0] + QPoint(dx - 1, 1);
    p[6] = p[1] + QPoint(-dx - 1, -1);
    p[7] = p[2] + QPoint(1 - dy, -1);
    p[8] = p[3] + QPoint(dy + 1, 1);
    p[9] = p[4] + QPoint(-1, 1);
    p[10] = QPoint(L - dx, SH - 1 + dx);
    p[11] = QPoint(0, 0);
    p[12] = QPoint(R - 1 + dy, 0);
    p[13] = QPoint(SW - 1, SH - 1 + dy);
    p[14] = QPoint(L - 2 * dx - 1, SH - 1);
    p[15] = QPoint(SW - 1, SH - 1);
    return p;
}

void drawEdges(BackBuffer& buffer, const EdgePoints& points, const EdgeColours& colours, int outerPenStyle)
{
    // Segment k (1..12) runs from its start point to the next one; 4->5 and 9->10 are not
    // sides of any ring.
    static constexpr int kStart[13] = {0, 0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13};
    bool penChosen = false;
    Colour last = kNoColour;
    for (int side = 1; side <= 12; ++side) {
        const Colour c = colours[std::size_t(side)];
        if (c < 0)
            continue;
        if (!penChosen || c != last) {
            const bool outer = side >= 9;
            buffer.selectPen(Pen{c, 1, outer && outerPenStyle >= 0 ? outerPenStyle : kPenSolid});
            penChosen = true;
            last = c;
        }
        const int from = kStart[side];
        buffer.moveTo(points[std::size_t(from)]);
        buffer.lineTo(points[std::size_t(from + 1)]);
    }
    // Always drawn, even with no side drawn: then in whatever pen the surface held last
    // (on a frameless style-5 button, the last fill's or gradient stripe's colour).
    buffer.moveTo(points[14]);
    buffer.lineTo(points[15]);
}

}  // namespace vistrelo::buttons
