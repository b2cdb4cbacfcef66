// GrenadeWeapon: hand grenades. It sits on the grenade entry of the weapons
// manager (next to that entry's Weapon) and is also the manager's off-hand
// grenade, thrown with the grenade key without putting the gun away. A throw
// takes one from `ammo` (a level's text shows the count) and launches a
// ThrownGrenade from the view, which bounces off what it meets and bursts
// after `fuseTime`: everything tagged "Enemy", every CharacterDamage and
// the player within `blastRadius` is hurt, less with distance.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"

namespace shooter {

class GrenadeWeapon : public eng::Component {
public:
    int32_t ammo = 3;                 // grenades left
    float throwSpeed = 14;            // units/s along the view
    float throwLift = 3;              // units/s added upwards
    float throwInterval = 0.8f;       // seconds between throws
    float fuseTime = 2.5f;            // seconds from the throw to the burst
    float blastRadius = 6;            // units
    float damage = 200;               // at the centre; falls to 0 at the radius
    float playerDamageFactor = 0.5f;  // share the thrower takes when caught in the blast

    float lastThrowTime = -1;  // game time, -1 never
    int32_t thrownCount = 0;

    static void Describe(eng::TypeBuilder<GrenadeWeapon>& t);
    // Throws one now; false when none are left or the last throw is too recent.
    bool Throw();
};

// The grenade in flight. Created by GrenadeWeapon::Throw.
class ThrownGrenade : public eng::Component {
public:
    eng::Vec3 velocity;     // units/s
    float gravity = 9.81f;  // units/s^2
    float burstTime = 0;    // game time of the burst
    float blastRadius = 6;
    float damage = 200;
    float playerDamageFactor = 0.5f;
    eng::ObjectRef thrower;  // the player object
    bool burst = false;
    int32_t targetsHit = 0;

    static void Describe(eng::TypeBuilder<ThrownGrenade>& t);
    void Update() override;
    void Burst();
};

}  // namespace shooter
