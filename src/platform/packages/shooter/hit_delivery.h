// Handing hits to what was hit. A shot (one trigger pull, however many
// pellets it fires) or a blast collects its hits first and then delivers
// them once per target: every enabled WeaponHitReceiver on the hit object
// (or, when that object has none, on its rigid body's object) gets one
// OnWeaponHit, and a CharacterDamage there loses the summed damage once.
// A ray that strikes a head (the hit volume named "head") counts
// `headDamageFactor` times its damage. Delivery also tells whether a target
// went down, for the crosshair's kill marker.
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
    explicit HitBatch(eng::GameObject* shooter, float headDamageFactor = 1)
        : shooter_(shooter), headDamageFactor_(headDamageFactor) {}
    // Room for `n` targets, so a reused batch does not grow during play.
    void Reserve(size_t n) { targets_.reserve(n); }
    // A ray hit: the receivers of the hit object, else of its rigid body's object.
    void Add(const eng::RaycastHit& hit, float damage);
    // A hit on an object directly (blasts).
    void AddObject(eng::GameObject& obj, eng::Vec3 point, eng::Vec3 normal, float damage);
    // Calls every target once; returns the number of targets reached.
    int Deliver();
    // Of the last Deliver: a target was struck in the head.
    bool deliveredHeadHit() const { return deliveredHeadHit_; }
    // Of the last Deliver: a target that was standing went down (a creature
    // that reports itself down, a character whose hit points ran out).
    bool deliveredKill() const { return deliveredKill_; }

private:
    struct Target {
        void* key;  // the receiver or damage component
        WeaponHitReceiver* receiver = nullptr;
        CharacterDamage* damage = nullptr;
        WeaponHit hit;
    };
    struct Strike {
        eng::Vec3 point;
        eng::Vec3 normal;
        float damage = 0;
        std::string_view part;
    };
    void AddTargetsOn(eng::GameObject& obj, bool& foundReceiver, const Strike& s);
    void Accumulate(void* key, WeaponHitReceiver* r, CharacterDamage* d, const Strike& s);

    eng::GameObject* shooter_;
    float headDamageFactor_;
    bool deliveredHeadHit_ = false;
    bool deliveredKill_ = false;
    std::vector<Target> targets_;
};

}  // namespace shooter
