#pragma once

namespace vistrelo {

// A rectangle in twips (1/1440 inch), the unit the window model keeps its geometry in.
// Plain data: the model that computes with it needs no widgets.
struct TwipsRect {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
};

}  // namespace vistrelo
