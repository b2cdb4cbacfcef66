// Handing hits to what was hit. A shot (one trigger pull, however many
// pellets it fires) or a blast collects its hits first and then delivers
// them once per target: every enabled WeaponHitReceiver on the hit object
// (or, when that object has none, on its rigid body's object) gets one
// OnWeaponHit, and a CharacterDamage there loses the summed damage once.
#pragma once

#include <vector>

#include "platform/services/physics/collision.h"
#include "platform/packages/shooter/weapon_hit.h"

namespace eng {
class GameObject;
}

namespace shooter {

class CharacterDamage;

class HitBatch {
public:
    explicit HitBatch(eng::GameObject* shooter) : shooter_(shooter) {}
    // A ray hit: the receivers of the hit object, else of its rigid body's object.
    void Add(const eng::RaycastHit& hit, float damage);
    // A hit on an object directly (blasts).
    void AddObject(eng::GameObject& obj, eng::Vec3 point, eng::Vec3 normal, float damage);
    // Calls every target once; returns the number of targets reached.
    int Deliver();

private:
    struct Target {
        void* key;  // the receiver or damage component
        WeaponHitReceiver* receiver = nullptr;
        CharacterDamage* damage = nullptr;
        WeaponHit hit;
    };
    void AddTargetsOn(eng::GameObject& obj, bool& foundReceiver, eng::Vec3 point, eng::Vec3 normal, float damage);
    void Accumulate(void* key, WeaponHitReceiver* r, CharacterDamage* d, eng::Vec3 point, eng::Vec3 normal, float damage);

    eng::GameObject* shooter_;
    std::vector<Target> targets_;
};

}  // namespace shooter
