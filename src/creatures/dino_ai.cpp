/*
 * Drives a dinosaur by choosing its behaviour afresh each frame: BulletHit selects unhurt, hurt or
 * dying, and the distance to the player selects the action within that. Update measures the
 * distance, then hands over to at most one action method, which steers the nav agent and sets the
 * matching animation value. Start must run first, since it fills in the waypoints, the agent and
 * the animator. Damage only raises BulletHit, so a hit takes effect at the next Update.
 */
#include "creatures/dino_ai.h"

#include "creatures/clear_view.h"
#include "creatures/roaming.h"

#include "level/game_master.h"
#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "platform/engine/engine.h"
#include "platform/services/physics/rigidbody.h"

namespace creatures {

float DinoAi::health = 0;

// The lookup caches (animState_, audio_, body_ and the player tag key) are not registered; they
// hold nothing that cannot be looked up again.
void DinoAi::Describe(eng::TypeBuilder<DinoAi>& t) {
    t.state("agent", &DinoAi::agent);
    t.field("anim", &DinoAi::anim);
    t.field("Attacksound", &DinoAi::Attacksound);
    t.field("Targets", &DinoAi::Targets);
    t.field("Speed", &DinoAi::Speed);
    t.field("targetPosition", &DinoAi::targetPosition);
    t.field("Player", &DinoAi::Player);
    t.field("PlayerDistance", &DinoAi::PlayerDistance);
    t.field("timethink", &DinoAi::timethink);
    t.field("run", &DinoAi::run);
    t.field("painEffect", &DinoAi::painEffect);
    t.state("index", &DinoAi::index);
    t.state("distance", &DinoAi::distance);
    t.field("attacktime", &DinoAi::attacktime);
    t.field("BulletHit", &DinoAi::BulletHit);
    t.field("BloodSpawn", &DinoAi::BloodSpawn);
    t.field("Blood", &DinoAi::Blood);
    t.state("fireCounter", &DinoAi::fireCounter);
    t.field("fireDelay", &DinoAi::fireDelay);
    t.shared("health", &DinoAi::health);
    t.state("togle", &DinoAi::togle);
    t.state("attackBeats", &DinoAi::attackBeats_);
    t.op("ApplyDamage", &DinoAi::ApplyDamage);
}

void DinoAi::Start() {
    anim = eng::Ref<eng::AnimatorComponent>(GetComponent<eng::AnimatorComponent>());
    togle = true;
    // Replaces whatever value the registered field held before, so the interval starts out as 2.11
    // s.
    fireDelay = kAttackInterval;
    Player = engine().objects().FindWithTag("Player");
    painEffect = eng::Ref<level::bloodFind>(engine().objects().FindFirst<level::bloodFind>());
    Targets = FindWaypoints(engine(), "Waypoint", kWaypointCount);
    agent = eng::Ref<eng::NavAgent>(GetComponent<eng::NavAgent>());
}

void DinoAi::SetAnimState(int v) {
    static const std::string kAnimState = "AnimState";
    if (eng::AnimatorComponent* a = anim.get()) animState_.Set(*a, kAnimState, v);
}

void DinoAi::Update() {
    if (!playerTagKnown_) {
        playerTag_ = engine().objects().KeyOfTag("Player");
        playerTagKnown_ = true;
    }
    eng::GameObject* player = engine().objects().FindWithTag(playerTag_);
    Player = player;
    // Advanced before the player check, so the attack interval also runs while the player is far
    // away or absent. A dinosaur arriving after a long chase can strike at once.
    fireCounter += static_cast<float>(engine().time().deltaTime);
    if (!player) return;  // nothing to measure against
    const eng::Vec3 self = transform().position();
    const eng::Vec3 playerPos = player->transform().position();
    const float d = eng::Distance(playerPos, self);
    PlayerDistance = d;

    // In reach but behind a rock or a tree, it keeps closing in (round the
    // obstacle, along the mesh) instead of standing where no shot can reach.
    // The ray is cast only on the branches that ask (not by the dying).
    auto inReach = [&] { return d < kAttackWithin && HasClearView(engine(), gameObject(), *player); };
    if (BulletHit == 1) {
        if (d > kRoamBeyond) {
            Roam(self);
        } else if (d > kAttackWithin && d < kRoamBeyond) {
            Chase(playerPos);
        } else if (inReach()) {
            StandAndAttack(playerPos);
        } else if (d < kAttackWithin) {
            Chase(playerPos);
        }
        // Exactly 35 or exactly 10: nothing more this frame.
    } else if (BulletHit == 2 || BulletHit == 3) {
        // Once hurt it no longer roams: at 50 units an unhurt dinosaur walks its waypoints, while
        // one with BulletHit 2 runs at the player. Exactly 10 still matches no branch.
        if (d > kAttackWithin) {
            Chase(playerPos);
        } else if (inReach()) {
            StandAndAttack(playerPos);
        } else if (d < kAttackWithin) {
            Chase(playerPos);
        }
    } else if (BulletHit >= 4) {
        Die();
    }
    // 0 or less: nothing more this frame.
}

void DinoAi::Roam(eng::Vec3 self) {
    // timethink counts roaming frames, not seconds, and stands still during a chase. At 0 the
    // frame only picks a waypoint; walking there starts on the next roaming frame.
    if (timethink <= 0) {
        targetPosition =
            PickWaypoint(engine().random(), Targets, static_cast<int>(Targets.size()), 200, timethink, index);
        return;
    }
    timethink -= 1;
    eng::GameObject* target = targetPosition.get();
    eng::NavAgent* a = agent.get();
    // An empty waypoint slot stands like an arrival, and picks again when the
    // countdown ends.
    if (target) distance = eng::Distance(target->transform().position(), self);
    if (!target || distance < kArrivedWithin) {
        SetAnimState(0);
        Steer(a, self, 0);
    } else {
        SetAnimState(1);
        Steer(a, target->transform().position(), kWalkSpeed);
    }
}

void DinoAi::Chase(eng::Vec3 playerPos) {
    if (eng::NavAgent* a = agent.get()) {
        a->SetDestination(playerPos);
        a->speed = kChaseSpeed;
    }
    SetAnimState(2);
}

void DinoAi::StandAndAttack(eng::Vec3 playerPos) {
    if (eng::NavAgent* a = agent.get()) {
        a->SetDestination(playerPos);
        a->speed = 0;
    }
    SetAnimState(3);
    Attack(playerPos);
}

void DinoAi::Attack(eng::Vec3 playerPos) {
    // Face the player, staying upright.
    eng::Vec3 self = transform().position();
    eng::Vec3 flat{playerPos.x - self.x, 0, playerPos.z - self.z};
    // A player directly above or below gives a zero vector, which has no heading, so the present
    // rotation is kept.
    if (eng::LengthSquared(flat) > 1e-8f) transform().SetRotation(eng::Quat::LookRotation(flat));
    if (fireCounter > fireDelay) {
        // Only the sound depends on this setting; the blood effect and the beat go ahead without
        // it.
        if (engine().prefs().GetString(level::prefkeys::kSoundOn) == "True")
            if (eng::AudioSource* source = audio_.Get(gameObject())) source->PlayOneShot(Attacksound);
        if (level::bloodFind* blood = painEffect.get())
            if (eng::ClipAnimation* effect = blood->gameObject().GetComponent<eng::ClipAnimation>()) effect->Play();
        fireCounter = 0;
        ++attackBeats_;
    }
}

void DinoAi::Die() {
    if (eng::NavAgent* a = agent.get()) a->speed = 0;
    if (eng::AnimatorComponent* a = anim.get()) a->SetBool("die", true);
    engine().objects().Destroy(gameObject(), kRemovalDelay);
    if (eng::Rigidbody* body = body_.Get(gameObject())) body->SetKinematic(true);
    // Update calls Die again on later frames until the removal, so togle limits the reward and the
    // totalEnemy decrement to one time. It is cleared even when no GameManager is found.
    if (togle) {
        if (eng::GameObject* gm = engine().objects().Find("GameManager")) {
            if (level::GameMaster* master = gm->GetComponent<level::GameMaster>()) master->totalEnemy -= 1;
            if (level::ScoreManager* store = gm->GetComponent<level::ScoreManager>()) store->AddScore(kKillReward);
        }
        togle = false;
    }
}

// Three hits take BulletHit from 1 through 2 and 3 to 4, the dying value; further hits leave it at
// 4.
void DinoAi::ApplyDamage() {
    if (BulletHit <= 3) BulletHit += 1;
    engine().log().Info("Got hit");
}

}  // namespace creatures
