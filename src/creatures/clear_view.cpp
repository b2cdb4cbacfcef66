/*
 * Tests the straight line from the player's eye height to the creature's body height for
 * obstacles, passing both objects' transforms to the ray query so that they do not count as
 * obstacles.
 */
#include "creatures/clear_view.h"

#include "platform/engine/engine.h"
#include "platform/services/physics/physics_service.h"

namespace creatures {

bool HasClearView(eng::Engine& engine, const eng::GameObject& creature, const eng::GameObject& player) {
    eng::PhysicsService* physics = engine.service<eng::PhysicsService>();
    if (!physics) return true;  // no physics, nothing can be in the way
    const eng::Vec3 from = player.transform().position() + eng::Vec3{0, kPlayerEyeHeight, 0};
    const eng::Vec3 to = creature.transform().position() + eng::Vec3{0, kCreatureBodyHeight, 0};
    const float range = eng::Length(to - from);
    // Protects the division below: points this close give no usable direction, and nothing fits
    // between them.
    if (range < 1e-3f) return true;
    return !physics->IsRayBlocked(from, (to - from) / range, range, &creature.transform(), &player.transform());
}

}  // namespace creatures
