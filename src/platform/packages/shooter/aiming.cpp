/*
 * Eases three values each frame: a sideways sway that follows look input, a raise value that
 * follows sprinting, and the main camera's field of view. Sway and raise come first and need no
 * camera, while the zoom step runs only with a camera and a positive default field of view. The
 * bob scales are plain settings that CameraBob reads from here.
 */
#include "platform/packages/shooter/aiming.h"

#include "platform/engine/camera.h"
#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/player_camera_rig.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"

namespace shooter {

void Aiming::Describe(eng::TypeBuilder<Aiming>& t) {
    t.field("camPositionBob", &Aiming::camPositionBob);
    t.field("camAngleBob", &Aiming::camAngleBob);
    t.field("sprintStrafeRoll", &Aiming::sprintStrafeRoll);
    t.field("walkStrafeRoll", &Aiming::walkStrafeRoll);
    t.field("lookRoll", &Aiming::lookRoll);
    t.field("slowMotionLookRoll", &Aiming::slowMotionLookRoll);
    t.field("swimLookRoll", &Aiming::swimLookRoll);
    t.field("rollReturnSpeed", &Aiming::rollReturnSpeed);
    t.field("swimRollReturnSpeed", &Aiming::swimRollReturnSpeed);
    t.field("sideSwayAmount", &Aiming::sideSwayAmount);
    t.field("swaySmoothing", &Aiming::swaySmoothing);
    t.field("sprintRaise", &Aiming::sprintRaise);
    t.field("zoomSpeed", &Aiming::zoomSpeed);
    t.field("defaultFieldOfView", &Aiming::defaultFieldOfView);
    t.state("sideSway", &Aiming::sideSway);
    t.state("raise", &Aiming::raise);
    t.state("jumpAmount", &Aiming::jumpAmount);
}

void Aiming::Start() {
    // A positive value set beforehand wins over the camera's own. If no camera is found it stays
    // 0, and Update then leaves the field of view alone.
    if (defaultFieldOfView <= 0)
        if (eng::GameObject* cam = FindMainCamera(engine()))
            if (eng::Camera* c = cam->GetComponent<eng::Camera>()) defaultFieldOfView = c->fieldOfView;
}

void Aiming::Update() {
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    float look = 0;
    if (FpsInput* in = GetComponent<FpsInput>()) look = in->Sample().lookX;
    const FpsMovement* mv = GetComponent<FpsMovement>();
    const FpsPlayer* player = GetComponent<FpsPlayer>();
    // Clamped so that a long frame lands on the target instead of passing it: with a smoothing of
    // 8, frames of 0.125 s or more give 1.
    const float k = eng::Clamp01(swaySmoothing * dt);
    sideSway += (eng::Clamp(look * sideSwayAmount, -1.0f, 1.0f) - sideSway) * k;
    raise += (((mv && mv->sprinting) ? sprintRaise : 0.0f) - raise) * k;

    eng::GameObject* cam = FindMainCamera(engine());
    eng::Camera* camera = cam ? cam->GetComponent<eng::Camera>() : nullptr;
    if (!camera || defaultFieldOfView <= 0) return;
    float target = defaultFieldOfView;
    if (player && player->zoomed)
        if (WeaponsManager* wm = player->weaponsManager())
            if (const Weapon* w = wm->currentWeapon(); w && w->zoomFieldOfView > 0) target = w->zoomFieldOfView;
    // Easing starts from the camera's current value, so a zoom released halfway turns back from
    // there without a jump.
    camera->fieldOfView = eng::Lerp(camera->fieldOfView, target, zoomSpeed * dt);
}

}  // namespace shooter
