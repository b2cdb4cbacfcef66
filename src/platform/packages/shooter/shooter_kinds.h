// Entry point of the shooter package: registers its component kinds. The
// rig also needs the physics kinds (CharacterController, colliders), the
// world kinds (Camera) and, for creature attacks, the animation kinds; the
// application registers those with their own layers.
#pragma once

namespace shooter {

// Registers FpsPlayer, FpsMovement, FpsInput, MouseLook, Aiming, CameraBob,
// GunSway, WorldRecenter, ThirdPersonBody, PlayerMover, WaterZone,
// WeaponsManager, Weapon, GrenadeWeapon, ThrownGrenade, CharacterDamage and
// CreatureAttackDamage; safe to call more than once.
void RegisterShooterKinds();

}  // namespace shooter
