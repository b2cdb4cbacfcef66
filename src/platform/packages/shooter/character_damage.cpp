#include "platform/packages/shooter/character_damage.h"

#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/kind_access.h"

namespace shooter {

void CharacterDamage::Describe(eng::TypeBuilder<CharacterDamage>& t) {
    t.field("hitPoints", &CharacterDamage::hitPoints);
    t.field("removeBodyDelay", &CharacterDamage::removeBodyDelay);
    t.state("dead", &CharacterDamage::dead);
    t.state("lastHitTime", &CharacterDamage::lastHitTime);
    t.state("hitCount", &CharacterDamage::hitCount);
    t.state("lastAttacker", &CharacterDamage::lastAttacker);
    t.op("ApplyDamage", &CharacterDamage::ApplyDamage);
}

void CharacterDamage::ApplyDamageFrom(float amount, eng::GameObject* attacker) {
    if (dead || !(amount > 0)) return;
    const float now = static_cast<float>(engine().time().time);
    hitPoints -= amount;
    lastHitTime = now;
    ++hitCount;
    lastAttacker = attacker;
    if (eng::Component* ai = FindKindOn(gameObject(), "AI")) {
        WriteField(*ai, "attackedTime", now);
        if (attacker && attacker != &gameObject()) Retaliate(*ai, *attacker);
    }
    if (hitPoints <= 0) Die();
}

void CharacterDamage::Retaliate(eng::Component& ai, eng::GameObject& attacker) {
    if (ReadField(ai, "huntPlayer") == eng::Json(true) || ReadField(ai, "damaged") == eng::Json(true)) return;
    if (attacker.CompareTag("Player")) {
        if (ReadField(ai, "ignoreFriendlyFire") == eng::Json(true)) return;
        float capsule = 1.8f;
        if (const FpsMovement* mv = attacker.GetComponent<FpsMovement>()) capsule = mv->capsuleHeight;
        WriteField(ai, "target", eng::SaveObjectRef(&attacker));
        WriteField(ai, "targetEyeHeight", 0.25f * capsule);
        WriteField(ai, "playerAttacked", true);
        WriteField(ai, "TargetAIComponent", nullptr);
        WriteField(ai, "damaged", true);
        return;
    }
    eng::Component* other = FindKindOn(attacker, "AI");
    if (!other || ReadField(*other, "factionNum") == ReadField(ai, "factionNum")) return;
    WriteField(ai, "target", eng::SaveObjectRef(&attacker));
    WriteField(ai, "TargetAIComponent", eng::SaveObjectRef(&attacker));
    if (auto eye = ReadField(*other, "eyeHeight")) WriteField(ai, "targetEyeHeight", *eye);
    WriteField(ai, "damaged", true);
}

void CharacterDamage::Die() {
    dead = true;
    if (eng::Component* ai = FindKindOn(gameObject(), "AI")) ai->SetEnabled(false);
    if (removeBodyDelay >= 0) engine().Destroy(gameObject(), removeBodyDelay);
}

}  // namespace shooter
