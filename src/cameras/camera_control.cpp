/*
 * Places and turns the player's view each frame, in first person or through the third-person
 * steps. Start resolves the rig from the player object, its weapon object and the pivot; Update
 * settles which view is wanted, eases a follow point and builds camPos from it, and both views
 * place the camera from that position. thirdPersonActive is the wanted view and tpState the
 * arrangement in force, so a mismatch between them triggers the one-off set-up or tear-down. The
 * landing dip runs last and goes to the aiming component instead of moving the camera.
 */
#include "cameras/camera_control.h"

#include <algorithm>
#include <cmath>

namespace cameras {

// The strings are the names scene data and the console use, so renaming a member must not change
// its string unless that data changes too.
void CameraControl::Describe(eng::TypeBuilder<CameraControl>& t) {
    t.field("playerObj", &CameraControl::playerObj);
    t.field("weaponObj", &CameraControl::weaponObj);
    t.field("playerComponent", &CameraControl::playerComponent);
    t.field("movementComponent", &CameraControl::movementComponent);
    t.field("MouseLookComponent", &CameraControl::MouseLookComponent);
    t.field("camAnimComponent", &CameraControl::camAnimComponent);
    t.field("swayComponent", &CameraControl::swayComponent);
    t.state("aimingComponent", &CameraControl::aimingComponent);
    t.state("InputComponent", &CameraControl::InputComponent);
    t.state("recenterComponent", &CameraControl::recenterComponent);
    t.state("weaponsManager", &CameraControl::weaponsManager);
    t.state("currentWeapon", &CameraControl::currentWeapon);
    t.state("animationController", &CameraControl::animationController);
    t.state("bodyComponent", &CameraControl::bodyComponent);
    t.state("bodyObject", &CameraControl::bodyObject);

    t.field("camSmoothSpeed", &CameraControl::camSmoothSpeed);
    t.field("movingTime", &CameraControl::movingTime);
    t.field("viewUnderwater", &CameraControl::viewUnderwater);
    t.field("CameraAnglesAnim", &CameraControl::CameraAnglesAnim);
    t.field("landTime", &CameraControl::landTime);
    t.field("landAmt", &CameraControl::landAmt);
    t.field("offset", &CameraControl::offset);

    t.field("allowThirdPerson", &CameraControl::allowThirdPerson);
    t.field("allowFirstPerson", &CameraControl::allowFirstPerson);
    t.field("minZoom", &CameraControl::minZoom);
    t.field("maxZoom", &CameraControl::maxZoom);
    t.field("verticalMin", &CameraControl::verticalMin);
    t.field("verticalMax", &CameraControl::verticalMax);
    t.field("sphereSizeTpCol", &CameraControl::sphereSizeTpCol);
    t.field("rayTestPadding", &CameraControl::rayTestPadding);
    t.field("clipMask", &CameraControl::clipMask);
    t.field("fpZoomHeadHeight", &CameraControl::fpZoomHeadHeight);
    t.field("tpModeSwitchZoomDist", &CameraControl::tpModeSwitchZoomDist);

    t.state("thirdPersonActive", &CameraControl::thirdPersonActive);
    t.state("tpState", &CameraControl::tpState);
    t.state("targetPos", &CameraControl::targetPos);
    t.state("tempLerpPos", &CameraControl::tempLerpPos);
    t.state("dampVel", &CameraControl::dampVel);
    t.state("lerpSpeedAmt", &CameraControl::lerpSpeedAmt);
    t.state("dampOrg", &CameraControl::dampOrg);
    t.state("dampVelocity", &CameraControl::dampVelocity);
    t.state("offsetAmt", &CameraControl::offsetAmt);
    t.state("stancePos", &CameraControl::stancePos);
    t.state("stancePosAmt", &CameraControl::stancePosAmt);
    t.state("camPos", &CameraControl::camPos);
    t.state("returnSpeedAmt", &CameraControl::returnSpeedAmt);
    t.state("rollAmt", &CameraControl::rollAmt);
    t.state("lookRollAmt", &CameraControl::lookRollAmt);
    t.state("deltaAmt", &CameraControl::deltaAmt);
    t.state("tempCamAngles", &CameraControl::tempCamAngles);
    t.state("landState", &CameraControl::landState);
    t.state("landStartTime", &CameraControl::landStartTime);
    t.state("landValue", &CameraControl::landValue);
    t.state("gunDown", &CameraControl::gunDown);

    t.state("tpPressTime", &CameraControl::tpPressTime);
    t.state("tpPressState", &CameraControl::tpPressState);
    t.state("rotating", &CameraControl::rotating);
    t.state("idleRotating", &CameraControl::idleRotating);
    t.state("rotated", &CameraControl::rotated);
    t.state("angleState", &CameraControl::angleState);
    t.state("tpSwitching", &CameraControl::tpSwitching);
    t.state("tpScopeState", &CameraControl::tpScopeState);
    t.state("constantLooking", &CameraControl::constantLooking);
    t.state("zoomDistance", &CameraControl::zoomDistance);
    t.state("previousZoomDist", &CameraControl::previousZoomDist);
    t.state("zoomState", &CameraControl::zoomState);
    t.state("smoothedDistance", &CameraControl::smoothedDistance);
    t.state("currentDistance", &CameraControl::currentDistance);
    t.state("distanceVelocity", &CameraControl::distanceVelocity);
    t.state("direction", &CameraControl::direction);
    t.state("camRotation", &CameraControl::camRotation);
    t.state("targetPos2", &CameraControl::targetPos2);
    t.state("vertical", &CameraControl::vertical);
    t.state("horizontal", &CameraControl::horizontal);

    t.op("AdjustLineOfSight", &CameraControl::AdjustLineOfSight);
}

float CameraControl::ClampAngle(float angle, float min, float max) {
    return eng::Clamp(std::fmod(angle, 360.0f), min, max);
}

eng::Transform* CameraControl::pivot() const { return transform().parent(); }

void CameraControl::AttachBody(shooter::ThirdPersonBody& body, eng::GameObject* object) {
    bodyComponent = &body;
    bodyObject = object;
}

// The order matters: weaponObj comes from the player component, and the sway and weapons manager
// are then looked up on that object, replacing whatever the scene had set. A missing link leaves
// null references further down and is reported once below. bodyComponent is not touched, because
// the body writes it through AttachBody and may do so before this runs.
void CameraControl::Start() {
    eng::GameObject* player = playerObj.get();
    eng::Transform* parent = pivot();
    playerComponent = player ? player->GetComponent<shooter::FpsPlayer>() : nullptr;
    weaponObj = playerComponent ? playerComponent->weaponObj.get() : nullptr;
    MouseLookComponent = parent ? parent->gameObject().GetComponent<shooter::MouseLook>() : nullptr;
    eng::GameObject* weapons = weaponObj.get();
    swayComponent = weapons ? weapons->GetComponent<shooter::GunSway>() : nullptr;
    movementComponent = player ? player->GetComponent<shooter::FpsMovement>() : nullptr;
    aimingComponent = player ? player->GetComponent<shooter::Aiming>() : nullptr;
    camAnimComponent = parent ? parent->gameObject().GetComponent<shooter::CameraBob>() : nullptr;
    weaponsManager = weapons ? weapons->GetComponent<shooter::WeaponsManager>() : nullptr;
    InputComponent = player ? player->GetComponent<shooter::FpsInput>() : nullptr;
    recenterComponent = player ? player->GetComponent<shooter::WorldRecenter>() : nullptr;
    animationController = GetComponent<eng::AnimatorComponent>();
    currentDistance = 0;
    zoomDistance = 0;
    offsetAmt = offset;
    if (!ResolvedRig())
        engine().log().Warning("CameraControl on '" + gameObject().name() +
                               "': the player rig is incomplete (playerObj, its FpsPlayer, FpsMovement, Aiming, "
                               "FpsInput, the weapon object's WeaponsManager and GunSway, a pivot with MouseLook "
                               "and CameraBob); the camera stays where it is");
}

// The arrangement the camera relies on; without it the per-frame step does
// nothing but the landing dip (which needs only the movement and aiming).
bool CameraControl::ResolvedRig() const {
    return playerObj && playerComponent && movementComponent && aimingComponent && InputComponent &&
           MouseLookComponent && camAnimComponent && weaponsManager && swayComponent && pivot();
}

void CameraControl::Update() {
    const eng::TimeState& time = engine().time();
    const float now = static_cast<float>(time.time);
    const float dt = static_cast<float>(time.deltaTime);
    const float sdt = static_cast<float>(time.smoothDeltaTime);
    const float timeScale = time.timeScale;

    // A time scale of 0 must stop here because OrientThirdPerson divides by it. The rig is checked
    // again each frame, so a reference lost after Start also stops the placement.
    if (timeScale > 0 && dt > 0 && sdt > 0 && now > 0 && ResolvedRig()) {
        const eng::Transform& player = playerObj->transform();
        shooter::FpsMovement& mv = *movementComponent;
        currentWeapon = weaponsManager->currentWeapon();
        // Both calls may flip thirdPersonActive, so they run before anything below reads it;
        // ScopeSwitch also needs the weapon refreshed just above.
        if (allowThirdPerson) ToggleButton(now, dt);
        ScopeSwitch(now);
        ResetAnimationAngles();

        const eng::Vec3 playerPos = player.position();
        const eng::Vec3 playerRight = player.right();
        const eng::Vec3 playerUp = player.up();
        targetPos = thirdPersonActive ? playerPos : playerPos + playerRight * mv.leanPos;
        const float smoothTime = FollowSmoothTime(now, dt);
        tempLerpPos = eng::SmoothDamp(tempLerpPos, targetPos, dampVel, smoothTime, -1, sdt);
        // The eye height is eased in third person too, though only the first-person branch reads
        // it, so it is already current when the view switches back.
        dampOrg = eng::SmoothDamp(dampOrg, mv.cameraHeight, dampVelocity, mv.cameraDampTime, -1, sdt);

        // stancePosAmt raises or lowers only the third-person camPos. With offsetAmt.y at 1,
        // moving while crouched eases it toward 0.5 and lying prone toward -0.7, closing about 4 *
        // dt of the gap each frame.
        stancePos = offsetAmt.y * StanceFactor();
        stancePosAmt = eng::Lerp(stancePosAmt, stancePos, dt * 4);

        if (thirdPersonActive) {
            camPos = tempLerpPos + playerUp * stancePosAmt;
        } else {
            const shooter::CameraBob& bob = *camAnimComponent;
            const shooter::Aiming& aim = *aimingComponent;
            camPos = tempLerpPos + playerRight * (bob.animPosition.x * aim.camPositionBob.x) +
                     eng::Vec3{0, dampOrg + bob.animPosition.y * aim.camPositionBob.y, 0};
        }

        if (thirdPersonActive) {
            // ThirdPersonDistance can clear thirdPersonActive halfway through this branch.
            // PlaceThirdPerson still finishes the frame, and the next Update that finds tpState
            // set without it runs LeaveThirdPerson.
            if (!tpState) EnterThirdPerson(now);
            OrientThirdPerson(sdt);
            ThirdPersonDistance(now, dt, sdt);
            PlaceThirdPerson(now);
        } else {
            if (tpState) LeaveThirdPerson(now);
            PlaceFirstPerson(dt);
        }
    }
    LandingDip(now, dt);
}

// PlaceFirstPerson adds CameraAnglesAnim to the view every frame, so the last value of a finished
// clip would keep pushing the camera if it were not cleared here.
void CameraControl::ResetAnimationAngles() {
    const eng::AnimatorComponent* anim = animationController.get();
    if (anim && anim->hasController() && anim->normalizedTime() > 0.99f) CameraAnglesAnim = {};
}

// Returns the smoothing time for the follow point, and after a recentre also moves that point.
// lerpSpeedAmt persists between frames: it is 0 for 0.75 s after movingTime, then changes by at
// most dt per frame, so the default 0.075 is reached after 0.075 s and the lag returns without a
// jolt.
float CameraControl::FollowSmoothTime(float now, float dt) {
    const float timeScale = engine().time().timeScale;
    if (const shooter::WorldRecenter* recenter = recenterComponent.get();
        recenter && now < recenter->recenterTime + 0.1f * timeScale) {
        // The world origin just moved under the player: jump with it.
        tempLerpPos = playerObj->transform().position();
        return lerpSpeedAmt;
    }
    if (now < movingTime + 0.75f) {
        lerpSpeedAmt = 0;
        return 0;
    }
    const eng::Transform* parent = playerObj->transform().parent();
    const eng::GameObject* mainObj = movementComponent->mainObj.get();
    // The player normally has no parent when its root is detached, and otherwise sits directly
    // under mainObj. Under another parent the smoothing time heads for 0.01 s, so the view trails
    // far less.
    const bool normalPlace =
        playerComponent->rootDetached ? parent == nullptr : (parent && mainObj && &parent->gameObject() == mainObj);
    lerpSpeedAmt = eng::MoveTowards(lerpSpeedAmt, normalPlace ? camSmoothSpeed : 0.01f, dt);
    return lerpSpeedAmt;
}

float CameraControl::StanceFactor() const {
    const shooter::FpsMovement& mv = *movementComponent;
    if (mv.crouched && mv.moving) return 0.5f;
    if (mv.prone) return -0.7f;
    if (mv.swimming && zoomed()) return -0.3f;
    return 0;
}

// The local rotation is pulled toward identity each frame and then pushed by the bob, clip, lean,
// strafe and look terms, so it settles where the two balance. The roll terms carry the same dt * r
// factor as the pull, which makes their resting angle independent of both: a steady leanAmt of 1
// settles at a roll of about -3 degrees. Bob and clip terms use deltaAmt instead, so a higher
// return speed weakens them.
void CameraControl::PlaceFirstPerson(float dt) {
    const float timeScale = engine().time().timeScale;
    const shooter::Aiming& aim = *aimingComponent;
    const shooter::FpsMovement& mv = *movementComponent;
    const shooter::CameraBob& bob = *camAnimComponent;

    // The pivot goes first because moving it carries the camera along; the second call then
    // removes any local offset left by the third-person orbit.
    pivot()->SetPosition(camPos);
    transform().SetPosition(camPos);
    MouseLookComponent->thirdPerson = false;

    if (engine().time().timeSinceLevelLoad() < 1) returnSpeedAmt = 32;
    else returnSpeedAmt = viewUnderwater ? aim.swimRollReturnSpeed : aim.rollReturnSpeed;

    if (mv.sprinting) {
        rollAmt = aim.sprintStrafeRoll;
        lookRollAmt = (1 - timeScale) * -1000 * aim.slowMotionLookRoll;
    } else {
        rollAmt = aim.walkStrafeRoll;
        if (viewUnderwater) lookRollAmt = aim.swimLookRoll * -100;
        else if (timeScale < 1) lookRollAmt = (1 - timeScale) * -500 * aim.slowMotionLookRoll;
        else lookRollAmt = aim.lookRoll * -100;
    }

    transform().SetLocalRotation(eng::Slerp(transform().localRotation(), eng::Quat::Identity(), dt * returnSpeedAmt));
    deltaAmt = eng::Clamp01(dt) * 75;

    const eng::Vec3 e = transform().localEulerAngles();
    const eng::Vec3 a = bob.animAngles, b = aim.camAngleBob, c = CameraAnglesAnim;
    const float r = returnSpeedAmt;
    const float x = e.x - a.y * b.y * deltaAmt + deltaAmt * c.x;
    const float y = e.y - a.x * b.x * deltaAmt + deltaAmt * c.y;
    const float z = e.z - a.z * b.z * deltaAmt + deltaAmt * c.z - 3 * mv.leanAmt * dt * r -
                    mv.strafeInput * rollAmt * dt * r - aim.sideSway * lookRollAmt * dt * r;
    tempCamAngles = eng::Quat::Euler(x, y, z);
    transform().SetLocalRotation(tempCamAngles);
}

// A dip starts on the first frame the player counts as grounded. landState then blocks another
// until the player is jumping or falling at least 1.25 with the dip's time over. It is clear at
// first, so a dip also plays when the player first stands.
void CameraControl::LandingDip(float now, float dt) {
    const shooter::FpsMovement* mv = movementComponent.get();
    shooter::Aiming* aim = aimingComponent.get();
    if (!mv || !aim) return;
    if (mv->fallingDistance < 1.25f && !mv->jumping) {
        if (!landState) {
            landStartTime = now;
            landState = true;
        }
    } else if (landState && landStartTime + landTime < now) {
        landState = false;
    }

    if (now < landStartTime + landTime) {
        // With the defaults the value falls for 0.175 s to about -0.175 and climbs back for as
        // long; the reset to 0 afterwards removes what uneven frames left over. Capping the frame
        // at 0.1 s limits the jump one slow frame can cause.
        const float d = landAmt * std::min(0.1f, dt);
        landValue += now > landStartTime + landTime * 0.5f ? d : -d;
    } else {
        landValue = 0;
    }
    gunDown = landValue * (zoomed() ? 0.1f : 0.3f);
    // No dip is passed on during the same 0.75 s after movingTime in which FollowSmoothTime drops
    // its smoothing.
    aim->jumpAmount = now > movingTime + 0.75f ? gunDown : 0.0f;
}

bool CameraControl::zoomed() const {
    const shooter::FpsPlayer* player = playerComponent.get();
    return player && player->zoomed;
}

}  // namespace cameras
