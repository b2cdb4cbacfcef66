/*
 * Drives a deer from its hit count and its distance to the player. Each Update picks at most one
 * of roaming, fleeing and dying; the first two share a waypoint and the countdown `timethink`, and
 * choose anew when it runs out. ApplyDamage only raises the count, and the next Update reacts to
 * it. The animator's AnimState is 0 for standing, 1 for walking, 2 for running and 3 for dying.
 */
#include "creatures/deer_ai.h"

#include "creatures/roaming.h"
#include "level/game_master.h"
#include "platform/engine/engine.h"
#include "platform/services/physics/rigidbody.h"

namespace creatures {

// One value for all deer, hence registered as shared.
float DeerAi::health = 0;

void DeerAi::Describe(eng::TypeBuilder<DeerAi>& t) {
    t.state("agent", &DeerAi::agent);
    t.field("Attacksound", &DeerAi::Attacksound);
    t.field("Targets", &DeerAi::Targets);
    t.field("walkSpeed", &DeerAi::walkSpeed);
    t.field("runSpeed", &DeerAi::runSpeed);
    t.field("targetPosition", &DeerAi::targetPosition);
    t.field("Player", &DeerAi::Player);
    t.field("PlayerDistance", &DeerAi::PlayerDistance);
    t.field("timethink", &DeerAi::timethink);
    t.field("run", &DeerAi::run);
    t.field("anim", &DeerAi::anim);
    t.state("index", &DeerAi::index);
    t.state("distance", &DeerAi::distance);
    t.field("attacktime", &DeerAi::attacktime);
    t.field("BulletHit", &DeerAi::BulletHit);
    t.field("BloodSpawn", &DeerAi::BloodSpawn);
    t.field("Blood", &DeerAi::Blood);
    t.state("fireCounter", &DeerAi::fireCounter);
    t.field("fireDelay", &DeerAi::fireDelay);
    t.shared("health", &DeerAi::health);
    t.state("togle", &DeerAi::togle);
    t.op("ApplyDamage", &DeerAi::ApplyDamage);
}

void DeerAi::Start() {
    // Start replaces whatever these fields were given beforehand, the player and the waypoints
    // included.
    fireDelay = 2.11f;
    togle = true;
    Player = engine().objects().FindWithTag("Player");
    // The deer's own waypoints are named by the bare numbers "1" to "10".
    Targets = FindWaypoints(engine(), "", kWaypointCount);
    agent = eng::Ref<eng::NavAgent>(GetComponent<eng::NavAgent>());
    anim = eng::Ref<eng::AnimatorComponent>(GetComponent<eng::AnimatorComponent>());
}

void DeerAi::SetAnimState(int v) {
    if (eng::AnimatorComponent* a = anim.get()) a->SetInteger("AnimState", v);
}

void DeerAi::Update() {
    // Looked up anew each frame, so the deer follows the tag if it moves to another object. With
    // no player it neither moves on nor dies.
    eng::GameObject* player = engine().objects().FindWithTag("Player");
    Player = player;
    fireCounter += static_cast<float>(engine().time().deltaTime);
    if (!player) return;  // nothing to measure against
    const eng::Vec3 self = transform().position();
    const float d = eng::Distance(player->transform().position(), self);
    PlayerDistance = d;

    // After one hit the distance decides: at 45 units the deer roams, at 12 it flees. After two it
    // flees at any distance.
    if (BulletHit == 1) {
        if (d > kFrightWithin) {
            Roam(self);
        } else if (d < kFrightWithin && d != kFrozenAt) {
            Flee(self);
        }
        // Exactly 30 or exactly 20: nothing more this frame.
    } else if (BulletHit == 2) {
        Flee(self);
    } else if (BulletHit >= kDeadFrom) {
        Die();
    }
    // 0 or less: nothing more this frame.
}

// A true result means this frame went into choosing; the callers then return, and the deer sets
// off on the next Update.
bool DeerAi::ChooseWhenDue() {
    if (timethink > 0) return false;
    targetPosition = PickWaypoint(engine().random(), Targets, kWaypointCount, 200, timethink, index);
    return true;
}

void DeerAi::Roam(eng::Vec3 self) {
    if (ChooseWhenDue()) return;
    // Counts Updates, not seconds, so a choice lasts a shorter time at higher frame rates.
    timethink -= 1;
    eng::NavAgent* a = agent.get();
    eng::GameObject* target = targetPosition.get();
    if (!target) {
        // An empty waypoint slot: stand, and choose again next frame.
        timethink = 0;
        SetAnimState(0);
        Steer(a, self, 0);
        return;
    }
    const eng::Vec3 goal = target->transform().position();
    distance = eng::Distance(goal, self);
    // Having arrived, the deer stands until the countdown runs out and a new waypoint is chosen.
    if (distance < kArrivedWithin) {
        SetAnimState(0);
        Steer(a, self, 0);
    } else {
        SetAnimState(1);
        Steer(a, goal, walkSpeed);
    }
}

// Runs to a chosen waypoint rather than straight away from the player. Animation and speed are set
// before the target test, so an empty slot does not interrupt the run.
void DeerAi::Flee(eng::Vec3 self) {
    if (ChooseWhenDue()) return;
    timethink -= 1;
    eng::GameObject* target = targetPosition.get();
    SetAnimState(2);
    eng::NavAgent* a = agent.get();
    if (a) a->speed = runSpeed;
    if (!target) {
        timethink = 0;  // an empty waypoint slot: choose again next frame
        return;
    }
    const eng::Vec3 goal = target->transform().position();
    distance = eng::Distance(goal, self);
    if (a) a->SetDestination(goal);
}

// Called on every Update until the object is removed, so each step must bear repeating; `togle`
// keeps the reward to one.
void DeerAi::Die() {
    if (eng::NavAgent* a = agent.get()) a->speed = 0;
    SetAnimState(3);
    // Removal is delayed, so the lines below still work on an existing object.
    engine().objects().Destroy(gameObject(), kRemovalDelay);
    if (eng::Rigidbody* body = GetComponent<eng::Rigidbody>()) body->SetKinematic(true);
    if (togle) {
        // The level state's own kill reward: coins, the kill count, its effect.
        if (level::GameMaster* master = engine().objects().FindFirst<level::GameMaster>()) master->AddScore();
        // Cleared even when no GameMaster is found, so the reward is not tried again.
        togle = false;
    }
}

void DeerAi::ApplyDamage() {
    // From 0, three hits bring the count to 3, and further hits leave it there.
    if (BulletHit <= 2) BulletHit += 1;
    engine().log().Info("Got hit");
}

}  // namespace creatures
