// Rays "from the view": from the main camera's position along its forward
// axis, through the physics service, skipping the colliders of the rig that
// casts them (the player's own capsule, lean point and anything under it).
#pragma once

#include <optional>

#include "platform/engine/engine.h"
#include "platform/services/physics/physics_service.h"

namespace shooter {

struct ViewRay {
    eng::Vec3 origin;
    eng::Vec3 direction;  // unit length
};

// The main camera's ray, or the fallback object's eye ray (its position and
// forward) when the scene has no main camera.
ViewRay ViewRayOf(const eng::Engine& engine, const eng::Transform& fallback);

// The nearest hit within `range` that is not part of `ignoreRoot`'s tree.
std::optional<eng::RaycastHit> RaycastIgnoring(eng::Engine& engine, eng::Vec3 origin, eng::Vec3 direction, float range,
                                               const eng::GameObject* ignoreRoot);

}  // namespace shooter
