/*
 * Registers this package's two component classes with the engine's type registry, each under a
 * string equal to its class name.
 */
#include "platform/packages/creaturepack/creaturepack_kinds.h"

#include "platform/engine/type_registry.h"
#include "platform/packages/creaturepack/bone_colliders.h"
#include "platform/packages/creaturepack/creature_controller.h"

namespace creaturepack {

void RegisterCreaturepackKinds() {
    eng::RegisterKind<CreatureController>("CreatureController");
    eng::RegisterKind<BoneColliders>("BoneColliders");
}

}  // namespace creaturepack
