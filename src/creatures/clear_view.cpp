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
    if (range < 1e-3f) return true;
    // Reused between calls: creatures in reach check every frame. Room for a
    // crowded line of sight up front, so a ray that meets more than any
    // before does not grow it in the middle of play.
    static std::vector<eng::RaycastHit> hits = [] {
        std::vector<eng::RaycastHit> v;
        v.reserve(64);
        return v;
    }();
    physics->RaycastAll(from, (to - from) / range, range, hits);
    for (const eng::RaycastHit& h : hits) {
        if (!h.object) continue;
        if (h.object->transform().IsChildOf(creature.transform())) continue;
        if (h.object->transform().IsChildOf(player.transform())) continue;
        return false;
    }
    return true;
}

}  // namespace creatures
