// GunLockManagemnt: the level's gun lock, in the player rig. When it is
// created it reads the gun to carry (preference "currentWeapon", written by
// the armoury's level buttons) and gives the player exactly that gun: of the
// armoury's guns in `weaponObje` (armoury order) only that one is carried,
// and the weapons manager starts on it (armoury gun n is weapon n + 3).
// It must be created before the rig's first frame, when the weapons manager
// reads its starting index; the shared level template carries it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"

namespace frontend {

class GunLockManagemnt : public eng::Component {
public:
    static constexpr int32_t kFirstArmouryWeapon = 3;  // weapons 0-2 are the rig's own

    std::vector<eng::Ref<shooter::Weapon>> weaponObje;

    static void Describe(eng::TypeBuilder<GunLockManagemnt>& t);

    void Awake() override;

private:
    shooter::WeaponsManager* FindWeaponsManager() const;

    eng::Ref<shooter::WeaponsManager> firstWeapon;
    int32_t currentWeapon = 0;
};

}  // namespace frontend
