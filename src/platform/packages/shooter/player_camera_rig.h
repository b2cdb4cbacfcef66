// PlayerCameraRig: what the rig's components read from and write into the
// player camera that places the view (the game's camera component on the
// main camera, which implements this). The package never names that kind:
// it finds the camera with GetComponent<PlayerCameraRig>() on the object
// tagged "MainCamera", so a rename on either side fails to compile.
//
// Without a player camera in the scene the rig still plays: CameraBob places
// the first-person view itself and ThirdPersonBody follows MouseLook's
// third-person flag.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class ThirdPersonBody;

class PlayerCameraRig {
public:
    virtual ~PlayerCameraRig() = default;

    // ---- Read by the rig
    // The third-person view is active (the body is shown, the gun hidden).
    virtual bool isThirdPersonView() const = 0;
    // The camera-toggle button is held to orbit the camera around the player.
    virtual bool isOrbiting() const = 0;
    // Game time of the last camera-toggle press.
    virtual float togglePressTime() const = 0;
    // Smoothing time the follow point uses this frame, and the one it works
    // toward in normal play (seconds).
    virtual float followSmoothTime() const = 0;
    virtual float normalFollowSmoothTime() const = 0;
    // The chosen third-person distance and the line-of-sight correction
    // added to it (units; both 0 in first person).
    virtual float chosenViewDistance() const = 0;
    virtual float viewDistanceCorrection() const = 0;

    // ---- Written by the rig
    // WaterZone: the view went under a water surface or came out of it.
    virtual void SetViewUnderwater(bool under) = 0;
    // PlayerMover: game time at which player and camera were moved together;
    // the camera follows without smoothing for a moment after it.
    virtual void SetPlayerMovedTime(float gameTime) = 0;
    // ThirdPersonBody, when it starts: itself and its body model.
    virtual void AttachBody(ThirdPersonBody& body, eng::GameObject* bodyObject) = 0;
    // ThirdPersonBody: while set, the camera does not orbit an idle player.
    virtual void SetConstantLooking(bool on) = 0;
};

// The main camera object (tagged "MainCamera"), or null.
eng::GameObject* FindMainCamera(const eng::Engine& engine);
// The enabled player camera on the main camera, or null.
PlayerCameraRig* FindPlayerCameraRig(const eng::Engine& engine);

}  // namespace shooter
