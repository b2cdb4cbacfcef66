// CharacterDamage: hit points of a character that guns and grenades hurt
// directly (NPCs, and creatures whose health bar the game shows). It dies at
// 0: `dead` is raised, the NPC on the object stops (its routines and its
// navigation agent), leaves the registry and its spawner, and the object is
// removed after `removeBodyDelay`.
//
// On the way it keeps the NPC informed through NpcDamageReceiver: every hit
// notes its time; a hit from the player turns the NPC against the player
// (unless it hunts, was already turned, or ignores friendly fire), a hit from
// an NPC of another faction turns it against that NPC.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class NpcController;

class CharacterDamage : public eng::Component {
public:
    float hitPoints = 100;
    float removeBodyDelay = -1;  // seconds after death until the object is removed; below 0 keeps it
    // Hits on an NPC from behind (its last sight test found the player
    // behind it) count this many times; 1 treats every hit alike.
    float behindDamageFactor = 1;

    bool dead = false;
    float lastHitTime = -1;  // game time, -1 never hit
    int32_t hitCount = 0;
    eng::ObjectRef lastAttacker;  // who hit it last (the player object, an NPC), if known

    static void Describe(eng::TypeBuilder<CharacterDamage>& t);

    // Damage without a known attacker (the console, traps).
    void ApplyDamage(float amount) { ApplyDamageFrom(amount, nullptr); }
    void ApplyDamageFrom(float amount, eng::GameObject* attacker);

private:
    void Retaliate(NpcController& npc, eng::GameObject& attacker);
    void Die();
};

}  // namespace shooter
