// MouseLook: turns the view from the look input, on the camera pivot (the
// player object's child that carries the main camera). The horizontal angle
// turns the player object itself, so walking follows the view; the vertical
// angle pitches the pivot. Recoil kicks both angles and settles back.
//
// The player camera (a PlayerCameraRig, when the scene has one) takes over the
// pivot in the third-person view: it sets `thirdPerson` (the pivot is then
// left alone), `idleOrbit` (the player body keeps its facing while the
// camera orbits it), the angles, recoil and the stored rotations.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class FpsInput;

class MouseLook : public eng::Component {
public:
    float sensitivityX = 2;  // degrees per unit of the horizontal look axis
    float sensitivityY = 2;  // degrees per unit of the vertical look axis
    float minimumY = -80;    // lowest pitch, degrees (negative looks down)
    float maximumY = 80;
    float recoilRecovery = 8;  // per second: share of the recoil that settles each second

    // Run-time state; angles in degrees.
    float horizontal = 0;          // yaw of the view in the world, (-360, 360)
    float vertical = 0;            // pitch, positive looks up
    float horizontalDelta = 0;     // yaw change from input this frame
    float verticalDelta = 0;       // pitch change from input this frame
    float recoilX = 0;             // horizontal recoil, added to the yaw
    float recoilY = 0;             // vertical recoil, added to the pitch
    eng::Quat horizontalRotation;  // the yaw part of the view
    eng::Quat verticalRotation;    // the pitch part of the view
    eng::Quat baseRotation;        // the frame the angles are measured in
    bool thirdPerson = false;      // the third-person camera places the pivot
    bool idleOrbit = false;        // the camera orbits an idle player: keep the body's facing
    float playerMovedTime = 0;     // game time of the last look input or camera re-base

    static void Describe(eng::TypeBuilder<MouseLook>& t);
    void Start() override;
    // Shown again (a play mode that hid the rig and placed it elsewhere):
    // the look takes up the heading the body was given meanwhile.
    void OnEnable() override;
    void Update() override;

    // Kicks the view by `up` and `side` degrees (weapon recoil).
    void AddRecoil(float up, float side);

private:
    eng::Ref<FpsInput> input_;
    bool started_ = false;
};

}  // namespace shooter
