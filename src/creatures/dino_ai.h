// DinoAi: one dinosaur. Roams between the twenty "Waypoint" objects while the
// player is far, runs at the player in the middle band, stands and attacks
// close up; three hits kill it, paying 20 coins once, and it is removed 4.4 s
// after its first death frame. Distances to the player are measured every
// frame; shots reach it through the shooter package's hit interface.
#pragma once

#include <vector>

#include "level/health_find.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/engine/component.h"
#include "platform/engine/object_store.h"
#include "platform/engine/type_registry.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/packages/shooter/anim_int_param.h"
#include "platform/packages/shooter/creature_attacker.h"
#include "platform/packages/shooter/weapon_hit.h"

namespace eng {
class Rigidbody;
}  // namespace eng

namespace creatures {

class DinoAi : public eng::Component, public shooter::WeaponHitReceiver, public shooter::CreatureAttacker {
    // Members lie in memory in the order they are declared: what a frame
    // reads of every creature comes first, from the cache line of the
    // attacker interface's pointer on (the attack damage's reads, then
    // Update's and the roaming's), the rest after.
public:
    int32_t BulletHit = 1;

private:
    int32_t attackBeats_ = 0;
    // Looked up once instead of every frame (same answers).
    bool playerTagKnown_ = false;
    eng::ObjectStore::TagKey playerTag_;
    float fireCounter = 0;
    float distance = 0;

public:
    eng::ObjectRef Player;
    float PlayerDistance = 0;
    int32_t timethink = 0;
    eng::ObjectRef targetPosition;

private:
    eng::Ref<eng::NavAgent> agent;

public:
    eng::Ref<eng::AnimatorComponent> anim;

private:
    shooter::AnimIntParam animState_;

public:
    eng::AudioClipRef Attacksound;
    std::vector<eng::ObjectRef> Targets;
    float Speed = 1;   // not read
    bool run = false;  // not read
    eng::Ref<level::bloodFind> painEffect;
    float attacktime = 15;      // not read
    eng::ObjectRef BloodSpawn;  // not read
    eng::ObjectRef Blood;       // not read
    float fireDelay = 0;
    static float health;  // not read

    static constexpr float kRoamBeyond = 35;
    static constexpr float kAttackWithin = 10;
    static constexpr float kArrivedWithin = 2;
    static constexpr float kWalkSpeed = 3;
    static constexpr float kChaseSpeed = 6;
    static constexpr float kAttackInterval = 2.11f;
    static constexpr double kRemovalDelay = 4.4;
    static constexpr int kKillReward = 20;
    static constexpr int kWaypointCount = 20;

    static void Describe(eng::TypeBuilder<DinoAi>& t);

    void Start() override;
    void Update() override;
    void ApplyDamage();
    void OnWeaponHit(const shooter::WeaponHit&) override { ApplyDamage(); }
    // The package's attack damage lands on the beat the sound and blood play.
    int32_t attackBeats() const override { return attackBeats_; }
    bool isDown() const override { return BulletHit >= 4; }

private:
    void Roam(eng::Vec3 self);
    void Chase(eng::Vec3 playerPos);
    void StandAndAttack(eng::Vec3 playerPos);  // close range: stop, attack pose, attack
    void Attack(eng::Vec3 playerPos);
    void Die();
    void SetAnimState(int v);

    eng::CachedComponent<eng::AudioSource> audio_;
    eng::CachedComponent<eng::Rigidbody> body_;
    int32_t index = 0;
    bool togle = false;
};

}  // namespace creatures
