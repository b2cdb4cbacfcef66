/*
 * Takes the view's origin and unit direction, and casts rays through the physics service past one
 * object tree.
 */
#include "platform/packages/shooter/view_ray.h"

#include "platform/packages/shooter/player_camera_rig.h"

namespace shooter {

ViewRay ViewRayOf(const eng::Engine& engine, const eng::Transform& fallback) {
    const eng::GameObject* cam = FindMainCamera(engine);
    const eng::Transform& t = cam ? cam->transform() : fallback;
    return {t.position(), eng::Normalize(t.forward())};
}

std::optional<eng::RaycastHit> RaycastIgnoring(eng::Engine& engine, eng::Vec3 origin, eng::Vec3 direction, float range,
                                               const eng::GameObject* ignoreRoot) {
    eng::PhysicsService* physics = engine.service<eng::PhysicsService>();
    // No physics service, or a range of zero or less, looks the same to the caller as a ray that
    // struck nothing.
    if (!physics || range <= 0) return std::nullopt;
    return physics->RaycastIgnoring(origin, direction, range, ignoreRoot ? &ignoreRoot->transform() : nullptr);
}

}  // namespace shooter
