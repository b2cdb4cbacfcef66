// EnemyAi: one hostile creature on the legacy clip player ("idle", "walk",
// "run", "shoot", "die"). Patrols the twenty "Waypoint" objects while the
// player is far, runs at the player in the middle band and stands and attacks
// close up: each attack plays its sound, lowers the on-screen health image
// (healthFind) for a moment and plays the on-screen blood effect (bloodFind).
// Five hits kill it; it pays 50 coins once through the progress store on the
// object named "GameMaster" and is removed 3.4 s after its first death frame.
//
// The attack itself leaves the player's hit points alone; the creature's
// template hurts the player with the shooter package's CreatureAttackDamage
// while "shoot" plays. Both markers are looked up every frame through the
// engine's kind index, which costs a set lookup, not a scene search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/health_find.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/shooter/creature_attacker.h"
#include "platform/packages/shooter/weapon_hit.h"
#include "platform/services/audio/audio_clip_ref.h"
#include "platform/services/nav/nav_agent.h"

namespace eng {
class ClipAnimation;
}

namespace creatures {

class EnemyAi : public eng::Component, public shooter::WeaponHitReceiver, public shooter::CreatureAttacker {
public:
    eng::AudioClipRef Attacksound;
    eng::AudioClipRef dieSound;  // not played
    std::vector<eng::ObjectRef> Targets;
    float Speed = 1;  // not read
    eng::ObjectRef targetPosition;
    eng::ObjectRef Player;
    float PlayerDistance = 0;
    int32_t timethink = 0;
    float attacktime = 15;  // not read
    int32_t BulletHit = 1;
    eng::ObjectRef BloodSpawn;  // not read
    eng::Ref<level::bloodFind> Blood;
    float fireDelay = 0;
    eng::Ref<level::healthFind> health;

    static constexpr float kPatrolBeyond = 30;
    static constexpr float kAttackWithin = 3;
    static constexpr float kHurtChaseBeyond = 25;
    static constexpr float kArrivedWithin = 2;
    static constexpr float kWalkSpeed = 2;
    static constexpr float kChaseSpeed = 4.5f;
    static constexpr float kHurtChaseSpeed = 4;
    static constexpr float kHurtAttackSpeed = 0.1f;
    static constexpr float kAttackInterval = 2.11f;
    static constexpr float kHealthImageLoss = 0.061f;
    static constexpr double kRemovalDelay = 3.4;
    static constexpr int kKillReward = 50;
    static constexpr int kWaypointCount = 20;
    static constexpr int kDeadFrom = 6;  // BulletHit at and above which the creature is dead

    static void Describe(eng::TypeBuilder<EnemyAi>& t);

    void Start() override;
    void Update() override;
    void ApplyDamage();
    void OnWeaponHit(const shooter::WeaponHit&) override { ApplyDamage(); }
    // The package's attack damage lands on the beat the attack sound plays.
    int32_t attackBeats() const override { return attackBeats_; }
    bool isDown() const override { return BulletHit >= kDeadFrom; }

private:
    void Patrol(eng::Vec3 self);
    void Chase(eng::Vec3 self, eng::Vec3 playerPos);
    void Attack(eng::Vec3 playerPos);
    void Die();
    void ChooseWaypoint(int countdownFrom);
    void Fade(const std::string& clip, float seconds);
    float DistanceToWaypoint(eng::Vec3 self);  // keeps the last value when the slot is empty

    eng::Ref<eng::NavAgent> agent;
    int32_t index = 0;
    float distance = 0;
    float fireCounter = 0;
    bool togle = false;
    int32_t attackBeats_ = 0;
};

}  // namespace creatures
