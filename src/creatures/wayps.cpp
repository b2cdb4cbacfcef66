/*
 * Describes no fields or operations, since the component has none.
 */
#include "creatures/wayps.h"

namespace creatures {

void wayps::Describe(eng::TypeBuilder<wayps>&) {}

}  // namespace creatures
