// CameraControl's third-person view: the camera-toggle button (press enters,
// tap leaves, hold orbits), the scope switch, the set-up on the first
// third-person frame, orientation, distance with the line-of-sight pull-in,
// zoom, orbit or pivot placement, and the tear-down on the first
// first-person frame after it.
#include <algorithm>
#include <cmath>

#include "cameras/camera_control.h"
#include "platform/services/physics/physics_service.h"

namespace cameras {

namespace {
// Tags whose colliders never block the third-person camera.
bool SeeThrough(const eng::GameObject& obj) { return obj.CompareTag("Usable") || obj.CompareTag("NoHitMark"); }
}  // namespace

bool CameraControl::weaponReady(float now) const {
    const shooter::Weapon* w = currentWeapon.get();
    const shooter::WeaponsManager* wm = weaponsManager.get();
    return w && wm && now > wm->switchTime + w->readyTime;
}

// A hold starts the orbit after 0.2 s, yet a release within 30 frames (0.5 s at 60 frames per
// second) still counts as a tap, so letting go after 0.3 s ends the orbit and can also start the
// return to first person. tpPressState makes a press good for one tap at most, and the press that
// enters third person for none.
void CameraControl::ToggleButton(float now, float dt) {
    const shooter::FpsInput::State& in = InputComponent->Sample();
    if (in.cameraTogglePressed) {
        tpPressTime = now;
        tpPressState = false;
        // A press in first person enters third person at once and is used up.
        if (!thirdPersonActive) {
            tpPressState = true;
            thirdPersonActive = true;
        }
    }
    if (in.cameraToggleHeld) {
        if (now > tpPressTime + 0.2f && !zoomed()) rotating = true;
        return;
    }
    // A release within 30 frame times of the press is a tap.
    if (now < tpPressTime + dt * 30 && !tpPressState) {
        if (!thirdPersonActive) thirdPersonActive = true;
        else if (allowFirstPerson && !tpSwitching) tpSwitching = true;
    }
    rotating = false;
    // rotated survives only when the orbit ends with the player moving; PlaceThirdPerson then
    // turns the look back to the pivot's aim.
    if (idleRotating) rotated = false;
    tpPressState = true;
}

// Zooming a weapon with firstPersonZoom forces first person, and tpScopeState remembers to undo
// that when the zoom ends. Clearing thirdPersonActive directly skips the eased return a tap gets:
// Update runs LeaveThirdPerson in the same frame.
void CameraControl::ScopeSwitch(float now) {
    const shooter::Weapon* w = currentWeapon.get();
    if (!w || !w->firstPersonZoom) {
        tpScopeState = false;
        return;
    }
    if (zoomed() && thirdPersonActive && weaponReady(now)) {
        thirdPersonActive = false;
        tpScopeState = true;
    }
    if (tpScopeState && !zoomed()) {
        tpScopeState = false;
        thirdPersonActive = true;
    }
}

void CameraControl::EnterThirdPerson(float now) {
    shooter::MouseLook& look = *MouseLookComponent;
    look.playerMovedTime = now;
    look.horizontal = pivot()->eulerAngles().y;
    camRotation = pivot()->rotation();
    currentDistance = 0;
    zoomDistance = maxZoom * 0.65f;
    smoothedDistance = tpModeSwitchZoomDist - (movementComponent->sprinting ? 0.35f : 0.2f);
    swayComponent->SetEnabled(false);
    tpState = true;
}

void CameraControl::OrientThirdPerson(float sdt) {
    shooter::MouseLook& look = *MouseLookComponent;
    if (eng::GameObject* weapons = weaponObj.get()) weapons->transform().SetRotation(transform().rotation());
    look.thirdPerson = true;
    horizontal = look.horizontal;
    vertical = ClampAngle(look.vertical + look.recoilY, verticalMin, verticalMax);
    horizontal = ClampAngle(horizontal, -360, 360);
    smoothedDistance = eng::Lerp(smoothedDistance, zoomDistance, sdt * 9);
    targetPos2 = camPos + playerObj->transform().up() * (offsetAmt.y * 1.25f);
    const float timeScale = engine().time().timeScale;
    // Dividing by the time scale cancels slow motion, since the frame time has already shrunk with
    // it: 1/60 s at full speed gives a step of 0.35, and so does 1/120 s at half speed.
    camRotation = eng::Slerp(camRotation, eng::Quat::Euler(-vertical, horizontal, 0), sdt * 0.35f * 60 / timeScale);
    // A zero distance would divide by zero; the direction keeps its value then.
    if (smoothedDistance != 0)
        direction = camRotation * (-eng::Vec3::Forward() - eng::Vec3::Right() * (offsetAmt.x / smoothedDistance));
}

void CameraControl::ThirdPersonDistance(float now, float dt, float sdt) {
    // smoothedDistance only creeps toward tpModeSwitchZoomDist, so with the default 0.65 the
    // return counts as done below 0.85. The early exit keeps Zoom from overwriting the distance
    // set here.
    if (tpSwitching) {
        offsetAmt.x = eng::Lerp(offsetAmt.x, 0, sdt * 6);
        offsetAmt.y = eng::Lerp(offsetAmt.y, fpZoomHeadHeight, sdt * 6);
        zoomDistance = tpModeSwitchZoomDist;
        currentDistance = eng::SmoothDamp(currentDistance, 0, distanceVelocity, 0.075f, -1, dt);
        if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
            smoothedDistance = currentDistance = zoomDistance = 0;
            if (shooter::ThirdPersonBody* body = bodyComponent.get()) body->switchTime = now;
            thirdPersonActive = false;
            tpSwitching = false;
        }
        return;
    }
    // A correction of -3 brings currentDistance to -2.5 or less in this very frame, and smoothing
    // covers the last half unit. When c is 0 the cap is 0.5, which leaves the way back out to the
    // smoothing.
    const float c = AdjustLineOfSight(targetPos2, direction);
    // Jump in at once when something comes between; ease back out when it clears.
    currentDistance = std::min(c + 0.5f, eng::SmoothDamp(currentDistance, c, distanceVelocity, 0.15f, -1, dt));
    offsetAmt.x = eng::Lerp(offsetAmt.x, offset.x, sdt * 6);
    offsetAmt.y = eng::Lerp(offsetAmt.y, offset.y, sdt * 6);
    Zoom(now);
}

// previousZoomDist is saved on the first zoomed frame only; later frames would overwrite it with
// minZoom.
void CameraControl::Zoom(float now) {
    if (zoomed()) {
        if (!zoomState) {
            zoomState = true;
            previousZoomDist = zoomDistance;
        }
        const shooter::Weapon* w = currentWeapon.get();
        if (weaponReady(now) && w && w->meleeSwingDelay == 0) zoomDistance = minZoom;
        return;
    }
    if (zoomState) {
        zoomState = false;
        zoomDistance = previousZoomDist;
    }
    if (rotating)
        zoomDistance = eng::Clamp(zoomDistance + engine().input().GetAxis("Mouse Scroll Wheel") * -5, minZoom, maxZoom);
}

bool CameraControl::orbitMode(float now) const {
    if (rotating) return true;
    const shooter::FpsInput::State& in = InputComponent->Sample();
    const shooter::Weapon* w = currentWeapon.get();
    const bool recentlyReleased = w && w->releaseTime + 0.1f > now;
    return in.moveX == 0 && in.moveY == 0 && !in.fireHeld && !in.grenadeHeld && !in.meleePressed && !recentlyReleased &&
           !weaponsManager->offhandThrowing && !constantLooking && !zoomed();
}

void CameraControl::PlaceThirdPerson(float now) {
    shooter::MouseLook& look = *MouseLookComponent;
    eng::Transform& pv = *pivot();
    eng::Transform* placed = nullptr;
    if (orbitMode(now)) {
        // The camera turns around the player; the pivot keeps the aim.
        if (angleState) {
            pv.SetRotation(transform().rotation());
            angleState = false;
        }
        idleRotating = true;
        const shooter::FpsInput::State& in = InputComponent->Sample();
        if (rotating && (in.moveX != 0 || in.moveY != 0)) {
            rotated = true;
            idleRotating = false;
        }
        look.idleOrbit = true;
        transform().SetRotation(camRotation);
        placed = &transform();
    } else {
        // The pivot itself hangs behind the player and the camera rides on it.
        if (!angleState) {
            if (rotated) {
                look.horizontal = pv.eulerAngles().y;
                rotated = false;
            }
            // Snapping the camera onto the pivot clears the local offset the orbit left, which
            // would otherwise be added to the pivot's own distance behind the player.
            transform().SetPosition(pv.position());
            transform().SetRotation(pv.rotation());
            angleState = true;
        }
        idleRotating = false;
        look.idleOrbit = false;
        pv.SetRotation(camRotation);
        placed = &pv;
    }
    const eng::Vec3 up = playerObj->transform().up();
    // direction holds the side offset divided by smoothedDistance, so a pull-in shrinks it in
    // proportion: an offsetAmt.x of 0.5 at distance 5 shifts the camera by 0.5, and with a
    // correction of -2 by only 0.3.
    placed->SetPosition(camPos + direction * (currentDistance + smoothedDistance) + up * offsetAmt.y);
    if (!movementComponent->moving) {
        aimingComponent->sideSway = 0;
        aimingComponent->raise = 0;
    }
}

// First person takes over the clamped yaw and pitch of the last third-person frame. vertical
// already includes recoilY, so leaving that recoil in MouseLook would count it twice. The look
// values are written after MouseLook is enabled again, so nothing done on enabling can replace
// them.
void CameraControl::LeaveThirdPerson(float now) {
    shooter::MouseLook& look = *MouseLookComponent;
    eng::Transform& pv = *pivot();
    look.playerMovedTime = now;
    look.SetEnabled(false);
    pv.SetRotation(eng::Quat::Euler(-vertical, horizontal, 0));
    transform().SetRotation(pv.rotation());
    look.SetEnabled(true);
    look.horizontal = horizontal;
    look.vertical = vertical;
    look.horizontalDelta = 0;
    look.recoilY = 0;
    look.recoilX = 0;
    look.horizontalRotation = look.verticalRotation = look.baseRotation = eng::Quat::Identity();
    swayComponent->SetEnabled(true);
    swayComponent->localRaise = 0;
    swayComponent->localSide = 0;
    tpState = false;
}

// The cast spans the chosen zoomDistance, not the eased one. At 6.5, a hit at 4 with the default
// padding of -0.5 gives -3, which draws the camera in to 3.5, short of the obstacle.
float CameraControl::AdjustLineOfSight(eng::Vec3 target, eng::Vec3 dir) {
    // No layers, nothing to pull the camera in; a zero-length cast hits nothing.
    if (clipMask.empty() || !(zoomDistance > 0)) return 0;
    auto hit = eng::Physics::SphereCast(engine(), target, sphereSizeTpCol, dir, zoomDistance, clipMask.bits);
    if (!hit || !hit->object || SeeThrough(*hit->object)) return 0;
    return hit->distance - zoomDistance + rayTestPadding;
}

}  // namespace cameras
