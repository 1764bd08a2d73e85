#include "window/form_layout.h"

namespace vistrelo::window {

FormLayout FormLayout::design()
{
    FormLayout layout;
    for (int i = 0; i < 7; ++i) {
        const float top = 480 + 600 * i;
        layout.Label1[i] = {7560, top, 795, 495};
        layout.lumoButtons_H1[i] = {8370, top, 3135, 615};
    }
    return layout;
}

}  // namespace vistrelo::window
