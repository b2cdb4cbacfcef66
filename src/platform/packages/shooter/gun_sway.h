// GunSway: the weapon object's small lag behind the view. On the weapon
// object (a child of the main camera), it offsets the object from its rest
// position against the look movement, with the walking bob, lowered while
// sprinting (Aiming's raise value), and moved by the landing dip (Aiming's
// jump amount, negative lowers, applied unsmoothed). Zooming steadies it. The player camera disables it in the
// third-person view and zeroes its offsets when it returns.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class GunSway : public eng::Component {
public:
    eng::Vec3 restPosition{};   // local position at rest, units
    float swayAmount = 0.004f;  // units of offset per degree of look change
    float maxSway = 0.05f;      // units
    float smoothing = 8;        // per second
    float bobAmount = 0.5f;     // share of the view bob the gun follows
    float sprintLower = 0.08f;  // units lower per unit of Aiming's raise value
    float zoomSteady = 0.25f;   // share of the sway left while zoomed

    // Run-time state, units.
    float localSide = 0;   // sideways offset from rest
    float localRaise = 0;  // vertical offset from rest

    static void Describe(eng::TypeBuilder<GunSway>& t);
    void LateUpdate() override;
};

}  // namespace shooter
