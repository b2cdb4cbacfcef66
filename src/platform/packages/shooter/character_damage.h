// CharacterDamage: hit points of a character that guns and grenades hurt
// directly (NPCs, and creatures whose health bar the game shows). It dies at
// 0: `dead` is raised, the NPC controller on the object ("AI", when there is
// one) is switched off, and the object is removed after `removeBodyDelay`.
//
// On the way it keeps the NPC controller informed through the kind registry,
// as that controller relies on: every hit sets its `attackedTime`; a hit from
// the player turns it against the player (unless `huntPlayer`, `damaged` or
// `ignoreFriendlyFire` is set), a hit from an NPC of another faction turns it
// against that NPC.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class CharacterDamage : public eng::Component {
public:
    float hitPoints = 100;
    float removeBodyDelay = -1;  // seconds after death until the object is removed; below 0 keeps it

    bool dead = false;
    float lastHitTime = -1;       // game time, -1 never hit
    int32_t hitCount = 0;
    eng::ObjectRef lastAttacker;  // who hit it last (the player object, an NPC), if known

    static void Describe(eng::TypeBuilder<CharacterDamage>& t);

    // Damage without a known attacker (the console, traps).
    void ApplyDamage(float amount) { ApplyDamageFrom(amount, nullptr); }
    void ApplyDamageFrom(float amount, eng::GameObject* attacker);

private:
    void Retaliate(eng::Component& ai, eng::GameObject& attacker);
    void Die();
};

}  // namespace shooter
