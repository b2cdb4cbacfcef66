/*
 * Exposes the plane's size to the type registry as "size".
 */
#include "platform/engine/water.h"

namespace eng {

void Water::Describe(TypeBuilder<Water>& t) { t.field("size", &Water::size); }

}  // namespace eng
