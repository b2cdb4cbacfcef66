// Image: a coloured rectangle, optionally showing a named picture and filled
// in part (health bars). Shown while the component is enabled.
//
// Images take clicks by default (`raycastTarget`), so a panel background
// covers the buttons behind it.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class Image : public Component {
public:
    Color color = Color::White();
    std::string picture;  // a picture name; empty draws a plain rectangle
    // 0..1. SetFillAmount clamps; a value written directly (scene data, the
    // console) is clamped by the UI service on its next pass.
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::None;
    int32_t fillOrigin = 0;  // 0: from the left (top); 1: from the right (bottom)
    bool raycastTarget = true;

    static void Describe(TypeBuilder<Image>& t);

    void SetFillAmount(float fill);
    void SetPicture(std::string name) { picture = std::move(name); }
    // Puts a directly written fill back into 0..1 (NaN reads as 0).
    void ClampFill() { SetFillAmount(fillAmount); }
};

}  // namespace eng
