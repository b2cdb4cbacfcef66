/*
 * Registers the label's fields by name; the UI service reads them when it builds draw items.
 */
#include "platform/services/ui/text.h"

namespace eng {

void Text::Describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("color", &Text::color);
    t.field("alignment", &Text::alignment);
    t.field("raycastTarget", &Text::raycastTarget);
}

}  // namespace eng
