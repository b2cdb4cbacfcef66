#include "platform/packages/shooter/hit_delivery.h"

#include "platform/engine/engine.h"
#include "platform/packages/shooter/character_damage.h"

namespace shooter {

void HitBatch::Accumulate(void* key, WeaponHitReceiver* r, CharacterDamage* d, eng::Vec3 point, eng::Vec3 normal,
                          float damage) {
    for (Target& t : targets_)
        if (t.key == key) {
            t.hit.damage += damage;
            return;
        }
    Target t;
    t.key = key;
    t.receiver = r;
    t.damage = d;
    t.hit.point = point;
    t.hit.normal = normal;
    t.hit.damage = damage;
    t.hit.shooter = shooter_;
    targets_.push_back(t);
}

void HitBatch::AddTargetsOn(eng::GameObject& obj, bool& foundReceiver, eng::Vec3 point, eng::Vec3 normal,
                            float damage) {
    for (const auto& c : obj.components()) {
        if (!c->enabled()) continue;
        if (auto* r = dynamic_cast<WeaponHitReceiver*>(c.get())) {
            Accumulate(r, r, nullptr, point, normal, damage);
            foundReceiver = true;
        }
    }
}

void HitBatch::Add(const eng::RaycastHit& hit, float damage) {
    if (!hit.object) return;
    bool found = false;
    AddTargetsOn(*hit.object, found, hit.point, hit.normal, damage);
    if (!found && hit.rigidbodyObject && hit.rigidbodyObject != hit.object)
        AddTargetsOn(*hit.rigidbodyObject, found, hit.point, hit.normal, damage);
    CharacterDamage* cd = hit.object->GetComponent<CharacterDamage>();
    if (!cd && hit.rigidbodyObject) cd = hit.rigidbodyObject->GetComponent<CharacterDamage>();
    if (cd && cd->enabled()) Accumulate(cd, nullptr, cd, hit.point, hit.normal, damage);
}

void HitBatch::AddObject(eng::GameObject& obj, eng::Vec3 point, eng::Vec3 normal, float damage) {
    bool found = false;
    AddTargetsOn(obj, found, point, normal, damage);
    if (CharacterDamage* cd = obj.GetComponent<CharacterDamage>(); cd && cd->enabled())
        Accumulate(cd, nullptr, cd, point, normal, damage);
}

int HitBatch::Deliver() {
    // Receivers may remove objects, but removal waits for the frame's end,
    // so every pointer collected this frame stays valid here.
    for (const Target& t : targets_) {
        if (t.receiver) t.receiver->OnWeaponHit(t.hit);
        if (t.damage) t.damage->ApplyDamageFrom(t.hit.damage, shooter_);
    }
    const int n = static_cast<int>(targets_.size());
    targets_.clear();
    return n;
}

}  // namespace shooter
