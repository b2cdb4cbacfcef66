#include "platform/packages/shooter/view_ray.h"

#include <vector>

#include "platform/packages/shooter/player_camera_rig.h"

namespace shooter {

ViewRay ViewRayOf(const eng::Engine& engine, const eng::Transform& fallback) {
    const eng::GameObject* cam = FindMainCamera(engine);
    const eng::Transform& t = cam ? cam->transform() : fallback;
    return {t.position(), eng::Normalize(t.forward())};
}

std::optional<eng::RaycastHit> RaycastIgnoring(eng::Engine& engine, eng::Vec3 origin, eng::Vec3 direction,
                                               float range, const eng::GameObject* ignoreRoot) {
    eng::PhysicsService* physics = engine.service<eng::PhysicsService>();
    if (!physics || range <= 0) return std::nullopt;
    // Reused between calls: guns fire every few frames and should not allocate.
    static std::vector<eng::RaycastHit> hits;
    physics->RaycastAll(origin, direction, range, hits);
    for (const eng::RaycastHit& h : hits) {
        if (!h.object) continue;
        if (ignoreRoot && h.object->transform().IsChildOf(ignoreRoot->transform())) continue;
        return h;
    }
    return std::nullopt;
}

}  // namespace shooter
