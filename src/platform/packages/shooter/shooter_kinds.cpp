/*
 * Registers the package's component kinds with the engine, each under a text name.
 */
#include "platform/packages/shooter/shooter_kinds.h"

#include "platform/packages/shooter/aiming.h"
#include "platform/packages/shooter/camera_bob.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/creature_attack_damage.h"
#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/grenade_weapon.h"
#include "platform/packages/shooter/gun_sway.h"
#include "platform/packages/shooter/hurt_shake.h"
#include "platform/packages/shooter/shot_feedback.h"
#include "platform/packages/shooter/weapon_feel.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/npc_attack.h"
#include "platform/packages/shooter/npc_move_trigger.h"
#include "platform/packages/shooter/npc_registry.h"
#include "platform/packages/shooter/npc_spawner.h"
#include "platform/packages/shooter/player_mover.h"
#include "platform/packages/shooter/third_person_body.h"
#include "platform/packages/shooter/water_zone.h"
#include "platform/packages/shooter/waypoint_group.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"
#include "platform/packages/shooter/world_recenter.h"

namespace shooter {

void RegisterShooterKinds() {
    // Each string matches its class name, but the compiler does not tie the two together: renaming
    // a class leaves the old string registered, and changing a string changes the name the engine
    // is given.
    eng::RegisterKind<FpsPlayer>("FpsPlayer");
    eng::RegisterKind<FpsMovement>("FpsMovement");
    eng::RegisterKind<FpsInput>("FpsInput");
    eng::RegisterKind<MouseLook>("MouseLook");
    eng::RegisterKind<Aiming>("Aiming");
    eng::RegisterKind<CameraBob>("CameraBob");
    eng::RegisterKind<GunSway>("GunSway");
    eng::RegisterKind<ShotFeedback>("ShotFeedback");
    eng::RegisterKind<HurtShake>("HurtShake");
    eng::RegisterKind<WeaponFeel>("WeaponFeel");
    eng::RegisterKind<WorldRecenter>("WorldRecenter");
    eng::RegisterKind<ThirdPersonBody>("ThirdPersonBody");
    eng::RegisterKind<PlayerMover>("PlayerMover");
    eng::RegisterKind<WaterZone>("WaterZone");
    eng::RegisterKind<WeaponsManager>("WeaponsManager");
    eng::RegisterKind<Weapon>("Weapon");
    eng::RegisterKind<GrenadeWeapon>("GrenadeWeapon");
    // ThrownGrenade is registered as a kind of its own, apart from the GrenadeWeapon above it.
    eng::RegisterKind<ThrownGrenade>("ThrownGrenade");
    eng::RegisterKind<CharacterDamage>("CharacterDamage");
    eng::RegisterKind<CreatureAttackDamage>("CreatureAttackDamage");
    // The registry, the spawner and the move trigger reach NPCs through NpcController and
    // CommandableNpc. Those two are interfaces looked up with GetComponent, and neither is
    // registered here as a kind.
    eng::RegisterKind<NpcRegistry>("NpcRegistry");
    eng::RegisterKind<NpcAttack>("NpcAttack");
    eng::RegisterKind<NpcSpawner>("NpcSpawner");
    eng::RegisterKind<NpcMoveTrigger>("NpcMoveTrigger");
    eng::RegisterKind<WaypointGroup>("WaypointGroup");
}

}  // namespace shooter
