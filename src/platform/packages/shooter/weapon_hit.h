// The hit interface of the shooter package: a gun's hit-scan ray that hits an
// object calls OnWeaponHit once per hit on every component of the hit object
// (or of its rigid body's object) that implements this interface. Creature
// behaviours answer it; the package never needs to know their kinds.
#pragma once

#include <string_view>

#include "platform/core/math.h"

namespace eng {
class GameObject;
}

namespace shooter {

struct WeaponHit {
    eng::Vec3 point;
    eng::Vec3 normal;
    float damage = 0;  // the weapon's damage value, more for a head; creatures may ignore it
    eng::GameObject* shooter = nullptr;
    // The body part hit (the hit volume's name, "head", "tail1", ...); empty
    // for a body with one volume. A shot whose pellets strike several parts
    // reports the head when any pellet found it.
    std::string_view part;
    bool headHit = false;
};

// The part name that counts as a head hit.
inline constexpr std::string_view kHeadPart = "head";

class WeaponHitReceiver {
public:
    virtual ~WeaponHitReceiver() = default;
    virtual void OnWeaponHit(const WeaponHit& hit) = 0;
};

}  // namespace shooter
