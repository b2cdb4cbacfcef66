// CreatureAttackDamage: makes a creature's attack hurt the player. Creature
// behaviours deliberately leave the player's hit points alone; this
// component, in the creature's template, takes `damagePerSecond` from the
// player (FpsPlayer.ApplyDamage, spread over the frames) on every frame in
// which the creature attacks and the object tagged "Player" is within
// `range`. A creature attacks while its Animator integer "AnimState" equals
// `attackAnimState`; one animated by a clip player instead (no Animator)
// attacks while its ClipAnimation plays `attackClip`.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"

namespace shooter {

class CreatureAttackDamage : public eng::Component {
public:
    float damagePerSecond = 6;   // hit points per second of attack
    float range = 3;             // units, creature position to player position
    int32_t attackAnimState = 3; // the value of the animation parameter while attacking
    std::string animStateParameter = "AnimState";
    std::string attackClip;      // the attack clip of a creature on the clip player; empty: none

    bool attacking = false;      // hurting the player this frame
    float damageDealt = 0;       // total hit points taken from the player

    static void Describe(eng::TypeBuilder<CreatureAttackDamage>& t);
    void Update() override;

private:
    bool IsAttacking() const;
};

}  // namespace shooter
