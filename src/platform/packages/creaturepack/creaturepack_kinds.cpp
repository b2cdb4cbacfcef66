#include "platform/packages/creaturepack/creaturepack_kinds.h"

#include "platform/engine/type_registry.h"

namespace creaturepack {

void RegisterCreaturepackKinds() {}

}  // namespace creaturepack
