/*
 * Tests points against a box of water. Each Update looks up the player and the main camera, runs
 * both positions through SurfaceAbove, and passes a change of the camera's state on to the rig.
 */
#include "platform/packages/shooter/water_zone.h"

#include "platform/services/physics/collider.h"
#include "platform/packages/shooter/player_camera_rig.h"

namespace shooter {

void WaterZone::Describe(eng::TypeBuilder<WaterZone>& t) {
    t.field("size", &WaterZone::size);
    t.state("viewUnderwater", &WaterZone::viewUnderwater);
    t.state("playerInside", &WaterZone::playerInside);
}

std::optional<float> WaterZone::SurfaceAbove(eng::Vec3 p) const {
    eng::Bounds b;
    // A disabled collider counts as none, and `size` takes over.
    if (const eng::Collider* c = GetComponent<eng::Collider>(); c && c->enabled()) b = c->bounds();
    else b = {transform().position(), size * 0.5f};
    const eng::Vec3 lo = b.min(), hi = b.max();
    // The slack is below the floor only: with a box from y -2 to 2, a point at -2.4 still gets 2,
    // one at -2.6 nothing.
    if (p.x < lo.x || p.x > hi.x || p.z < lo.z || p.z > hi.z || p.y > hi.y || p.y < lo.y - 0.5f) return std::nullopt;
    return hi.y;
}

void WaterZone::Update() {
    const eng::GameObject* player = engine().objects().FindWithTag("Player");
    playerInside = player && SurfaceAbove(player->transform().position()).has_value();
    const eng::GameObject* cam = FindMainCamera(engine());
    bool under = false;
    if (cam) {
        const eng::Vec3 eye = cam->transform().position();
        if (auto level = SurfaceAbove(eye)) under = eye.y < *level;
    }
    SetViewUnderwater(under);
}

// Update no longer runs on a disabled zone, so without this the rig would stay underwater.
void WaterZone::OnDisable() { SetViewUnderwater(false); }

void WaterZone::SetViewUnderwater(bool under) {
    if (under == viewUnderwater) return;
    viewUnderwater = under;
    if (PlayerCameraRig* rig = FindPlayerCameraRig(engine())) rig->SetViewUnderwater(under);
}

}  // namespace shooter
