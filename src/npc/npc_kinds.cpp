/*
 * Registers AI with the engine's type registry as "AI".
 */
#include "npc/npc_kinds.h"

#include "npc/ai.h"
#include "platform/engine/type_registry.h"

namespace npc {

void RegisterNpcKinds() { eng::RegisterKind<AI>("AI"); }

}  // namespace npc
