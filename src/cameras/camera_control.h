// CameraControl: the player camera. It sits on the main camera (tagged
// "MainCamera"), whose parent is the rig's camera pivot (MouseLook,
// CameraBob), and places and turns the view once per frame in the regular
// pass: a smoothed follow point on the player object, the first-person
// height, bob, lean, strafe roll and look roll, the landing dip handed to
// the gun, and the third-person view (camera_control_third_person.cpp):
// toggle, orbit, scroll zoom, line-of-sight pull-in, scope switch.
//
// It implements shooter::PlayerCameraRig, through which the rig's water
// zone, player mover and third-person body reach it; the NPC controller
// reads `playerObj` and `weaponObj`.
//
// Relies on the arrangement of assets/templates/player_rig.json: playerObj
// carries FpsPlayer, FpsMovement, Aiming, FpsInput (and optionally
// WorldRecenter); the weapon object carries WeaponsManager and GunSway.
// Every field is declared under its name in Describe, so scene data and the
// console reach it. Times are game time in seconds, angles degrees.
#pragma once

#include "platform/engine/engine.h"
#include "platform/packages/shooter/aiming.h"
#include "platform/packages/shooter/camera_bob.h"
#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/gun_sway.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/player_camera_rig.h"
#include "platform/packages/shooter/third_person_body.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"
#include "platform/packages/shooter/world_recenter.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/physics/layer_mask.h"

namespace cameras {

class CameraControl : public eng::Component, public shooter::PlayerCameraRig {
public:
    // ---- References (resolved at start; the public ones are replaced then)
    eng::ObjectRef playerObj;  // the player object; set in the scene
    eng::ObjectRef weaponObj;  // the player's weapon object
    eng::Ref<shooter::FpsPlayer> playerComponent;
    eng::Ref<shooter::FpsMovement> movementComponent;
    eng::Ref<shooter::MouseLook> MouseLookComponent;  // on the pivot
    eng::Ref<shooter::CameraBob> camAnimComponent;    // on the pivot
    eng::Ref<shooter::GunSway> swayComponent;         // on the weapon object
    eng::Ref<shooter::Aiming> aimingComponent;
    eng::Ref<shooter::FpsInput> InputComponent;
    eng::Ref<shooter::WorldRecenter> recenterComponent;  // optional
    eng::Ref<shooter::WeaponsManager> weaponsManager;
    eng::Ref<shooter::Weapon> currentWeapon;               // refreshed every frame
    eng::Ref<eng::AnimatorComponent> animationController;  // optional; its clips drive CameraAnglesAnim
    eng::Ref<shooter::ThirdPersonBody> bodyComponent;      // written by the body when it starts; optional
    eng::ObjectRef bodyObject;

    // ---- Settings and inputs other components write
    float camSmoothSpeed = 0.075f;  // s, smoothing time of the follow point in normal play
    float movingTime = 0;           // game time the player mover last moved player and camera
    bool viewUnderwater = false;    // the water zone sets it while the view is under water
    eng::Vec3 CameraAnglesAnim{};   // extra view angle increments from the camera's clips
    float landTime = 0.35f;         // s, length of a landing dip
    float landAmt = 1;              // per s, rate of a landing dip
    // x: sideways offset of the third-person camera, toward its left when
    // positive; y: its height above the follow point. Units.
    eng::Vec2 offset{};

    // ---- Third-person settings
    bool allowThirdPerson = true;  // the camera-toggle button is handled at all
    bool allowFirstPerson = true;  // a tap in third person may return to first person
    float minZoom = 1.45f;         // distance while zoomed; lower bound of the scroll zoom
    float maxZoom = 10;            // upper bound of the scroll zoom; 0.65 of it on entry
    float verticalMin = -25;       // clamp of the vertical look angle in third person
    float verticalMax = 85;
    float sphereSizeTpCol = 0.3f;        // radius of the line-of-sight sphere
    float rayTestPadding = -0.5f;        // added to the line-of-sight correction
    eng::LayerMask clipMask;             // layers whose colliders block the camera; none by default
    float fpZoomHeadHeight = 1.27f;      // height the camera eases to on the way back to first person
    float tpModeSwitchZoomDist = 0.65f;  // camera distance at the moment of switching view

    // ---- State
    bool thirdPersonActive = false;
    bool tpState = false;            // the third-person arrangement is set up
    eng::Vec3 targetPos{1, 1, 1};    // follow target of this frame
    eng::Vec3 tempLerpPos{1, 1, 1};  // the follow point
    eng::Vec3 dampVel{};
    float lerpSpeedAmt = 0;  // smoothing time in use for the follow point
    float dampOrg = 0;       // smoothed first-person height above the follow point
    float dampVelocity = 0;
    eng::Vec2 offsetAmt{};  // smoothed `offset`
    float stancePos = 0;
    float stancePosAmt = 0;
    eng::Vec3 camPos{};        // camera position before any third-person distance
    float returnSpeedAmt = 4;  // per s, local rotation back to rest; scales the roll terms
    float rollAmt = 0;
    float lookRollAmt = 0;
    float deltaAmt = 0;
    eng::Quat tempCamAngles;  // the local rotation last given to the camera
    bool landState = false;   // a dip started and is not re-armed yet
    float landStartTime = 0;
    float landValue = 0;
    float gunDown = 0;  // dip value handed to the aiming component

    float tpPressTime = 0;         // game time of the last camera-toggle press
    bool tpPressState = true;      // the last press is used up; clear while a tap is pending
    bool rotating = false;         // the toggle is held to orbit the camera
    bool idleRotating = false;     // orbit mode without the player moving
    bool rotated = false;          // the player orbited while moving
    bool angleState = false;       // pivot mode is set up
    bool tpSwitching = false;      // easing back to first person
    bool tpScopeState = false;     // first person because of a scope switch
    bool constantLooking = false;  // written by the body: no idle orbit
    float zoomDistance = 0;        // chosen camera distance
    float previousZoomDist = 0;    // restored when zoom ends
    bool zoomState = false;
    float smoothedDistance = 0;
    float currentDistance = 0;  // smoothed line-of-sight correction
    float distanceVelocity = 0;
    eng::Vec3 direction{};   // from the look point toward the camera, not normalized
    eng::Quat camRotation;   // smoothed third-person view rotation
    eng::Vec3 targetPos2{};  // origin of the line-of-sight test
    float vertical = 0;
    float horizontal = 0;

    static void Describe(eng::TypeBuilder<CameraControl>& t);
    void Start() override;
    void Update() override;

    // The remainder of angle / 360 (sign of `angle`), clamped to [min, max].
    static float ClampAngle(float angle, float min, float max);
    // How much nearer the camera must come along `direction` from `target`
    // so that nothing in `clipMask` stands between (negative or 0).
    float AdjustLineOfSight(eng::Vec3 target, eng::Vec3 direction);

    // ---- shooter::PlayerCameraRig
    bool isThirdPersonView() const override { return thirdPersonActive; }
    bool isOrbiting() const override { return rotating; }
    float togglePressTime() const override { return tpPressTime; }
    float followSmoothTime() const override { return lerpSpeedAmt; }
    float normalFollowSmoothTime() const override { return camSmoothSpeed; }
    float chosenViewDistance() const override { return zoomDistance; }
    float viewDistanceCorrection() const override { return currentDistance; }
    void SetViewUnderwater(bool under) override { viewUnderwater = under; }
    void SetPlayerMovedTime(float gameTime) override { movingTime = gameTime; }
    void AttachBody(shooter::ThirdPersonBody& body, eng::GameObject* object) override;
    void SetConstantLooking(bool on) override { constantLooking = on; }

private:
    // The per-frame steps, in the order Update runs them.
    bool ResolvedRig() const;
    void ResetAnimationAngles();
    float FollowSmoothTime(float now, float dt);
    float StanceFactor() const;
    void PlaceFirstPerson(float dt);
    void LandingDip(float now, float dt);
    // Third person (camera_control_third_person.cpp).
    void ToggleButton(float now, float dt);
    void ScopeSwitch(float now);
    void EnterThirdPerson(float now);
    void OrientThirdPerson(float sdt);
    void ThirdPersonDistance(float now, float dt, float sdt);
    void Zoom(float now);
    void PlaceThirdPerson(float now);
    void LeaveThirdPerson(float now);
    bool zoomed() const;
    bool weaponReady(float now) const;
    bool orbitMode(float now) const;

    eng::Transform* pivot() const;
};

}  // namespace cameras
