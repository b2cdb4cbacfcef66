// DeerAi: one deer, prey that never attacks. Walks between the ten deer
// waypoints "1" to "10" while the player is far, runs between the same
// waypoints once the player is within 30 or it has been hit; the second hit
// (or the vehicle's touch, see GameOverVehicle) kills it, and a dead deer pays
// the level state's kill reward once (GameMaster.AddScore: 500 coins and a
// counted kill) and is removed 4.4 s after its first death frame. Animated
// through the Animator integer "AnimState" (0 stand, 1 walk, 2 run, 3 dead;
// assets/anim/deer.json); shots reach it through the shooter package's hit
// interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/shooter/weapon_hit.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/audio/audio_clip_ref.h"
#include "platform/services/nav/nav_agent.h"

namespace creatures {

class DeerAi : public eng::Component, public shooter::WeaponHitReceiver {
public:
    eng::AudioClipRef Attacksound;  // not played
    std::vector<eng::ObjectRef> Targets;
    float walkSpeed = 2;
    float runSpeed = 5;
    eng::ObjectRef targetPosition;
    eng::ObjectRef Player;
    float PlayerDistance = 0;
    int32_t timethink = 0;
    bool run = false;  // not read
    eng::Ref<eng::AnimatorComponent> anim;
    float attacktime = 15;  // not read
    int32_t BulletHit = 1;
    eng::ObjectRef BloodSpawn;  // not read
    eng::ObjectRef Blood;       // not read
    float fireDelay = 0;        // not read
    static float health;        // not read

    static constexpr float kFrightWithin = 30;
    static constexpr float kFrozenAt = 20;  // an unhurt deer does nothing at exactly this distance
    static constexpr float kArrivedWithin = 2;
    static constexpr double kRemovalDelay = 4.4;
    static constexpr int kWaypointCount = 10;
    static constexpr int kDeadFrom = 3;  // BulletHit at and above which the deer is dead

    static void Describe(eng::TypeBuilder<DeerAi>& t);

    void Start() override;
    void Update() override;
    void ApplyDamage();
    void OnWeaponHit(const shooter::WeaponHit&) override { ApplyDamage(); }

private:
    void Roam(eng::Vec3 self);
    void Flee(eng::Vec3 self);
    // Countdown out: a new countdown and waypoint; true when it chose.
    bool ChooseWhenDue();
    void Die();
    void SetAnimState(int v);

    eng::Ref<eng::NavAgent> agent;
    int32_t index = 0;
    float distance = 0;
    float fireCounter = 0;  // not read
    bool togle = false;
};

}  // namespace creatures
