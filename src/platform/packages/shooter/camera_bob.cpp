/*
 * Turns the distance the player walks into a swinging camera offset and, when no player camera rig
 * exists, writes it to the pivot and the camera. Update advances the phase and sets animPosition
 * and animAngles; LateUpdate combines them with the movement's height and lean. The movement
 * component is looked up anew on each call, so no pointer to it is kept.
 */
#include "platform/packages/shooter/camera_bob.h"

#include <cmath>

#include "platform/packages/shooter/aiming.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/player_camera_rig.h"

namespace shooter {

namespace {
// The search starts at the parent, so a movement component on the pivot itself is not found; a
// pivot without a parent gives null.
FpsMovement* MovementAbove(const eng::Transform& pivot) {
    eng::Transform* parent = pivot.parent();
    return parent ? parent->gameObject().GetComponentInParent<FpsMovement>() : nullptr;
}
}  // namespace

void CameraBob::Describe(eng::TypeBuilder<CameraBob>& t) {
    t.field("stepLength", &CameraBob::stepLength);
    t.field("positionAmplitude", &CameraBob::positionAmplitude);
    t.field("angleAmplitude", &CameraBob::angleAmplitude);
    t.field("sprintFactor", &CameraBob::sprintFactor);
    t.field("crouchFactor", &CameraBob::crouchFactor);
    t.field("returnSpeed", &CameraBob::returnSpeed);
    t.field("leanRoll", &CameraBob::leanRoll);
    t.state("animPosition", &CameraBob::animPosition);
    t.state("animAngles", &CameraBob::animAngles);
    t.state("bobPhase", &CameraBob::bobPhase);
    t.state("placesCamera", &CameraBob::placesCamera);
    t.state("cameraOffsetHeight", &CameraBob::cameraOffsetHeight);
}

void CameraBob::Start() {
    // Begins at the movement's height, so the view does not glide up from 0 in the first frames.
    if (const FpsMovement* mv = MovementAbove(transform())) cameraOffsetHeight = mv->cameraHeight;
}

void CameraBob::Update() {
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    const FpsMovement* mv = MovementAbove(transform());
    const bool walking = mv && mv->moving && mv->grounded;
    if (walking && stepLength > 0) {
        const float speed = std::sqrt(mv->velocity.x * mv->velocity.x + mv->velocity.z * mv->velocity.z);
        // Phase follows distance, not time: at speed 3.4 with a stepLength of 1.7, 0.25 s adds
        // half a cycle, which is pi. The wrap keeps the value small, so precision holds on long
        // walks.
        bobPhase = std::fmod(bobPhase + speed * dt / stepLength * 2 * eng::kPi, 2 * eng::kPi);
        const float scale = mv->sprinting ? sprintFactor : (mv->crouched || mv->prone) ? crouchFactor : 1.0f;
        // Sideways once per cycle, vertically twice (once per footfall).
        const float side = std::sin(bobPhase), step = std::sin(2 * bobPhase);
        // The negated absolute value lets the view dip but not rise above rest: the default
        // amplitude 0.05 while sprinting at 1.4 reaches down to -0.07.
        animPosition = {side * positionAmplitude.x * scale, -std::abs(side) * positionAmplitude.y * scale};
        animAngles = {step * angleAmplitude.x * scale, side * angleAmplitude.y * scale,
                      side * angleAmplitude.z * scale};
    } else {
        const float k = eng::Clamp01(returnSpeed * dt);
        animPosition = animPosition * (1 - k);
        animAngles = animAngles * (1 - k);
        // Moving through the air keeps the phase, so the stride resumes where it left off on
        // landing. Standing still resets it to 0, where both sines are 0 and the next walk starts
        // without a jump.
        if (!mv || !mv->moving) bobPhase = 0;
    }
}

void CameraBob::LateUpdate() {
    eng::GameObject* cam = FindMainCamera(engine());
    // Checked again every frame, so placement stops as soon as a rig appears or the camera is
    // moved off this pivot.
    placesCamera = cam && cam->transform().parent() == &transform() && !FindPlayerCameraRig(engine());
    const FpsMovement* mv = MovementAbove(transform());
    if (!placesCamera || !mv) return;
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt > 0)
        cameraOffsetHeight =
            eng::SmoothDamp(cameraOffsetHeight, mv->cameraHeight, heightVelocity_, mv->cameraDampTime, -1, dt);
    const Aiming* aim = mv->GetComponent<Aiming>();
    const eng::Vec2 pb = aim ? aim->camPositionBob : eng::Vec2{1, 1};
    const eng::Vec3 ab = aim ? aim->camAngleBob : eng::Vec3{1, 1, 1};
    transform().SetLocalPosition({mv->leanPos + animPosition.x * pb.x, cameraOffsetHeight + animPosition.y * pb.y, 0});
    cam->transform().SetLocalPosition({});
    cam->transform().SetLocalRotation(
        eng::Quat::Euler(animAngles.x * ab.x, animAngles.y * ab.y, animAngles.z * ab.z - mv->leanAmt * leanRoll));
}

}  // namespace shooter
