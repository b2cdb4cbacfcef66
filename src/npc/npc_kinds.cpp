#include "npc/npc_kinds.h"

#include "platform/engine/type_registry.h"

namespace npc {

void RegisterNpcKinds() {}

}  // namespace npc
