/*
 * Splits each count into a banked part, from rigs already gone, and a current part summed afresh
 * from the live rig's weapons, so repeated calls on one rig do not count a shot twice.
 */
#include "app/run_tally.h"

#include "platform/engine/engine.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/weapon.h"

namespace app {

void RunTally::Observe(eng::Engine& engine) {
    eng::GameObject* player = engine.objects().FindWithTag("Player");
    if (!player) return;
    // Banks the old rig's last counts: 30 shots there and 5 on the new one give 35. Dropping the
    // hit-point baseline keeps the rig change from reading as damage.
    if (player->serial() != rig_) {
        bankedShots_ += curShots_;
        bankedHits_ += curHits_;
        bankedHead_ += curHead_;
        curShots_ = curHits_ = curHead_ = 0;
        rig_ = player->serial();
        haveHitPoints_ = false;
    }
    // Every gun of the rig, in hand or not.
    weapons_.clear();
    player->GetComponentsInChildren(weapons_, true);
    curShots_ = curHits_ = curHead_ = 0;
    for (const shooter::Weapon* w : weapons_) {
        curShots_ += w->shotsFired;
        curHits_ += w->hitsLanded;
        curHead_ += w->headHits;
    }
    if (const shooter::FpsPlayer* body = player->GetComponent<shooter::FpsPlayer>()) {
        if (haveHitPoints_ && body->hitPoints < lastHitPoints_) damage += lastHitPoints_ - body->hitPoints;
        lastHitPoints_ = body->hitPoints;
        haveHitPoints_ = true;
    }
    shots = bankedShots_ + curShots_;
    hits = bankedHits_ + curHits_;
    headHits = bankedHead_ + curHead_;
}

}  // namespace app
