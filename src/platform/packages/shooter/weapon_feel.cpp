/*
 * Registers the per-gun sound, muzzle, kick, tracer and aiming settings with the engine's type
 * builder under fixed names; all are plain fields, with no run-time state or callable operation
 * among them.
 */
#include "platform/packages/shooter/weapon_feel.h"

namespace shooter {

void WeaponFeel::Describe(eng::TypeBuilder<WeaponFeel>& t) {
    t.field("shotSound", &WeaponFeel::shotSound);
    t.field("shellSound", &WeaponFeel::shellSound);
    t.field("shotVolume", &WeaponFeel::shotVolume);
    t.field("muzzle", &WeaponFeel::muzzle);
    t.field("flashSize", &WeaponFeel::flashSize);
    t.field("kickBack", &WeaponFeel::kickBack);
    t.field("kickPitch", &WeaponFeel::kickPitch);
    t.field("tracers", &WeaponFeel::tracers);
    t.field("aimPosition", &WeaponFeel::aimPosition);
    t.field("scope", &WeaponFeel::scope);
}

}  // namespace shooter
