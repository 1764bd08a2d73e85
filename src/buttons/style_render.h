#pragma once

#include "buttons/bevel.h"
#include "buttons/button_codes.h"
#include "buttons/colour.h"

#include <QPoint>
#include <optional>
#include <vector>

namespace vistrelo::buttons {

// Everything a style looks at when it draws: the button's size and shape, its colours
// (already translated to RGB unless said otherwise) and its state.
struct RenderInput {
    int width = 0;
    int height = 0;
    ButtonStyle style = ButtonStyle::Classic;
    ButtonShape shape = ButtonShape::Rectangle;
    ButtonMode mode = ButtonMode::Command;
    int faceLeft = 0;   // the straight part of the face (0 and width for a rectangle)
    int faceRight = 0;

    bool enabled = true;
    bool value = false;
    bool held = false;
    bool hovering = false;
    bool over = false;
    bool pressed = false;
    bool defaultLook = false;
    bool showFocusRect = true;
    bool designing = false;  // the window is being designed

    int gradientMode = 0;
    Colour gradientColour = 0;
    Colour foreColour = 0;
    // The ForeColor and HoverForeColor properties as set (system colours untranslated).
    Colour foreColorProperty = 0;
    Colour hoverForeColorProperty = 0;
    Colour faceColor = 0;
    Colour pressedFaceColor = 0;
    Colour hoverFaceColor = 0;
    Colour checkedFaceColor = 0;
    Colour containerBackColor = 0;

    // The face the style paints, chosen by styleBackground().
    Colour face = 0;

    bool pressedLook() const { return pressed && over; }
    bool isCommand() const { return mode == ButtonMode::Command; }
    // Held down as a check box or option button, or checked: the sunken looks.
    bool heldOrChecked() const { return (held && !isCommand()) || value; }
};

// The faces of a button of `style` whose back and hover back colours are `back` and
// `hoverBack` (RGB).
struct FaceColours {
    Colour normal = 0;
    Colour pressed = 0;
    Colour hover = 0;
    Colour checked = 0;  // a checked box or option button
};
FaceColours faceColours(ButtonStyle style, Colour back, Colour hoverBack);

// The colours a style paints its background with.
struct Background {
    Colour face = 0;
    Colour gradient = 0;
};

// The first step of every style: its face and gradient colours.
Background styleBackground(const RenderInput& in);

// What Redraw does with the buffer after the style has drawn.
enum class RenderOutcome {
    ShowUnframed,    // show the buffer, no shape outline
    KeepShapeFrame,  // act on what the shape clip step gave (framing round shapes)
};

struct FocusRequest {
    Colour colour = kBlack;  // negative: black
    bool solid = false;      // false: the dotted, inverting frame
    bool aroundContent = false;
};

struct CornerPixel {
    QPoint at;
    Colour colour = 0;
};

// What one style draws over its background.
struct StyleDrawing {
    // Handed to the caption and picture step.
    Colour captionColour = kNoColour;
    bool valueFlag = false;
    bool modeFlag = false;
    // Stands in for HoverForeColor while the caption is drawn (style 7).
    std::optional<Colour> hoverCaptionColour;

    // Dotted outline of a round button while designed (style 5).
    std::optional<Colour> designerEllipse;

    bool drawEdges = false;
    EdgeColours edgeColours{};  // entry 12 is also the frame colour of shapes 6 to 8
    int outerPenStyle = -1;
    std::vector<CornerPixel> corners;

    std::optional<FocusRequest> focus;
    RenderOutcome outcome = RenderOutcome::ShowUnframed;
};

// The edge state the background step leaves: 2 pressed look, 1 default look, else 0.
int initialEdgeState(const RenderInput& in);

// The eight styles. `in.face` is the face from styleBackground().
StyleDrawing renderClassic(const RenderInput& in);         // 0: classic raised button
StyleDrawing renderTwoLineBevel(const RenderInput& in);    // 1: two-line bevel, black frame
StyleDrawing renderRoundedBevel(const RenderInput& in);    // 2: the program's look
StyleDrawing renderThinFrame(const RenderInput& in);       // 3: flat, thin light-and-dark frame
StyleDrawing renderSingleFrame(const RenderInput& in);     // 4: flat, one raised or sunken frame
StyleDrawing renderFlatUntilHover(const RenderInput& in);  // 5: flat until the pointer comes
StyleDrawing renderSoftBevel(const RenderInput& in);       // 6: two soft rings
StyleDrawing renderDarkening(const RenderInput& in);       // 7: raised, dark when pressed

// The renderer of `in.style`; an unknown style draws nothing over the background.
StyleDrawing renderStyle(const RenderInput& in);

// Draws the bevel and the corner pixels of `drawing` on `buffer`.
void drawStyleEdges(BackBuffer& buffer, const RenderInput& in, const StyleDrawing& drawing);

}  // namespace vistrelo::buttons
