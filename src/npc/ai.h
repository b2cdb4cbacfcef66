// AI: the controller of a general NPC — an armed character that stands watch
// at a post or patrols a waypoint group, follows the player on the use
// command, notices the player and hostile NPCs by sight and by the sound of
// gunfire, turns to its target, chases it and fires its NpcAttack.
//
// Relies on: a NavAgent, an NpcAttack and a CharacterDamage on its own
// object, colliders on the sight-mask layers (0, 10, 11, 13, 20), an
// Animator with the "AnimState" integer and the "Attack" trigger (on
// `objectWithAnims`, or the NPC itself), the registry on "NPC Manager", a
// WaypointGroup in the scene, and the player camera (CameraControl) on the
// main camera for the player and the weapon object.
//
// Behaviour runs in routines that work in passes of 0.3 s of game time:
//   ai_setup.cpp       fields, enable set-up, start, SpawnNPC, factions,
//                      the package's interfaces
//   ai_movement.cpp    travel, speed, stand watch, patrol, follow, use
//                      command, footsteps
//   ai_perception.cpp  sight test, hearing, searching
//   ai_attack.cpp      engaging, shooting, turning, model yaw
//   ai_debug_draw.cpp  the debug-view markers
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/services/physics/layer_mask.h"
#include "platform/services/physics/physics_service.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/npc_attack.h"
#include "platform/packages/shooter/npc_controller.h"
#include "platform/packages/shooter/npc_registry.h"
#include "platform/packages/shooter/npc_spawner.h"
#include "platform/packages/shooter/waypoint_group.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"

// Ray hits are run-time results: the console reads them, data never sets them.
template <>
struct eng::Codec<eng::RaycastHit> {
    static constexpr const char* kType = "rayHit";
    static Json Save(const eng::RaycastHit& h) {
        return Json{
            {"point", Codec<Vec3>::Save(h.point)}, {"distance", h.distance}, {"object", SaveObjectRef(h.object)}};
    }
    static bool Load(const Json&, eng::RaycastHit&, CodecContext&, std::string& err) {
        err = "ray hits are read-only";
        return false;
    }
};

namespace npc {

class AI : public eng::Component, public shooter::NpcController {
public:
    // ---- Fields, in declaration order
    bool spawned = false;
    eng::ObjectRef playerObj;
    eng::ObjectRef playerPlacement;
    eng::ObjectRef NPCMgrObj;
    eng::ObjectRef weaponObj;  // not read
    eng::Ref<shooter::FpsMovement> movementComponent;
    eng::Ref<shooter::NpcAttack> attackComponent;
    eng::Ref<shooter::WeaponsManager> weaponsManager;
    eng::Ref<shooter::CharacterDamage> targetDamageComponent;  // not read
    eng::Ref<shooter::CharacterDamage> damageComponent;        // not read
    eng::Ref<shooter::NpcSpawner> spawnerComponent;            // not read
    eng::Ref<shooter::NpcRegistry> registryComponent;
    eng::Ref<AI> TargetAIComponent;
    eng::Ref<eng::NavAgent> agent;
    std::vector<eng::Ref<eng::Collider>> colliders;
    eng::Ref<eng::ClipAnimation> legacyAnimation;  // not read
    eng::Ref<eng::AnimatorComponent> animationController;
    bool recycleNpcObjOnDeath = false;  // not read
    eng::ObjectRef objectWithAnims;
    float randomSpawnChance = 1;
    float runSpeed = 6;
    float walkSpeed = 1;
    float walkAnimSpeed = 1;  // not read
    float runAnimSpeed = 1;   // not read
    float idleYaw = 0;
    float movingYaw = 0;
    int32_t factionNum = 1;
    bool ignoreFriendlyFire = false;
    bool playerAttacked = false;
    float attackedTime = 0;
    eng::ObjectRef ownPlacement;
    bool huntPlayer = false;
    bool patrolOnce = false;
    bool walkOnPatrol = true;
    eng::Ref<shooter::WaypointGroup> waypointGroup;
    int32_t firstWaypoint = 1;
    bool standWatch = false;
    bool followPlayer = false;
    bool followOnUse = false;
    bool leadPlayer = false;  // not read
    bool orderedMove = false;
    bool playerFollow = false;  // not read
    float pickNextDestDist = 2.5f;
    float vocalVol = 0.7f;
    eng::AudioClipRef stayFx1, stayFx2, followFx1, followFx2;
    eng::AudioClipRef moveToFx1, moveToFx2;  // not read
    eng::AudioClipRef jokeFx, jokeFx2;
    int32_t jokeActivate = 33;
    std::vector<eng::AudioClipRef> tauntSnds;
    bool cancelAttackTaunt = false;
    float tauntDelay = 2;
    float tauntChance = 0.5f;
    float tauntVol = 0.7f;
    std::vector<eng::AudioClipRef> alertSnds;
    float alertVol = 0.7f;
    eng::Ref<eng::AudioSource> vocalFx;
    std::vector<eng::AudioClipRef> footSteps;
    float footStepVol = 0.5f;
    float walkStepTime = 1;
    float runStepTime = 1;
    float shootRange = 15;
    float attackRange = 30;
    float listenRange = 30;
    float shotDuration = 0;
    float shootAnimSpeed = 1;  // not read
    float attackRangeAmt = 30;
    float sneakRangeMod = 0.4f;
    float delayShootTime = 0.35f;
    float randShotDelay = 0.75f;  // not read
    float eyeHeight = 0.4f;
    bool drawDebugGizmos = false;
    eng::ObjectRef target;
    bool targetVisible = false;
    float targetRadius = 0;  // not read
    float attackTime = -16;
    bool cancelRotate = false;
    bool followed = false;  // written by the move trigger; not read
    bool playerIsBehind = false;
    float targetEyeHeight = 0;
    eng::Vec3 lastVisibleTargetPosition;
    float timeout = 0;
    bool heardPlayer = false;
    bool heardTarget = false;
    bool damaged = false;
    float lastDamageTime = 0;   // not read
    eng::LayerMask searchMask;  // layers of the sight ray; {0, 10, 11, 13, 20} (1059841) at enable
    eng::RaycastHit attackHit;

    static constexpr eng::LayerMask kSightMask{1059841};  // layers 0, 10, 11, 13, 20
    static constexpr float kPass = 0.3f;                  // seconds between routine passes
    static constexpr int kKillReward = 50;                // coins, what a hostile enemy pays
    static inline const char* kNoNavMeshLine =
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer "
        "to navmesh.";

    static void Describe(eng::TypeBuilder<AI>& t);

    void OnEnable() override;
    void Start() override;
    void OnDrawGizmos() override;

    // ---- Public operations
    void SpawnNPC() override;
    void ChangeFaction(int32_t factionChange);
    void CommandNPC() override;
    void GoToPosition(eng::Vec3 position, bool runToPos) override;
    eng::Routine RotateTowards(eng::Vec3 position, float rotationSpeed, float turnTimer, bool attacking) override;

    // ---- The package's interfaces
    eng::Component& NpcComponent() override { return *this; }
    const eng::Component& NpcComponent() const override { return *this; }
    bool AcceptsUseCommand() const override { return factionNum == 1 && followOnUse && enabled(); }
    void ApplySpawnOrders(const shooter::NpcSpawnOrders& orders) override;
    float ArrivalDistance() const override { return pickNextDestDist; }
    void SetCancelRotate(bool cancel) override { cancelRotate = cancel; }
    void SetFollowed(bool value) override { followed = value; }
    bool IsFollowingPlayer() const override { return followPlayer; }
    void NoteHit(float time) override { attackedTime = time; }
    bool MayRetaliate() const override { return !huntPlayer && !damaged; }
    bool IgnoresFriendlyFire() const override { return ignoreFriendlyFire; }
    void TurnAgainstPlayer(eng::GameObject& player, float capsuleHeight) override;
    void TurnAgainstNpc(shooter::NpcController& attacker) override;
    bool PlayerIsBehind() const override { return playerIsBehind; }
    // Death: stops every routine and the agent; a wave's foe (tagged "Enemy",
    // like the creatures) that the player brought down pays the enemy kill reward once.
    void OnKilled() override;
    int32_t Faction() const override { return factionNum; }
    float EyeHeight() const override { return eyeHeight; }
    bool HuntsPlayer() const override { return huntPlayer; }
    bool HasHeardPlayer() const override { return heardPlayer; }
    float SneakRangeShare() const override { return sneakRangeMod; }
    void TargetPlayer(float capsuleHeight) override;
    void TargetNpc(shooter::NpcController& other) override;
    eng::Vec3 AimPoint() const override { return lastVisibleTargetPosition; }

    // For tests and the console.
    bool isTurning() const { return turning; }
    bool isAttackFinished() const { return attackFinished; }

private:
    friend class AiTestAccess;

    // ---- Set-up (ai_setup.cpp)
    void InitializeAnim();
    void ResolvePlayer();
    void SetAnimState(int value);
    void PayKillReward();
    float Now() const { return static_cast<float>(engine().time().time); }
    bool AgentOnMesh() const;

    // ---- Movement (ai_movement.cpp)
    void TravelToPoint(eng::Vec3 position);
    void SetSpeed(float speed);
    void StopStep();
    void AlertnessStep();
    void FollowStep(bool initializeAnim);
    eng::Transform* PickNextWaypoint(eng::Transform* currentWaypoint, int curWaypointNumber);
    void SayLine(const eng::AudioClipRef& line);
    float ClipLength(const eng::AudioClipRef& clip) const;
    eng::Routine StandWatch();
    eng::Routine Patrol();
    eng::Routine PlayFootSteps();
    void StartStandWatch();

    // ---- Perception (ai_perception.cpp)
    void CanSeeTarget();
    void SearchTarget(eng::Vec3 position);
    bool TargetIsPlayer() const;
    bool TargetIsLeanPoint() const;
    bool TargetIsLiveNpc() const;
    eng::GameObject* LeanPoint() const;
    float PlayerAimHeight() const;
    void SetTargetToPlayer();
    void SetTargetToLeanPoint();
    eng::Vec3 EyePoint() const;
    eng::Vec3 TargetAimPoint() const;

    // ---- Attack and facing (ai_attack.cpp)
    eng::Routine AttackTarget();
    eng::Routine Shoot();
    eng::Routine UpdateModelYaw();
    void ShoutLine(const std::vector<eng::AudioClipRef>& lines, float volume);

    // ---- Run-time state, in declaration order
    eng::Ref<shooter::Weapon> currentWeapon;
    bool collisionState = false;
    float animSpeed = 0;  // not read
    float speedAmt = 1;
    float lastRunTime = 0;
    float yawAmt = 0;
    eng::Vec3 upVec{0, 1, 0};
    eng::ObjectRef curWayPoint;
    bool animInit = false;
    bool animInitialized = false;
    float commandedTime = 0;
    float talkedTime = 0;
    bool countBackwards = false;
    eng::Vec3 startPosition;
    float spawnTime = 0;
    float jokePlaying = 0;
    int32_t jokeCount = 0;
    float lastTauntTime = 0;
    bool alertTaunt = false;
    eng::Ref<eng::AudioSource> footstepsFx;
    float stepInterval = 0;
    float stepTime = 0;  // not read
    float shootAngle = 3;
    float lastVisibleTime = 0;  // not read
    eng::Vec3 targetPos;
    bool attackFinished = true;
    bool turning = false;
    float targetDistance = 0;
    eng::Vec3 targetDirection;
    std::vector<eng::RaycastHit> hits;
    bool sightBlocked = false;
    bool pursueTarget = false;
    bool damagedState = false;  // not read
    bool togle = true;          // true until the kill reward has been paid

    eng::RoutineHandle behaviour_;  // stand watch, patrol or a hunter's engage routine
};

}  // namespace npc
