// WorldRecenter: keeps the player near the world origin on very large maps,
// where single-precision positions lose accuracy. Once the player is more
// than `threshold` units from the origin (horizontally), every scene root is
// shifted back by the player's horizontal position and `recenterTime` is
// stamped, so the player camera snaps its follow point instead of smoothing
// across the jump.
//
// Height-field colliders cannot move in the physics world, so levels with a
// TerrainCollider keep `threshold` at 0 (off); the levels of this game are
// small enough never to need it.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class WorldRecenter : public eng::Component {
public:
    float threshold = 0;  // units from the origin that trigger a shift; 0 never shifts

    float recenterTime = -1;  // game time of the last shift, -1 never
    eng::Vec3 lastShift;      // the last shift applied to every root, units

    static void Describe(eng::TypeBuilder<WorldRecenter>& t);
    void LateUpdate() override;
    // Shifts the world now so the player stands at the origin (horizontally).
    void Recenter();
};

}  // namespace shooter
