#include "frontend/gun_lock_managemnt.h"

#include "level/pref_keys.h"
#include "platform/engine/engine.h"

namespace frontend {

void GunLockManagemnt::Describe(eng::TypeBuilder<GunLockManagemnt>& t) {
    t.field("weaponObje", &GunLockManagemnt::weaponObje);
    t.state("firstWeapon", &GunLockManagemnt::firstWeapon);
    t.state("currentWeapon", &GunLockManagemnt::currentWeapon);
}

void GunLockManagemnt::Awake() {
    firstWeapon = FindWeaponsManager();
    currentWeapon = engine().prefs().GetInt(level::prefkeys::kGunToCarry, 0);
    // A gun this level does not have (an edited preference, a level with
    // fewer guns) would leave the player with no armoury gun at all: carry
    // gun 0 instead.
    const int32_t guns = static_cast<int32_t>(weaponObje.size());
    if (guns > 0 && (currentWeapon < 0 || currentWeapon >= guns)) {
        engine().log().Warning("GunLockManagemnt: the level has no gun " + std::to_string(currentWeapon) +
                               "; carrying gun 0");
        currentWeapon = 0;
    }
    for (int32_t i = 0; i < guns; ++i)
        if (shooter::Weapon* w = weaponObje[static_cast<size_t>(i)].get()) w->carried = i == currentWeapon;
    if (shooter::WeaponsManager* manager = firstWeapon.get())
        manager->startingWeaponIndex = currentWeapon + kFirstArmouryWeapon;
    else engine().log().Warning("GunLockManagemnt: no WeaponsManager in the level");
}

// The manager of the rig the guns belong to. The level may build this
// component before the rig is registered, so it is found from the guns
// rather than from the scene's index; a lock without guns takes the first.
shooter::WeaponsManager* GunLockManagemnt::FindWeaponsManager() const {
    for (const eng::Ref<shooter::Weapon>& w : weaponObje)
        if (shooter::Weapon* weapon = w.get())
            if (auto* manager = weapon->gameObject().GetComponentInParent<shooter::WeaponsManager>()) return manager;
    return engine().objects().FindFirst<shooter::WeaponsManager>();
}

}  // namespace frontend
