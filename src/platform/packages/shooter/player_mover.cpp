/*
 * Places the player at a destination, either on request or when the player comes close enough.
 * Update handles only the distance and the rearm delay and leaves the move to MovePlayer, which
 * turns the player and the view together, stamps the time and passes it to the camera.
 */
#include "platform/packages/shooter/player_mover.h"

#include "platform/packages/shooter/player_camera_rig.h"
#include "platform/packages/shooter/mouse_look.h"

namespace shooter {

void PlayerMover::Describe(eng::TypeBuilder<PlayerMover>& t) {
    t.field("destination", &PlayerMover::destination);
    t.field("triggerRadius", &PlayerMover::triggerRadius);
    t.field("rearmDelay", &PlayerMover::rearmDelay);
    t.state("movingTime", &PlayerMover::movingTime);
    t.state("moveCount", &PlayerMover::moveCount);
    t.op("MovePlayer", &PlayerMover::MovePlayer);
}

void PlayerMover::Update() {
    if (triggerRadius <= 0) return;
    const float now = static_cast<float>(engine().time().time);
    // A move made by calling MovePlayer directly also starts this delay. After a move at 12.0 with
    // a delay of 1, the trigger waits until 13.0; the initial -1 lets the first move through.
    if (movingTime >= 0 && now < movingTime + rearmDelay) return;
    const eng::GameObject* player = engine().objects().FindWithTag("Player");
    if (player && eng::Distance(player->transform().position(), transform().position()) <= triggerRadius) MovePlayer();
}

bool PlayerMover::MovePlayer() {
    eng::GameObject* player = engine().objects().FindWithTag("Player");
    eng::GameObject* dest = destination.get();
    // A failed move leaves movingTime alone, so the trigger tries again on the next frame.
    if (!player || !dest) return false;
    player->transform().SetPosition(dest->transform().position());
    // Only the yaw is taken, so a tilted destination does not tip the player over.
    const float yaw = dest->transform().eulerAngles().y;
    player->transform().SetRotation(eng::Quat::Euler(0, yaw, 0));
    // The view turns the player every frame; turn the view too.
    if (MouseLook* look = player->GetComponentInChildren<MouseLook>()) look->horizontal = yaw;
    movingTime = static_cast<float>(engine().time().time);
    ++moveCount;
    if (PlayerCameraRig* rig = FindPlayerCameraRig(engine())) rig->SetPlayerMovedTime(movingTime);
    return true;
}

}  // namespace shooter
