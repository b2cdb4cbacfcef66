// Aiming: the tuning the player camera reads to bob and roll the view
// (position and angle bob scales, strafe and look roll factors, roll return
// speeds), the sideways sway and raise of the gun from look input and
// sprinting, and the zoom: while the player is zoomed the main camera's field
// of view eases to the current weapon's zoom field of view.
//
// `jumpAmount` is the landing dip the player camera hands to the gun: a
// signed offset that GunSway adds to the weapon's height (negative lowers).
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class Aiming : public eng::Component {
public:
    // ---- Camera bob scales (multiply CameraBob's animated values)
    eng::Vec2 camPositionBob{1, 1};  // x: sideways, y: vertical
    eng::Vec3 camAngleBob{1, 1, 1};  // pitch, yaw, roll
    // ---- Roll factors (the camera scales them by its return speed)
    float sprintStrafeRoll = 1.5f;     // roll per unit of strafe input while sprinting
    float walkStrafeRoll = 1.0f;       // roll per unit of strafe input otherwise
    float lookRoll = 0.02f;            // roll per unit of sideways sway
    float slowMotionLookRoll = 0.01f;  // look roll while time runs slow
    float swimLookRoll = 0.015f;       // look roll under water
    float rollReturnSpeed = 4;         // per second, view roll back to level
    float swimRollReturnSpeed = 2;     // the same under water
    // ---- Gun sway and zoom
    float sideSwayAmount = 1;      // sideways sway per unit of look input
    float swaySmoothing = 8;       // per second
    float sprintRaise = 1;         // raise value while sprinting (the gun lowers)
    float zoomSpeed = 8;           // per second, field of view easing
    float defaultFieldOfView = 0;  // degrees; 0 takes the camera's at start

    // Run-time state.
    float sideSway = 0;    // sideways sway value, about -1..1
    float raise = 0;       // gun raise value, 0 at rest
    float jumpAmount = 0;  // landing dip of the gun, units (negative lowers); written by the player camera

    static void Describe(eng::TypeBuilder<Aiming>& t);
    void Start() override;
    void Update() override;
};

}  // namespace shooter
