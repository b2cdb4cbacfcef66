/*
 * Runs a hostile creature from BulletHit and the distance to the player, both read again each
 * Update, and turns the result into nav agent orders and clip cross-fades. Patrolling and chasing
 * share one countdown, timethink, counted in frames, whereas attacks are paced in seconds by
 * fireCounter. Start has to come first, because the player, the waypoints and the agent are
 * fetched only there. Hits merely raise BulletHit; a later Update acts on it, and the dying branch
 * repeats on following frames, which is why its payout is guarded by a flag.
 */
#include "creatures/enemy_ai.h"

#include "creatures/roaming.h"
#include "level/score_manager.h"
#include "platform/engine/engine.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/physics/rigidbody.h"
#include "platform/services/ui/image.h"

namespace creatures {

namespace {

// Clip names as the creature's ClipAnimation lists them; kept as strings so
// the per-frame cross-fades build none.
const std::string kIdle = "idle";
const std::string kWalk = "walk";
const std::string kRun = "run";
const std::string kShoot = "shoot";
const std::string kDieClip = "die";

}  // namespace

void EnemyAi::Describe(eng::TypeBuilder<EnemyAi>& t) {
    t.state("agent", &EnemyAi::agent);
    t.field("Attacksound", &EnemyAi::Attacksound);
    t.field("dieSound", &EnemyAi::dieSound);
    t.field("Targets", &EnemyAi::Targets);
    t.field("Speed", &EnemyAi::Speed);
    t.field("targetPosition", &EnemyAi::targetPosition);
    t.field("Player", &EnemyAi::Player);
    t.field("PlayerDistance", &EnemyAi::PlayerDistance);
    t.field("timethink", &EnemyAi::timethink);
    t.state("index", &EnemyAi::index);
    t.state("distance", &EnemyAi::distance);
    t.field("attacktime", &EnemyAi::attacktime);
    t.field("BulletHit", &EnemyAi::BulletHit);
    t.field("BloodSpawn", &EnemyAi::BloodSpawn);
    t.field("Blood", &EnemyAi::Blood);
    t.state("fireCounter", &EnemyAi::fireCounter);
    t.state("attackBeats", &EnemyAi::attackBeats_);
    t.field("fireDelay", &EnemyAi::fireDelay);
    t.field("health", &EnemyAi::health);
    t.state("togle", &EnemyAi::togle);
    t.op("ApplyDamage", &EnemyAi::ApplyDamage);
}

void EnemyAi::Start() {
    fireDelay = kAttackInterval;
    togle = true;
    Player = engine().objects().FindWithTag("Player");  // once: a later player is not seen
    Targets = FindWaypoints(engine(), "Waypoint", kWaypointCount);
    agent = eng::Ref<eng::NavAgent>(GetComponent<eng::NavAgent>());
}

void EnemyAi::Fade(const std::string& clip, float seconds) {
    if (eng::ClipAnimation* clips = GetComponent<eng::ClipAnimation>()) clips->CrossFade(clip, seconds);
}

void EnemyAi::Update() {
    health = eng::Ref<level::healthFind>(engine().objects().FindFirst<level::healthFind>());
    Blood = eng::Ref<level::bloodFind>(engine().objects().FindFirst<level::bloodFind>());
    fireCounter += static_cast<float>(engine().time().deltaTime);
    eng::GameObject* player = Player.get();
    if (!player) return;  // nothing to measure against
    const eng::Vec3 self = transform().position();
    const eng::Vec3 playerPos = player->transform().position();
    const float d = eng::Distance(playerPos, self);
    PlayerDistance = d;
    eng::NavAgent* a = agent.get();

    if (BulletHit == 1) {
        if (d > kPatrolBeyond) {
            Patrol(self);
        } else if (d > kAttackWithin && d < kPatrolBeyond) {
            Chase(self, playerPos);
        } else if (d < kAttackWithin) {
            if (a) {
                a->SetDestination(playerPos);
                a->speed = 0;
            }
            Fade(kShoot, 1.0f);
            Attack(playerPos);
        }
        // Exactly 30 or exactly 3: nothing more this frame.
    } else if (BulletHit >= 2 && BulletHit <= 5) {
        // A creature hurt at 20 units while chasing matches neither branch: it keeps heading at
        // 4.5 for where the player last was, until the distance passes 25 or falls to 3. Unlike in
        // the unhurt case, exactly 3 counts as an attack.
        if (d > kHurtChaseBeyond) {
            if (a) a->SetDestination(playerPos);
            Fade(kRun, 1.0f);
            if (a) a->speed = kHurtChaseSpeed;
        } else if (d <= kAttackWithin) {
            Fade(kShoot, 1.0f);
            if (a) {
                a->SetDestination(playerPos);
                a->speed = kHurtAttackSpeed;
            }
            Attack(playerPos);
        }
        // Between 3 and 25: the agent keeps its last destination and speed.
    } else if (BulletHit >= kDeadFrom) {
        Die();
    }
    // 0 or less: nothing more this frame.
}

// Nothing else in this class raises timethink, so patrol and chase both rely on PickWaypoint to
// restart the countdown.
void EnemyAi::ChooseWaypoint(int countdownFrom) {
    targetPosition = PickWaypoint(engine().random(), Targets, kWaypointCount, countdownFrom, timethink, index);
}

float EnemyAi::DistanceToWaypoint(eng::Vec3 self) {
    if (eng::GameObject* target = targetPosition.get()) distance = eng::Distance(target->transform().position(), self);
    return distance;
}

void EnemyAi::Patrol(eng::Vec3 self) {
    if (timethink <= 0) {
        ChooseWaypoint(100);
        return;
    }
    timethink -= 1;
    eng::NavAgent* a = agent.get();
    eng::GameObject* target = targetPosition.get();
    if (!target) timethink = 0;  // an empty waypoint slot: stand, and choose again next frame
    // The null test must come first: with an empty slot DistanceToWaypoint returns an older
    // distance, and the walking branch would then dereference a null target.
    if (!target || DistanceToWaypoint(self) < kArrivedWithin) {
        Fade(kIdle, 0.5f);
        Steer(a, self, 0);
    } else {
        Fade(kWalk, 0.5f);
        Steer(a, target->transform().position(), kWalkSpeed);
    }
}

// Uses up the same countdown as Patrol, so a creature that loses the player resumes patrolling
// with whatever is left of it, towards the waypoint chosen last, even if that choice was made
// during the chase.
void EnemyAi::Chase(eng::Vec3 self, eng::Vec3 playerPos) {
    if (timethink <= 0) {
        // This frame goes on choosing; the agent keeps its last destination.
        ChooseWaypoint(200);
        return;
    }
    timethink -= 1;
    // Called only to refresh distance; the result is not used, and the chase steers by the
    // player's position.
    DistanceToWaypoint(self);
    Fade(kRun, 0.5f);
    if (eng::NavAgent* a = agent.get()) {
        a->speed = kChaseSpeed;
        a->SetDestination(playerPos);
    }
}

void EnemyAi::Attack(eng::Vec3 playerPos) {
    // Face the player, staying upright.
    const eng::Vec3 self = transform().position();
    const eng::Vec3 flat{playerPos.x - self.x, 0, playerPos.z - self.z};
    if (eng::LengthSquared(flat) > 1e-8f) transform().SetRotation(eng::Quat::LookRotation(flat));
    // With frames of 0.1 s, the counter stands at about 2.1 after 21 frames, still short of 2.11,
    // and the next beat lands on the 22nd at about 2.2. The excess is dropped, because the counter
    // restarts from 0, so beats are never closer together than the interval.
    if (fireCounter <= fireDelay) return;
    if (eng::AudioSource* source = GetComponent<eng::AudioSource>()) source->PlayOneShot(Attacksound);
    // A missing marker skips its effect; the attack still counts.
    if (level::healthFind* marker = health.get())
        if (eng::Image* image = marker->gameObject().GetComponent<eng::Image>())
            image->SetFillAmount(image->fillAmount - kHealthImageLoss);
    if (level::bloodFind* blood = Blood.get())
        if (eng::ClipAnimation* effect = blood->gameObject().GetComponent<eng::ClipAnimation>()) effect->Play();
    fireCounter = 0;
    ++attackBeats_;
}

void EnemyAi::Die() {
    // Silences an attack sound that may still be playing from this source.
    if (eng::AudioSource* source = GetComponent<eng::AudioSource>()) source->Stop();
    if (eng::NavAgent* a = agent.get()) a->speed = 0;
    Fade(kDieClip, 0.1f);
    engine().objects().Destroy(gameObject(), kRemovalDelay);
    if (eng::Rigidbody* body = GetComponent<eng::Rigidbody>()) body->SetKinematic(true);
    // Cleared whether or not the store was found, so later death frames neither pay again nor
    // repeat the warning.
    if (togle) {
        eng::GameObject* holder = engine().objects().Find("GameMaster");
        level::ScoreManager* store = holder ? holder->GetComponent<level::ScoreManager>() : nullptr;
        if (store) store->AddScore(kKillReward);
        else
            engine().log().Warning("EnemyAi on '" + gameObject().name() +
                                   "': no object named GameMaster with a progress store; the kill pays nothing");
        togle = false;
    }
}

// Five hits take BulletHit from 1 to 6, where Update switches to Die; at 5 the creature still
// fights. Further hits leave it at 6.
void EnemyAi::ApplyDamage() {
    if (BulletHit <= 5) BulletHit += 1;
    engine().log().Info("Got hit");
}

}  // namespace creatures
