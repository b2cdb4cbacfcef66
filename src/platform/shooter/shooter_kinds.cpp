/*
 * Ties the shooter's component types to the strings they are known by, with one RegisterKind call
 * per type. The strings matter beyond this function: console paths in the tests spell the kind the
 * same way, as in Player:FpsInput.nextWeaponKey, so renaming one here means changing those paths
 * too.
 */
#include "platform/shooter/shooter_kinds.h"

#include "platform/shooter/aiming.h"
#include "platform/shooter/camera_bob.h"
#include "platform/shooter/character_damage.h"
#include "platform/shooter/creature_attack_damage.h"
#include "platform/shooter/fps_input.h"
#include "platform/shooter/fps_movement.h"
#include "platform/shooter/fps_player.h"
#include "platform/shooter/grenade_weapon.h"
#include "platform/shooter/gun_sway.h"
#include "platform/shooter/mouse_look.h"
#include "platform/shooter/player_mover.h"
#include "platform/shooter/third_person_body.h"
#include "platform/shooter/water_zone.h"
#include "platform/shooter/weapon.h"
#include "platform/shooter/weapons_manager.h"
#include "platform/shooter/world_recenter.h"

namespace shooter {

void RegisterShooterKinds() {
    eng::RegisterKind<FpsPlayer>("FpsPlayer");
    eng::RegisterKind<FpsMovement>("FpsMovement");
    eng::RegisterKind<FpsInput>("FpsInput");
    eng::RegisterKind<MouseLook>("MouseLook");
    eng::RegisterKind<Aiming>("Aiming");
    eng::RegisterKind<CameraBob>("CameraBob");
    eng::RegisterKind<GunSway>("GunSway");
    eng::RegisterKind<WorldRecenter>("WorldRecenter");
    eng::RegisterKind<ThirdPersonBody>("ThirdPersonBody");
    eng::RegisterKind<PlayerMover>("PlayerMover");
    eng::RegisterKind<WaterZone>("WaterZone");
    eng::RegisterKind<WeaponsManager>("WeaponsManager");
    eng::RegisterKind<Weapon>("Weapon");
    eng::RegisterKind<GrenadeWeapon>("GrenadeWeapon");
    // ThrownGrenade has no include under its own name; its declaration arrives through one of the
    // headers above, so check for it before removing any of them.
    eng::RegisterKind<ThrownGrenade>("ThrownGrenade");
    eng::RegisterKind<CharacterDamage>("CharacterDamage");
    eng::RegisterKind<CreatureAttackDamage>("CreatureAttackDamage");
}

}  // namespace shooter
