// CreatureAttackDamage: makes a creature's attack hurt the player. Creature
// behaviours deliberately leave the player's hit points alone; this
// component, in the creature's template, takes `damagePerBeat` from the
// player (FpsPlayer.ApplyDamageFrom) once per attack, when the object tagged
// "Player" is within `range`.
//
// The beat: a creature behaviour that implements shooter::CreatureAttacker
// says when its attack lands and when it is down (a dead creature hurts
// nobody, even while its "AnimState" still reads the attack value). Without
// one, the component keeps its own beat: the first frame the creature is in
// its attack, then every `beatInterval` seconds while it stays there.
//
// In its attack: its Animator integer "AnimState" equals `attackAnimState`;
// one animated by a clip player instead (no Animator) while its ClipAnimation
// plays `attackClip`.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"
#include "platform/packages/shooter/anim_int_param.h"

namespace eng {
class ClipAnimation;
}  // namespace eng

namespace shooter {

class CreatureAttacker;
class FpsPlayer;

class CreatureAttackDamage : public eng::Component {
    // What every creature's frame reads comes first, next to the component's
    // own fields (members lie in memory in the order they are declared); the
    // rest is read only with the player in range.
public:
    bool attacking = false;  // in its attack, the player in range, this frame

private:
    int32_t seenBeats_ = -1;  // the attacker's count last frame; -1 before the first
    bool playerTagKnown_ = false;
    // Lookups kept between frames (the same answers as looking again).
    eng::CachedComponent<CreatureAttacker> attacker_;
    eng::ObjectStore::TagKey playerTag_;
    eng::CachedComponent<FpsPlayer> player_;

public:
    float damagePerBeat = 12;     // hit points per attack
    float range = 3;              // units, creature position to player position
    int32_t attackAnimState = 3;  // the value of the animation parameter while attacking
    std::string animStateParameter = "AnimState";
    std::string attackClip;      // the attack clip of a creature on the clip player; empty: none
    float beatInterval = 2.11f;  // seconds between attacks for a creature that reports none

    int32_t beatsLanded = 0;  // attacks that hurt the player
    float damageDealt = 0;    // total hit points taken from the player

    static void Describe(eng::TypeBuilder<CreatureAttackDamage>& t);
    void Update() override;

private:
    bool InAttackState() const;
    bool OwnBeat(float dt);

    float sinceBeat_ = -1;  // seconds since the own beat; -1 out of the attack
    mutable eng::CachedComponent<eng::AnimatorComponent> animator_;
    mutable eng::CachedComponent<eng::ClipAnimation> clips_;
    mutable AnimIntParam animState_;
};

}  // namespace shooter
