// FpsMovement: walking, sprinting, crouching, lying prone, jumping, falling
// and swimming of the player rig on the physics CharacterController of the
// same object. The object's origin is at the feet; the capsule stands on it
// and changes height with the stance.
//
// Each frame (Update) it reads FpsInput, turns the move axes into a velocity
// along the player's facing (MouseLook turns the player object), adds its own
// gravity and jump speed, and moves the capsule. Setting the object's
// position from outside (the console, a respawn, PlayerMover) teleports the
// whole rig: the capsule follows the object, and the fall and jump state
// start again from the new place.
//
// Swimming: while the water surface of a WaterZone around the player, or of
// the scene's Water plane, is more than `swimDepth` above the feet.
#pragma once

#include "platform/engine/engine.h"
#include <optional>

#include "platform/services/physics/physics_service.h"
#include "platform/services/physics/sphere_collider.h"

namespace shooter {

class FpsInput;
class FpsPlayer;

class FpsMovement : public eng::Component {
public:
    // ---- Speeds, units per second
    float walkSpeed = 4;
    float sprintSpeed = 7;
    float crouchSpeed = 2;
    float proneSpeed = 1;
    float swimSpeed = 3;
    float backwardFactor = 0.8f;    // share of the speed when moving backwards
    float groundAcceleration = 40;  // units/s^2 towards the wished velocity
    float airAcceleration = 6;
    // ---- Jumping and falling
    float gravity = 20;       // units/s^2, downwards
    float jumpHeight = 1.2f;  // units the feet rise on a jump from flat ground
    float maxFallSpeed = 40;  // units/s
    // ---- Stances: capsule heights (tip to tip) and camera heights above the feet
    float standHeight = 1.8f;
    float crouchHeight = 1.2f;
    float proneHeight = 0.8f;
    float standCameraHeight = 1.6f;
    float crouchCameraHeight = 1.0f;
    float proneCameraHeight = 0.45f;
    float swimCameraHeight = 1.45f;
    float cameraDampTime = 0.12f;  // s, smoothing time of camera height changes
    // ---- Leaning
    float leanDistance = 0.45f;  // units the view moves sideways at full lean
    float leanSpeed = 4;         // lean amount per second
    // ---- Swimming
    float swimDepth = 1.1f;  // water this far above the feet makes the player swim
    // ---- References (set in the rig; found on the rig when empty)
    eng::ObjectRef mainObj;    // the object this component moves: the player object
    eng::ObjectRef leanPoint;  // head point that leans with the view
    eng::Ref<eng::SphereCollider> leanCollider;

    // ---- Run-time state
    eng::Ref<eng::CharacterController> bodyCapsule;
    float capsuleHeight = 1.8f;  // current capsule height, units
    float cameraHeight = 1.6f;   // wanted camera height above the feet, units
    float leanAmt = 0;           // -1 full left .. 1 full right
    float leanPos = 0;           // units of sideways view shift, signed like leanAmt
    float strafeInput = 0;       // sideways move input this frame, -1..1
    float forwardInput = 0;      // forward move input this frame, -1..1
    float fallingDistance = 0;   // units fallen since the top of the current airborne phase; 0 on the ground
    bool grounded = true;
    bool jumping = false;  // from take-off until landing
    bool moving = false;   // moving horizontally faster than 0.5 units/s
    bool crouched = false;
    bool prone = false;
    bool swimming = false;
    bool sprinting = false;
    float dropTime = 0;       // game time the player was last put in place (start, teleport)
    float landTime = -1;      // game time of the last landing, -1 never
    eng::Vec3 velocity;       // units/s, what the last move achieved
    float verticalSpeed = 0;  // units/s, up positive
    float speed = 0;          // current speed cap, units/s

    static void Describe(eng::TypeBuilder<FpsMovement>& t);
    void Start() override;
    void Update() override;

    // Water surface height above the player's feet where they stand now, or
    // nothing outside water. Public for WaterZone and tests.
    std::optional<float> WaterSurfaceAt(eng::Vec3 feet) const;

private:
    void ApplyStance(eng::CharacterController& cc);
    bool HasHeadroom(float height) const;
    void UpdateLean(float input, float dt);

    eng::Ref<FpsInput> input_;
    eng::Ref<FpsPlayer> player_;
    eng::Vec3 lastPosition_;  // where the last Move left the object
    float airTop_ = 0;        // highest feet height of this airborne phase
    eng::Vec3 horizontalVelocity_;
    bool placed_ = false;
};

}  // namespace shooter
