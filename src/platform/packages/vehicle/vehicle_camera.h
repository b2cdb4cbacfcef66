// VehicleCamera: the chase camera behind the car. Every frame (late, after
// the car moved) it swings toward the car's heading and trails it at
// `distance` and `height`, looking at a point `lookHeight` above the car;
// terrain and props between the car and the camera pull it in. When it is
// shown again (the player got back in) it jumps straight behind the car.
// Smoothing uses the frame time, so at time scale 0 the view holds still.
#pragma once

#include "platform/engine/engine.h"

namespace vehicle {

class VehicleCamera : public eng::Component {
public:
    eng::ObjectRef target;      // the car
    float distance = 7.5f;      // units behind
    float height = 3.2f;        // units above the car's origin
    float lookHeight = 1.4f;    // the point looked at, above the car's origin
    float followSharpness = 6;  // per second: how fast the position catches up
    float turnSharpness = 3;    // per second: how fast it swings round behind
    float clearance = 0.4f;     // kept from what blocks the view, units

    // Run-time state
    float yaw = 0;         // degrees: the heading the camera sits behind
    bool blocked = false;  // the view was pulled in this frame

    static void Describe(eng::TypeBuilder<VehicleCamera>& t);
    void OnEnable() override;
    void LateUpdate() override;
    // Jumps behind the target now.
    void Snap();

private:
    eng::Vec3 Desired(float headingDegrees);
    bool snapNext_ = true;
};

}  // namespace vehicle
