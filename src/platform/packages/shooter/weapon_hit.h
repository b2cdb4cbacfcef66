// The hit interface of the shooter package: a gun's hit-scan ray that hits an
// object calls OnWeaponHit once per hit on every component of the hit object
// (or of its rigid body's object) that implements this interface. Creature
// behaviours answer it; the package never needs to know their kinds.
#pragma once

#include "platform/core/math.h"

namespace eng {
class GameObject;
}

namespace shooter {

struct WeaponHit {
    eng::Vec3 point;
    eng::Vec3 normal;
    float damage = 0;              // the weapon's damage value; creatures may ignore it
    eng::GameObject* shooter = nullptr;
};

class WeaponHitReceiver {
public:
    virtual ~WeaponHitReceiver() = default;
    virtual void OnWeaponHit(const WeaponHit& hit) = 0;
};

}  // namespace shooter
