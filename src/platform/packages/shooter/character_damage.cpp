/*
 * Takes hit points from a character, passes the news to the NPC on the same object and carries out
 * its death. Both damage calls end in ApplyDamageFrom, which records the hit, lets Retaliate
 * choose whom the NPC turns against, and calls Die once hit points reach 0. The dead flag closes
 * the path to further hits.
 */
#include "platform/packages/shooter/character_damage.h"

#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/npc_controller.h"
#include "platform/packages/shooter/npc_registry.h"
#include "platform/packages/shooter/npc_spawner.h"

namespace shooter {

namespace {

// A disabled NPC or one on a destroyed object counts as no NPC: it gets no hit notice and is no
// target for retaliation.
NpcController* EnabledNpcOn(const eng::GameObject& obj) {
    NpcController* npc = obj.GetComponent<NpcController>();
    return npc && npc->NpcComponent().enabled() && !obj.isDestroyed() ? npc : nullptr;
}

}  // namespace

void CharacterDamage::Describe(eng::TypeBuilder<CharacterDamage>& t) {
    t.field("hitPoints", &CharacterDamage::hitPoints);
    t.field("removeBodyDelay", &CharacterDamage::removeBodyDelay);
    t.field("behindDamageFactor", &CharacterDamage::behindDamageFactor);
    t.state("dead", &CharacterDamage::dead);
    t.state("lastHitTime", &CharacterDamage::lastHitTime);
    t.state("hitCount", &CharacterDamage::hitCount);
    t.state("lastAttacker", &CharacterDamage::lastAttacker);
    t.op("ApplyDamage", &CharacterDamage::ApplyDamage);
}

void CharacterDamage::ApplyDamageFrom(float amount, eng::GameObject* attacker) {
    // The negated comparison also turns away NaN, which would otherwise spoil hitPoints for good.
    if (dead || !(amount > 0)) return;
    const float now = static_cast<float>(engine().time().time);
    NpcController* npc = EnabledNpcOn(gameObject());
    // Only the player's hits are scaled: with a factor of 3, 20 damage from behind takes 60 hit
    // points.
    if (npc && npc->PlayerIsBehind() && attacker && attacker->CompareTag("Player")) amount *= behindDamageFactor;
    hitPoints -= amount;
    lastHitTime = now;
    ++hitCount;
    lastAttacker = attacker;
    if (npc) {
        npc->NoteHit(now);
        if (attacker && attacker != &gameObject()) Retaliate(*npc, *attacker);
    }
    if (hitPoints <= 0) Die();
}

void CharacterDamage::Retaliate(NpcController& npc, eng::GameObject& attacker) {
    if (!npc.MayRetaliate()) return;
    if (attacker.CompareTag("Player")) {
        if (npc.IgnoresFriendlyFire()) return;
        float capsule = 1.8f;
        if (const FpsMovement* mv = attacker.GetComponent<FpsMovement>()) capsule = mv->capsuleHeight;
        npc.TurnAgainstPlayer(attacker, capsule);
        return;
    }
    // A hit from something without an enabled NPC, or from the NPC's own faction, costs hit points
    // but provokes nothing.
    NpcController* other = EnabledNpcOn(attacker);
    if (!other || other->Faction() == npc.Faction()) return;
    npc.TurnAgainstNpc(*other);
}

void CharacterDamage::Die() {
    // Raised first, so damage that arrives during the calls below is ignored and death cannot run
    // twice.
    dead = true;
    // Looked up without the enabled test, so an NPC that was already disabled still leaves the
    // registry and its spawner.
    if (NpcController* npc = gameObject().GetComponent<NpcController>()) {
        npc->OnKilled();
        if (NpcRegistry* registry = engine().objects().FindFirst<NpcRegistry>()) registry->Unregister(*npc);
        for (NpcSpawner* spawner : engine().objects().FindAll<NpcSpawner>()) spawner->Forget(gameObject());
        npc->NpcComponent().SetEnabled(false);
    }
    if (removeBodyDelay >= 0) engine().objects().Destroy(gameObject(), removeBodyDelay);
}

}  // namespace shooter
