/*
 * Turns look movement, view bob and sprinting into a target offset for the gun, eases two stored
 * offsets toward it, and writes the sum with the rest position as the object's local position. The
 * inputs are read from components on the parents, and a missing one simply adds nothing. Running
 * in LateUpdate lets it use the look deltas MouseLook wrote in this frame's Update.
 */
#include "platform/packages/shooter/gun_sway.h"

#include "platform/packages/shooter/aiming.h"
#include "platform/packages/shooter/camera_bob.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/mouse_look.h"

namespace shooter {

void GunSway::Describe(eng::TypeBuilder<GunSway>& t) {
    t.field("restPosition", &GunSway::restPosition);
    t.field("swayAmount", &GunSway::swayAmount);
    t.field("maxSway", &GunSway::maxSway);
    t.field("smoothing", &GunSway::smoothing);
    t.field("bobAmount", &GunSway::bobAmount);
    t.field("sprintLower", &GunSway::sprintLower);
    t.field("zoomSteady", &GunSway::zoomSteady);
    t.state("localSide", &GunSway::localSide);
    t.state("localRaise", &GunSway::localRaise);
}

void GunSway::LateUpdate() {
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    const MouseLook* look = gameObject().GetComponentInParent<MouseLook>();
    const CameraBob* bob = gameObject().GetComponentInParent<CameraBob>();
    const FpsPlayer* player = gameObject().GetComponentInParent<FpsPlayer>();
    const Aiming* aim = player ? player->GetComponent<Aiming>() : nullptr;
    const float steady = (player && player->zoomed) ? zoomSteady : 1.0f;

    float side = 0, lift = 0;
    if (look) {
        // The minus sign makes the gun trail the view. The clamp comes before the zoom share: 20
        // degrees gives 0.08, cut to 0.05, and 0.0125 when zoomed.
        side = eng::Clamp(-look->horizontalDelta * swayAmount, -maxSway, maxSway) * steady;
        lift = eng::Clamp(-look->verticalDelta * swayAmount, -maxSway, maxSway) * steady;
    }
    if (bob) {
        side += bob->animPosition.x * bobAmount * steady;
        lift += bob->animPosition.y * bobAmount * steady;
    }
    if (aim) lift -= aim->raise * sprintLower;
    // Capped at 1 so that a long frame lands on the target instead of overshooting: 8 per second
    // over 0.2 s would be 1.6.
    const float k = eng::Clamp01(smoothing * dt);
    localSide += (side - localSide) * k;
    localRaise += (lift - localRaise) * k;
    // The landing dip is short (a third of a second): smoothing would flatten
    // it, so it goes onto the gun as it comes. Negative lowers the gun.
    const float dip = aim ? aim->jumpAmount : 0.0f;
    transform().SetLocalPosition(restPosition + eng::Vec3{localSide, localRaise + dip, 0});
}

}  // namespace shooter
