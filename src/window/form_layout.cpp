/*
 * Builds the design layout: seven label and button rows, each 600 twips below the last, the first
 * at top 480.
 */
#include "window/form_layout.h"

namespace vistrelo::window {

FormLayout FormLayout::design()
{
    FormLayout layout;
    for (std::size_t i = 0; i < layout.Label1.size(); ++i) {
        const float top = 480.0f + 600.0f * static_cast<float>(i);
        layout.Label1[i] = {7560, top, 795, 495};
        layout.lumoButtons_H1[i] = {8370, top, 3135, 615};
    }
    return layout;
}

}  // namespace vistrelo::window
