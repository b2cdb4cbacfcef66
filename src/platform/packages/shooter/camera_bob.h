// CameraBob: the view bob of walking, on the camera pivot. While the player
// moves on the ground the animated camera position and angles swing once per
// `stepLength` units walked (a step to each side); standing still or in the
// air they settle back to rest. The player camera scales them by Aiming's bob
// amounts.
//
// Until the main camera carries a player camera (a PlayerCameraRig), this
// component also places the first-person view itself: the pivot at the
// movement's smoothed camera height and lean, plus the bob, and the camera's
// local bob and lean roll. With a player camera present it leaves both alone.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class CameraBob : public eng::Component {
public:
    float stepLength = 1.7f;                     // units walked per bob cycle
    eng::Vec2 positionAmplitude{0.04f, 0.05f};   // units: sideways, vertical
    eng::Vec3 angleAmplitude{0.8f, 0.4f, 0.6f};  // degrees: pitch, yaw, roll
    float sprintFactor = 1.4f;                   // amplitude scale while sprinting
    float crouchFactor = 0.6f;                   // amplitude scale while crouched or prone
    float returnSpeed = 6;                       // per second, back to rest
    float leanRoll = 12;                         // degrees of view roll at full lean (own placement only)

    // Run-time state.
    eng::Vec2 animPosition;        // animated camera position x (sideways), y (vertical), units
    eng::Vec3 animAngles;          // animated camera angles x (pitch), y (yaw), z (roll), degrees
    float bobPhase = 0;            // radians
    bool placesCamera = false;     // placing the view itself (no player camera)
    float cameraOffsetHeight = 0;  // smoothed camera height it placed the pivot at, units

    static void Describe(eng::TypeBuilder<CameraBob>& t);
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    float heightVelocity_ = 0;
};

}  // namespace shooter
