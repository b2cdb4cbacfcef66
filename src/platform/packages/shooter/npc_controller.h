// The seams between the package's NPC components and the game's NPC
// controller. The package never names the controller's kind or fields: the
// controller implements these interfaces and the package finds it with
// GetComponent<NpcController>() (a dynamic cast), so a rename on either side
// fails to compile instead of failing silently in play.
//
//   CommandableNpc     orders: the player's use action, the spawner, the move
//                      trigger and the registry's follower orders
//   NpcDamageReceiver  what CharacterDamage tells the NPC about hits and death
//   NpcTargetHolder    what the registry's target search reads and writes
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/engine/routine.h"

namespace eng {
class Component;
class GameObject;
}  // namespace eng

namespace shooter {

class NpcController;
class NpcSpawner;
class WaypointGroup;

// What a spawner sets on an NPC it created, before it calls SpawnNPC.
struct NpcSpawnOrders {
    NpcSpawner* spawner = nullptr;
    bool huntPlayer = false;
    WaypointGroup* waypointGroup = nullptr;
    int32_t firstWaypoint = 1;  // 1-based
};

class CommandableNpc {
public:
    virtual ~CommandableNpc() = default;
    // The player's use action; only called when AcceptsUseCommand() holds.
    virtual void CommandNPC() = 0;
    virtual bool AcceptsUseCommand() const = 0;
    // A move order; `runToPos` runs there.
    virtual void GoToPosition(eng::Vec3 position, bool runToPos) = 0;
    // One turn about the vertical axis; the caller starts the routine on
    // NpcComponent().
    virtual eng::Routine RotateTowards(eng::Vec3 position, float rotationSpeed, float turnTimer, bool attacking) = 0;
    // Chooses and starts the NPC's first behaviour.
    virtual void SpawnNPC() = 0;
    virtual void ApplySpawnOrders(const NpcSpawnOrders& orders) = 0;
    // Move-trigger bookkeeping.
    virtual float ArrivalDistance() const = 0;
    virtual void SetCancelRotate(bool cancel) = 0;
    virtual void SetFollowed(bool followed) = 0;
    virtual bool IsFollowingPlayer() const = 0;
};

struct NpcHit {
    float time = 0;                        // game time of the hit
    eng::GameObject* attacker = nullptr;   // null when unknown
    bool byPlayer = false;                 // attacker is the object tagged "Player"
    float playerCapsuleHeight = 1.8f;      // when byPlayer
    NpcController* attackerNpc = nullptr;  // when the attacker is an NPC
};

class NpcDamageReceiver {
public:
    virtual ~NpcDamageReceiver() = default;
    // Every hit: the time of the hit.
    virtual void NoteHit(float time) = 0;
    // Whether a hit may turn the NPC against its attacker now (not a hunter,
    // not already turned by a hit).
    virtual bool MayRetaliate() const = 0;
    virtual bool IgnoresFriendlyFire() const = 0;
    // Turns the NPC against the player / another NPC and marks it damaged.
    virtual void TurnAgainstPlayer(eng::GameObject& player, float capsuleHeight) = 0;
    virtual void TurnAgainstNpc(NpcController& attacker) = 0;
    // The last sight test found the player behind the NPC.
    virtual bool PlayerIsBehind() const = 0;
    // Death: stop every routine and the navigation agent.
    virtual void OnKilled() = 0;
};

class NpcTargetHolder {
public:
    virtual ~NpcTargetHolder() = default;
    virtual int32_t Faction() const = 0;
    virtual float EyeHeight() const = 0;
    virtual bool HuntsPlayer() const = 0;
    virtual bool HasHeardPlayer() const = 0;
    virtual float SneakRangeShare() const = 0;
    // The player becomes the target (aim height 0.25 x the capsule height).
    virtual void TargetPlayer(float capsuleHeight) = 0;
    // Another NPC becomes the target; its aim point is remembered.
    virtual void TargetNpc(NpcController& other) = 0;
    // Where the NPC's weapon aims.
    virtual eng::Vec3 AimPoint() const = 0;
};

class NpcController : public CommandableNpc, public NpcDamageReceiver, public NpcTargetHolder {
public:
    // The controller component itself (enabled state, object, routines).
    virtual eng::Component& NpcComponent() = 0;
    virtual const eng::Component& NpcComponent() const = 0;
};

}  // namespace shooter
