// WeaponsManager: the player's weapons, on the weapon object (a child of the
// main camera). `weaponOrder` lists the weapons in a fixed order: entries 0
// to 2 are the package's own (knife, pistol, grenade), entries from 3 on are
// the armoury's guns in armoury order, so the level's gun lock can carry gun
// n by setting `startingWeaponIndex` to n + 3 and the carried flags. Each
// entry is a Weapon on its own child object; only the current one is active.
//
// Every frame it reads FpsInput: fire (the current weapon's trigger), reload,
// the number keys and next-weapon key (switching), the grenade key (an
// off-hand throw of `offhandGrenade`) and the melee key (a strike with the
// entry `meleeWeaponIndex` without putting the gun away). A switch stamps
// `switchTime`; the new weapon fires once its ready time has passed.
//
// Where a shot or a strike lands, the manager places an effect: a copy of
// `fleshHitEffect` on a creature (an object that takes weapon hits), of
// `hitEffect` anywhere else, facing back along the surface normal. The
// effect templates clear themselves (the game's self-removing component).
// Blood is the creature's: it is placed on the part that was hit and moves
// with it, and it is the only blood a hit shows (ShotFeedback adds no puff).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/type_registry.h"
#include "platform/services/physics/collision.h"

namespace shooter {

class Weapon;
class GrenadeWeapon;

class WeaponsManager : public eng::Component {
public:
    std::vector<eng::Ref<Weapon>> weaponOrder;
    int32_t startingWeaponIndex = 3;  // falls back to the first carried weapon
    eng::Ref<GrenadeWeapon> offhandGrenade;
    int32_t meleeWeaponIndex = 0;     // -1: the melee key does nothing
    float offhandThrowTime = 0.6f;    // seconds the off-hand throw keeps the gun down
    eng::TemplateRef hitEffect;       // sparks where a shot meets the world; none: nothing
    eng::TemplateRef fleshHitEffect;  // blood where it meets a creature

    int32_t currentWeaponIndex = -1;
    float switchTime = -1;         // game time of the last switch
    bool offhandThrowing = false;  // an off-hand grenade throw is under way
    float offhandEndTime = 0;

    static void Describe(eng::TypeBuilder<WeaponsManager>& t);
    void Start() override;
    void Update() override;

    Weapon* currentWeapon() const;
    // Switches to entry `index` when it exists and is carried; false otherwise.
    bool SelectWeapon(int32_t index);
    // The next carried entry after the current one, wrapping.
    bool NextWeapon();
    bool Reload();
    // Off-hand grenade throw; false when none is left or one is under way.
    bool ThrowGrenade();
    // A melee strike with the melee entry, whatever is in hand.
    bool Melee();
    // The current weapon is not ready yet after a switch.
    bool isSwitching() const;
    // Places the effect for one ray hit of the current weapon.
    void ShowHitEffect(const eng::RaycastHit& hit);
    // A hit on a creature: the struck object, or its rigid body's, takes weapon hits.
    static bool IsCreature(const eng::GameObject* struck, const eng::GameObject* body);
    int32_t carriedCount() const;

private:
    void ShowOnly(int32_t index);
    float now() const { return static_cast<float>(engine().time().time); }
    bool wasFiring_ = false;
};

}  // namespace shooter
