// Text: a line (or lines) of text drawn in its rectangle.
//
// Labels never take clicks unless `raycastTarget` is set, so a caption on a
// button does not stop the click reaching the button.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class Text : public Component {
public:
    std::string text;
    float fontSize = 14;  // reference pixels
    Color color = Color::White();
    TextAlign alignment = TextAlign::TopLeft;
    bool raycastTarget = false;

    static void Describe(TypeBuilder<Text>& t);
};

}  // namespace eng
