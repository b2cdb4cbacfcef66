/*
 * Collects the strikes of one shot or blast and hands each target their sum. Add and AddObject
 * look up receivers and damage components and pass them to Accumulate, which merges strikes by
 * component pointer. Deliver then makes the calls, records head hits and kills, and empties the
 * batch for the next shot. The collected pointers are raw, so a batch has to be delivered in the
 * frame that filled it.
 */
#include "platform/packages/shooter/hit_delivery.h"

#include "platform/engine/engine.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/creature_attacker.h"

namespace shooter {

void HitBatch::Accumulate(void* key, WeaponHitReceiver* r, CharacterDamage* d, const Strike& s) {
    const bool head = s.part == kHeadPart;
    for (Target& t : targets_)
        if (t.key == key) {
            t.hit.damage += s.damage;
            // Damage sums over all strikes, but point, normal and part stay those of the first one
            // until a head strike replaces them; later head strikes no longer move them.
            if (head && !t.hit.headHit) {
                t.hit.headHit = true;
                t.hit.part = s.part;
                t.hit.point = s.point;
                t.hit.normal = s.normal;
            }
            return;
        }
    Target t;
    t.key = key;
    t.receiver = r;
    t.damage = d;
    t.hit.point = s.point;
    t.hit.normal = s.normal;
    t.hit.damage = s.damage;
    t.hit.shooter = shooter_;
    t.hit.part = s.part;
    t.hit.headHit = head;
    targets_.push_back(t);
}

void HitBatch::AddTargetsOn(eng::GameObject& obj, bool& foundReceiver, const Strike& s) {
    for (const auto& c : obj.components()) {
        // A disabled receiver does not count as found, so Add still goes on to the rigid body's
        // object.
        if (!c->enabled()) continue;
        if (auto* r = dynamic_cast<WeaponHitReceiver*>(c.get())) {
            Accumulate(r, r, nullptr, s);
            foundReceiver = true;
        }
    }
}

void HitBatch::Add(const eng::RaycastHit& hit, float damage) {
    if (!hit.object) return;
    // The head factor applies per strike, before summing: with a factor of 2, pellets of 10 to the
    // head and 10 to the body add up to 30.
    Strike s{hit.point, hit.normal, hit.part == kHeadPart ? damage * headDamageFactor_ : damage, hit.part};
    bool found = false;
    AddTargetsOn(*hit.object, found, s);
    if (!found && hit.rigidbodyObject && hit.rigidbodyObject != hit.object)
        AddTargetsOn(*hit.rigidbodyObject, found, s);
    // Looked up whether or not a receiver was found, so an object with both gets both calls.
    CharacterDamage* cd = hit.object->GetComponent<CharacterDamage>();
    if (!cd && hit.rigidbodyObject) cd = hit.rigidbodyObject->GetComponent<CharacterDamage>();
    if (cd && cd->enabled()) Accumulate(cd, nullptr, cd, s);
}

void HitBatch::AddObject(eng::GameObject& obj, eng::Vec3 point, eng::Vec3 normal, float damage) {
    const Strike s{point, normal, damage, {}};
    bool found = false;
    AddTargetsOn(obj, found, s);
    if (CharacterDamage* cd = obj.GetComponent<CharacterDamage>(); cd && cd->enabled()) Accumulate(cd, nullptr, cd, s);
}

int HitBatch::Deliver() {
    // Receivers may remove objects, but removal waits for the frame's end,
    // so every pointer collected this frame stays valid here.
    deliveredHeadHit_ = false;
    deliveredKill_ = false;
    for (const Target& t : targets_) {
        deliveredHeadHit_ |= t.hit.headHit;
        if (t.receiver) {
            const CreatureAttacker* attacker = nullptr;
            if (auto* c = dynamic_cast<eng::Component*>(t.receiver)) attacker = c->GetComponent<CreatureAttacker>();
            // The state before the call is kept so that hitting a creature already down does not
            // report another kill.
            const bool wasDown = attacker && attacker->isDown();
            t.receiver->OnWeaponHit(t.hit);
            deliveredKill_ |= attacker && !wasDown && attacker->isDown();
        }
        if (t.damage) {
            const bool wasDead = t.damage->dead;
            t.damage->ApplyDamageFrom(t.hit.damage, shooter_);
            deliveredKill_ |= !wasDead && t.damage->dead;
        }
    }
    const int n = static_cast<int>(targets_.size());
    // Clearing keeps the vector's capacity, so the room made by Reserve serves later shots too.
    targets_.clear();
    return n;
}

}  // namespace shooter
