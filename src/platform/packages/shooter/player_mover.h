// PlayerMover: moves the player and its camera together in one step (a
// teleporter pad, a lift, a cut back to a checkpoint). The player object is
// placed at `destination` (position and facing); the rig follows, and
// `movingTime` is stamped here and handed to the player camera, which then
// follows without smoothing for a moment instead of sweeping across.
//
// With `triggerRadius` above 0 the move happens by itself when the player
// comes that close to this object.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class PlayerMover : public eng::Component {
public:
    eng::ObjectRef destination;  // where the player goes
    float triggerRadius = 0;     // units; 0 moves only through MovePlayer
    float rearmDelay = 1;        // seconds before the pad can move the player again

    float movingTime = -1;  // game time of the last move, -1 never
    int32_t moveCount = 0;

    static void Describe(eng::TypeBuilder<PlayerMover>& t);
    void Update() override;
    // Moves the player to `destination` now; false without a player or destination.
    bool MovePlayer();
};

}  // namespace shooter
