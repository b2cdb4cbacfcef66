// AI: the sight test (range, field of view, the ray walk), hearing the
// player's gunfire and a target NPC's shots, the switch between the player's
// body and lean point, and searching for the target.
#include <cmath>

#include "npc/ai.h"

namespace npc {

// Null without a movement component or a lean point; TargetIsLeanPoint then reports false.
eng::GameObject* AI::LeanPoint() const {
    const shooter::FpsMovement* mv = movementComponent.get();
    return mv ? mv->leanPoint.get() : nullptr;
}

bool AI::TargetIsPlayer() const { return target && target == playerPlacement; }

bool AI::TargetIsLeanPoint() const {
    eng::GameObject* lean = LeanPoint();
    return target && lean && target.get() == lean;
}

// Asks for target as well as the component: ChangeFaction clears target alone, and the
// TargetAIComponent it leaves behind must not count as a live target.
bool AI::TargetIsLiveNpc() const {
    const AI* other = TargetAIComponent.get();
    return other && other->enabled() && target;
}

// A quarter of the capsule height, measured up from the player's position. Without a movement
// component the height of 1.8 gives 0.45.
float AI::PlayerAimHeight() const {
    const shooter::FpsMovement* mv = movementComponent.get();
    return 0.25f * (mv ? mv->capsuleHeight : 1.8f);
}

void AI::SetTargetToPlayer() {
    target = playerPlacement;
    targetEyeHeight = PlayerAimHeight();
}

// The lean point is aimed at directly, so the height is zero and TargetAimPoint returns its bare
// position.
void AI::SetTargetToLeanPoint() {
    target = LeanPoint();
    targetEyeHeight = 0;
}

eng::Vec3 AI::EyePoint() const { return transform().position() + upVec * eyeHeight; }

eng::Vec3 AI::TargetAimPoint() const {
    const eng::GameObject* t = target.get();
    if (!t) return eng::Vec3{};
    return t->transform().position() + t->transform().up() * targetEyeHeight;
}

// Leaves its result in fields: a lost target is dropped first, then the player may become the
// target, then range, field of view and the ray decide targetVisible. The early returns differ in
// which fields they reset, so check each of them when adding one.
void AI::CanSeeTarget() {
    const float now = Now();
    if (spawnTime + 1 > now) return;  // grace after SpawnNPC

    // Lost target.
    const AI* other = TargetAIComponent.get();
    if ((other && !other->enabled()) || (target && !target->activeInHierarchy())) {
        TargetAIComponent = nullptr;
        target = nullptr;
        targetVisible = false;
        heardTarget = false;
        return;
    }

    // Player awareness.
    shooter::FpsMovement* mv = movementComponent.get();
    eng::CharacterController* capsule = mv ? mv->bodyCapsule.get() : nullptr;
    // Faction 1 ignores the player until playerAttacked is set. A non-null capsule implies a
    // non-null mv, which is why mv is used unchecked inside.
    if ((factionNum != 1 || playerAttacked) && capsule && playerObj) {
        const eng::Vec3 head = playerObj->transform().position() + upVec * PlayerAimHeight();
        const float d = eng::Distance(EyePoint(), head);
        if (huntPlayer) {
            SetTargetToPlayer();
        } else if (!heardPlayer) {
            shooter::WeaponsManager* wm = weaponsManager.get();
            shooter::Weapon* weapon = wm ? wm->currentWeapon() : nullptr;
            // An NPC whose target is something other than the player does not listen for the
            // player's shots, so it keeps its opponent.
            if (mv->dropTime + 2.5f < now && d < listenRange && (TargetIsPlayer() || TargetIsLeanPoint() || !target) &&
                weapon) {
                currentWeapon = weapon;
                // A shot that started at time 10 can be heard until just before 12.
                if (weapon->shotStartTime + 2 > now && !weapon->silentShots) {
                    if (TargetIsLeanPoint()) {
                        targetEyeHeight = 0;
                        pursueTarget = true;
                    } else {
                        SetTargetToPlayer();
                    }
                    // Returning here leaves targetVisible as it was. On the next call heardPlayer
                    // skips the listening branch and lifts the field-of-view test.
                    heardPlayer = true;
                    timeout = now + 6;
                    return;
                }
            }
        }
        // The two switches exclude each other, so one pass cannot swap the target there and back.
        // At 5 units with a lean of 0.3 the lean point can be chosen; at 1.5 units the body is
        // restored whatever the lean.
        if (d < attackRangeAmt) {
            const float lean = std::fabs(mv->leanAmt);
            if (d > 2 && lean > 0.1f && TargetIsPlayer() && (attackedTime + 6 > now || heardPlayer))
                SetTargetToLeanPoint();
            if ((d < 2 || lean < 0.1f) && TargetIsLeanPoint()) SetTargetToPlayer();
        }
    }

    // Visibility.
    if (!TargetIsPlayer() && !TargetIsLeanPoint() && !TargetIsLiveNpc()) {
        targetVisible = false;
        return;
    }
    const eng::Vec3 e = EyePoint();
    targetPos = TargetAimPoint();
    targetDistance = eng::Distance(e, targetPos);
    targetDirection = eng::Normalize(targetPos - e);
    if (targetDistance > attackRangeAmt) {
        targetVisible = false;
        sightBlocked = true;
        return;
    }
    if (eng::PhysicsService* physics = engine().service<eng::PhysicsService>())
        physics->RaycastAll(e, targetDirection, targetDistance, hits, searchMask.bits);
    else hits.clear();
    sightBlocked = false;

    const bool targetIsPlayerSide = TargetIsPlayer() || TargetIsLeanPoint();
    // The dot product of two unit vectors is the cosine of their angle, so below -0.45 means more
    // than about 117 degrees off forward. The test is waived for a hunter, before timeout, within
    // six seconds of an attack, after hearing the player, or while the player sprints.
    if (!huntPlayer && timeout < now && attackedTime + 6 < now && targetIsPlayerSide && !heardPlayer &&
        !(mv && mv->sprinting)) {
        if (eng::Dot(targetDirection, transform().forward()) < -0.45f) {
            sightBlocked = true;
            playerIsBehind = true;
            targetVisible = false;
            return;
        }
    }

    playerIsBehind = false;
    const eng::Transform& targetPlacement = target->transform();
    const eng::Collider* leanCollider = mv ? mv->leanCollider.get() : nullptr;
    // The first hit that decides ends the walk. Hits on the NPC's own hierarchy are passed over,
    // or its own colliders would block its view.
    for (const eng::RaycastHit& h : hits) {
        if (!h.object) continue;
        const bool onTarget = h.object->transform().IsChildOf(targetPlacement);
        const bool onSelf = h.object->transform().IsChildOf(transform());
        if (!onTarget && !onSelf) {
            sightBlocked = true;
            break;
        }
        // A friendly NPC does not see through the player.
        if (!playerAttacked && factionNum == 1 && !TargetIsPlayer() && h.collider &&
            (h.collider == capsule || h.collider == leanCollider)) {
            sightBlocked = true;
            break;
        }
        if (onTarget) {
            attackHit = h;
            break;
        }
    }
    // An empty hit list also ends up here, so a target without a collider on the ray counts as
    // visible.
    if (!sightBlocked) {
        targetVisible = true;
        pursueTarget = TargetIsLeanPoint();
        return;
    }

    // Blocked: a target NPC that is firing may still be heard.
    const AI* npcTarget = TargetAIComponent.get();
    if (npcTarget && !huntPlayer && npcTarget->attackTime > now &&
        eng::Distance(transform().position(), npcTarget->transform().position()) < listenRange) {
        heardTarget = true;
        timeout = now + 6;
    }
    targetVisible = false;
}

// Waits for attackFinished, which SpawnNPC and OnKilled set again when they stop the routines.
// With nobody left to look for, it clears the damaged and timeout state instead of moving.
void AI::SearchTarget(eng::Vec3 /*position*/) {
    if (!attackFinished) return;
    if (!TargetIsPlayer() && !TargetIsLeanPoint() && !TargetIsLiveNpc()) {
        damaged = false;
        timeout = 0;
        return;
    }
    if (huntPlayer) return;
    speedAmt = runSpeed;
    TravelToPoint(target->transform().position());
}

}  // namespace npc
