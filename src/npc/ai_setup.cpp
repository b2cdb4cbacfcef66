// AI: field declarations, the enable set-up, the start step, the choice of
// the first behaviour (SpawnNPC), factions, and the package's interfaces.
#include "npc/ai.h"

#include "cameras/camera_control.h"
#include "level/score_manager.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/services/nav/navigation_service.h"

namespace npc {

// Each name is a string separate from its member pointer, so renaming a member leaves the
// registered name as it was. Patrol, AttackTarget, PlayFootSteps and UpdateModelYaw are registered
// as routines here and also started directly by SpawnNPC.
void AI::Describe(eng::TypeBuilder<AI>& t) {
    t.field("spawned", &AI::spawned);
    t.field("playerObj", &AI::playerObj);
    t.field("playerPlacement", &AI::playerPlacement);
    t.field("NPCMgrObj", &AI::NPCMgrObj);
    t.field("weaponObj", &AI::weaponObj);
    t.field("movementComponent", &AI::movementComponent);
    t.field("attackComponent", &AI::attackComponent);
    t.field("weaponsManager", &AI::weaponsManager);
    t.state("currentWeapon", &AI::currentWeapon);
    t.field("targetDamageComponent", &AI::targetDamageComponent);
    t.field("damageComponent", &AI::damageComponent);
    t.field("spawnerComponent", &AI::spawnerComponent);
    t.field("registryComponent", &AI::registryComponent);
    t.field("TargetAIComponent", &AI::TargetAIComponent);
    t.field("agent", &AI::agent);
    t.field("colliders", &AI::colliders);
    t.state("collisionState", &AI::collisionState);
    t.field("legacyAnimation", &AI::legacyAnimation);
    t.field("animationController", &AI::animationController);
    t.state("animSpeed", &AI::animSpeed);
    t.field("recycleNpcObjOnDeath", &AI::recycleNpcObjOnDeath);
    t.field("objectWithAnims", &AI::objectWithAnims);
    t.field("randomSpawnChance", &AI::randomSpawnChance);
    t.field("runSpeed", &AI::runSpeed);
    t.field("walkSpeed", &AI::walkSpeed);
    t.field("walkAnimSpeed", &AI::walkAnimSpeed);
    t.field("runAnimSpeed", &AI::runAnimSpeed);
    t.state("speedAmt", &AI::speedAmt);
    t.state("lastRunTime", &AI::lastRunTime);
    t.field("idleYaw", &AI::idleYaw);
    t.field("movingYaw", &AI::movingYaw);
    t.state("yawAmt", &AI::yawAmt);
    t.field("factionNum", &AI::factionNum);
    t.field("ignoreFriendlyFire", &AI::ignoreFriendlyFire);
    t.field("playerAttacked", &AI::playerAttacked);
    t.field("attackedTime", &AI::attackedTime);
    t.field("ownPlacement", &AI::ownPlacement);
    t.state("upVec", &AI::upVec);
    t.field("huntPlayer", &AI::huntPlayer);
    t.field("patrolOnce", &AI::patrolOnce);
    t.field("walkOnPatrol", &AI::walkOnPatrol);
    t.state("curWayPoint", &AI::curWayPoint);
    t.field("waypointGroup", &AI::waypointGroup);
    t.field("firstWaypoint", &AI::firstWaypoint);
    t.field("standWatch", &AI::standWatch);
    t.field("followPlayer", &AI::followPlayer);
    t.field("followOnUse", &AI::followOnUse);
    t.field("leadPlayer", &AI::leadPlayer);
    t.field("orderedMove", &AI::orderedMove);
    t.field("playerFollow", &AI::playerFollow);
    t.state("animInit", &AI::animInit);
    t.state("animInitialized", &AI::animInitialized);
    t.state("commandedTime", &AI::commandedTime);
    t.state("talkedTime", &AI::talkedTime);
    t.state("countBackwards", &AI::countBackwards);
    t.field("pickNextDestDist", &AI::pickNextDestDist);
    t.state("startPosition", &AI::startPosition);
    t.state("spawnTime", &AI::spawnTime);
    t.field("vocalVol", &AI::vocalVol);
    t.field("stayFx1", &AI::stayFx1);
    t.field("stayFx2", &AI::stayFx2);
    t.field("followFx1", &AI::followFx1);
    t.field("followFx2", &AI::followFx2);
    t.field("moveToFx1", &AI::moveToFx1);
    t.field("moveToFx2", &AI::moveToFx2);
    t.field("jokeFx", &AI::jokeFx);
    t.field("jokeFx2", &AI::jokeFx2);
    t.field("jokeActivate", &AI::jokeActivate);
    t.state("jokePlaying", &AI::jokePlaying);
    t.state("jokeCount", &AI::jokeCount);
    t.field("tauntSnds", &AI::tauntSnds);
    t.field("cancelAttackTaunt", &AI::cancelAttackTaunt);
    t.state("lastTauntTime", &AI::lastTauntTime);
    t.field("tauntDelay", &AI::tauntDelay);
    t.field("tauntChance", &AI::tauntChance);
    t.field("tauntVol", &AI::tauntVol);
    t.field("alertSnds", &AI::alertSnds);
    t.field("alertVol", &AI::alertVol);
    t.state("alertTaunt", &AI::alertTaunt);
    t.field("vocalFx", &AI::vocalFx);
    t.state("footstepsFx", &AI::footstepsFx);
    t.field("footSteps", &AI::footSteps);
    t.field("footStepVol", &AI::footStepVol);
    t.field("walkStepTime", &AI::walkStepTime);
    t.field("runStepTime", &AI::runStepTime);
    t.state("stepInterval", &AI::stepInterval);
    t.state("stepTime", &AI::stepTime);
    t.field("shootRange", &AI::shootRange);
    t.field("attackRange", &AI::attackRange);
    t.field("listenRange", &AI::listenRange);
    t.field("shotDuration", &AI::shotDuration);
    t.field("shootAnimSpeed", &AI::shootAnimSpeed);
    t.field("attackRangeAmt", &AI::attackRangeAmt);
    t.field("sneakRangeMod", &AI::sneakRangeMod);
    t.state("shootAngle", &AI::shootAngle);
    t.field("delayShootTime", &AI::delayShootTime);
    t.field("randShotDelay", &AI::randShotDelay);
    t.field("eyeHeight", &AI::eyeHeight);
    t.field("drawDebugGizmos", &AI::drawDebugGizmos);
    t.field("target", &AI::target);
    t.field("targetVisible", &AI::targetVisible);
    t.state("lastVisibleTime", &AI::lastVisibleTime);
    t.state("targetPos", &AI::targetPos);
    t.field("targetRadius", &AI::targetRadius);
    t.field("attackTime", &AI::attackTime);
    t.state("attackFinished", &AI::attackFinished);
    t.state("turning", &AI::turning);
    t.field("cancelRotate", &AI::cancelRotate);
    t.field("followed", &AI::followed);
    t.state("targetDistance", &AI::targetDistance);
    t.state("targetDirection", &AI::targetDirection);
    t.state("hits", &AI::hits);
    t.state("sightBlocked", &AI::sightBlocked);
    t.field("playerIsBehind", &AI::playerIsBehind);
    t.field("targetEyeHeight", &AI::targetEyeHeight);
    t.state("pursueTarget", &AI::pursueTarget);
    t.field("lastVisibleTargetPosition", &AI::lastVisibleTargetPosition);
    t.field("timeout", &AI::timeout);
    t.field("heardPlayer", &AI::heardPlayer);
    t.field("heardTarget", &AI::heardTarget);
    t.field("damaged", &AI::damaged);
    t.state("damagedState", &AI::damagedState);
    t.field("lastDamageTime", &AI::lastDamageTime);
    t.field("searchMask", &AI::searchMask);
    t.state("attackHit", &AI::attackHit);

    t.op("SpawnNPC", &AI::SpawnNPC);
    t.op("ChangeFaction", &AI::ChangeFaction);
    t.op("CommandNPC", &AI::CommandNPC);
    t.op("GoToPosition", &AI::GoToPosition);
    t.op("RotateTowards", &AI::RotateTowards);
    t.property("isTurning", &AI::isTurning);
    t.routine("StandWatch", &AI::StandWatch);
    t.routine("Patrol", &AI::Patrol);
    t.routine("PlayFootSteps", &AI::PlayFootSteps);
    t.routine("AttackTarget", &AI::AttackTarget);
    t.routine("Shoot", &AI::Shoot);
    t.routine("UpdateModelYaw", &AI::UpdateModelYaw);
}

namespace {

// Shared by the footstep and voice sources so that they differ in volume alone. OnEnable applies
// it each time, which brings a changed volume field into effect at the next enabling.
void SetUpSource(eng::AudioSource& s, float volume) {
    s.volume = volume;
    s.spatialBlend = 1;
    s.pitch = 1;
    s.dopplerLevel = 0;
    s.bypassEffects = true;
    s.bypassListenerEffects = true;
    s.bypassReverbZones = true;
    s.maxDistance = 10;
    s.rolloff = eng::AudioRolloff::Linear;
    s.playOnAwake = false;
}

}  // namespace

// Collects everything SpawnNPC reads before calling it at the end: the waypoints, agent, model
// object and player. A new lookup that SpawnNPC depends on has to go above that call.
void AI::OnEnable() {
    hits.reserve(8);  // the sight ray's hits: room enough that passes do not allocate
    waypointGroup = engine().objects().FindFirst<shooter::WaypointGroup>();
    // Counted from one: SpawnNPC subtracts 1 before it asks the group for the waypoint.
    firstWaypoint = engine().random().Range(1, 5);
    ownPlacement = &gameObject();
    upVec = eng::Vec3::Up();
    startPosition = transform().position();
    timeout = 0;
    // Far enough in the past that the six-second tests in CanSeeTarget see no recent attack even
    // at time zero: -16 + 6 is -10.
    attackedTime = -16;
    // Places the value before time zero by twice the clip's length; a 3 second clip gives -6.
    if (!jokeFx.empty()) jokePlaying = -2 * ClipLength(jokeFx);
    collisionState = false;

    // The two sources are made once: enabling the NPC again reuses them
    // rather than piling up more sources on the object.
    if (!footstepsFx) footstepsFx = &gameObject().AddComponent<eng::AudioSource>();
    if (!vocalFx) vocalFx = &gameObject().AddComponent<eng::AudioSource>();
    SetUpSource(*footstepsFx, footStepVol);
    SetUpSource(*vocalFx, vocalVol);

    // Overwrites whatever mask was set before, each time the NPC is enabled.
    searchMask = kSightMask;
    // Falling back to the NPC's own object also tells SpawnNPC that there is no separate model, so
    // UpdateModelYaw is not started.
    if (!objectWithAnims) objectWithAnims = &gameObject();
    animationController = objectWithAnims->GetComponent<eng::AnimatorComponent>();
    // Has to come before SpawnNPC, which aims a hunter at playerPlacement.
    ResolvePlayer();
    attackComponent = GetComponent<shooter::NpcAttack>();
    damageComponent = GetComponent<shooter::CharacterDamage>();
    agent = GetComponent<eng::NavAgent>();
    if (eng::NavAgent* a = agent.get()) {
        a->SetSpeed(runSpeed);
        a->acceleration = 60;
    }
    std::vector<eng::Collider*> found;
    gameObject().GetComponentsInChildren(found);
    // Assigned, not appended, so enabling the NPC again does not list its colliders twice.
    colliders.assign(found.begin(), found.end());
    attackRangeAmt = attackRange;
    SetAnimState(0);
    // When spawned is already set, as ApplySpawnOrders does, the first behaviour waits for a
    // separate SpawnNPC call.
    if (!spawned) SpawnNPC();
}

void AI::Start() {
    NPCMgrObj = engine().objects().Find("NPC Manager");
    registryComponent = NPCMgrObj ? NPCMgrObj->GetComponent<shooter::NpcRegistry>() : nullptr;
    const float r = engine().random().Value();
    // With a chance of 0.3, a draw of 0.5 destroys the NPC and a draw of 0.2 keeps it. The return
    // comes before registration, so a rejected NPC is not entered in the registry from here.
    if (r > randomSpawnChance) {
        engine().objects().Destroy(gameObject());
        return;
    }
    if (shooter::NpcRegistry* registry = registryComponent.get()) registry->Register(*this);
    // playerObj again; the rest too, so an NPC enabled before the player
    // rig in scene order still finds it.
    ResolvePlayer();
}

// The player and its weapon object come from the player camera on the main
// camera (tagged "MainCamera").
void AI::ResolvePlayer() {
    eng::GameObject* cam = engine().objects().FindWithTag("MainCamera");
    const cameras::CameraControl* control = cam ? cam->GetComponent<cameras::CameraControl>() : nullptr;
    // Without a camera control the references found earlier are kept, so the second call from
    // Start cannot wipe out what OnEnable found.
    if (!control) return;
    playerObj = control->playerObj;
    // The same object as playerObj. TargetIsPlayer compares target with this field, so the two
    // must be set together.
    playerPlacement = playerObj;
    movementComponent = playerObj ? playerObj->GetComponent<shooter::FpsMovement>() : nullptr;
    eng::GameObject* weapons = control->weaponObj.get();
    weaponsManager = weapons ? weapons->GetComponentInChildren<shooter::WeaponsManager>() : nullptr;
}

void AI::SetAnimState(int value) {
    if (eng::AnimatorComponent* a = animationController.get()) a->SetInteger("AnimState", value);
}

// False without an agent, which makes SpawnNPC give up before it starts a routine.
bool AI::AgentOnMesh() const {
    const eng::NavAgent* a = agent.get();
    if (!a) return false;
    if (a->isOnNavMesh()) return true;
    // During a scene load the mesh is built after the objects are enabled;
    // the agent keeps its orders until then, so it counts as on the mesh.
    const eng::NavigationService* nav = engine().service<eng::NavigationService>();
    return nav && nav->isPending();
}

// Restarts the NPC's behaviour from nothing: old routines are stopped, the shared ones start, then
// hunting, patrol or standing watch is chosen in that order. Because everything is stopped first,
// a repeated call does not leave two behaviours running side by side.
void AI::SpawnNPC() {
    StopAllRoutines();
    // The stopped routines cannot finish their own bookkeeping.
    turning = false;
    attackFinished = true;
    behaviour_ = {};

    // Giving up here leaves the NPC with no routine running and spawnTime unchanged; another
    // SpawnNPC call is needed to start it.
    if (!AgentOnMesh()) {
        engine().log().Info(kNoNavMeshLine);
        return;
    }
    // Starts the one-second grace in which CanSeeTarget returns at once.
    spawnTime = Now();
    StartRoutine(PlayFootSteps());
    // A model on its own object can turn apart from the NPC and gets its own yaw routine.
    if (objectWithAnims.get() != &gameObject()) StartRoutine(UpdateModelYaw());

    if (huntPlayer) {
        // Any faction but 1 passes the player-awareness test in CanSeeTarget, so a hunter notices
        // the player without being attacked first.
        factionNum = 2;
        target = playerPlacement;
        targetEyeHeight = PlayerAimHeight();
        // Stores the same point TargetAimPoint would return, so the hunter has a last known
        // position before its first sight test. An upright player at height 2 with a 1.8 capsule
        // gives 2.45.
        if (eng::GameObject* t = target.get())
            lastVisibleTargetPosition = t->transform().position() + t->transform().up() * targetEyeHeight;
        attackRange = 2048;
        behaviour_ = StartRoutine(AttackTarget());
        speedAmt = runSpeed;
        if (eng::GameObject* p = playerObj.get()) TravelToPoint(p->transform().position());
        return;
    }
    shooter::WaypointGroup* group = waypointGroup.get();
    // A firstWaypoint of 1 asks for index 0. A missing group or an empty result leads to standing
    // watch below.
    eng::Transform* first = group ? group->At(firstWaypoint - 1) : nullptr;
    if (!standWatch && first) {
        curWayPoint = &first->gameObject();
        speedAmt = runSpeed;
        // The first waypoint replaces the position that OnEnable stored as the start.
        startPosition = first->position();
        TravelToPoint(first->position());
        behaviour_ = StartRoutine(Patrol());
        return;
    }
    // On a first spawn this is the place where OnEnable found the NPC.
    TravelToPoint(startPosition);
    StartStandWatch();
}

// The first call raises animInit and the second lowers it. animInitialized stays set, so later
// calls keep animInit false.
void AI::InitializeAnim() {
    if (animInit || animInitialized) {
        animInit = false;
    } else {
        animInit = true;
        animInitialized = true;
    }
}

// The old target may belong to the new faction's side, so it is dropped. With target empty,
// TargetIsLiveNpc is false whatever TargetAIComponent still holds.
void AI::ChangeFaction(int32_t factionChange) {
    factionNum = factionChange;
    target = nullptr;
}

// Prepares the NPC for SpawnNPC. Orders can switch hunting on but not off, so an NPC already set
// to hunt stays a hunter. Clearing standWatch lets the ordered waypoint group lead to a patrol.
void AI::ApplySpawnOrders(const shooter::NpcSpawnOrders& orders) {
    spawnerComponent = orders.spawner;
    if (orders.huntPlayer) huntPlayer = true;
    spawned = true;
    waypointGroup = orders.waypointGroup;
    firstWaypoint = orders.firstWaypoint;
    walkOnPatrol = false;
    standWatch = false;
}

// playerAttacked opens the player-awareness part of CanSeeTarget to faction 1. TargetAIComponent
// has to be cleared too: if the former opponent were later disabled, CanSeeTarget would take the
// player for a lost target.
void AI::TurnAgainstPlayer(eng::GameObject& player, float capsuleHeight) {
    target = &player;
    targetEyeHeight = 0.25f * capsuleHeight;
    playerAttacked = true;
    TargetAIComponent = nullptr;
    damaged = true;
}

void AI::TurnAgainstNpc(shooter::NpcController& attacker) {
    target = &attacker.NpcComponent().gameObject();
    // The cast gives null when the attacker's component is not an AI, and TargetIsLiveNpc is then
    // false for it.
    TargetAIComponent = dynamic_cast<AI*>(&attacker.NpcComponent());
    targetEyeHeight = attacker.EyeHeight();
    damaged = true;
}

// Unlike TurnAgainstPlayer, this sets neither playerAttacked nor damaged, so choosing the player
// as a target does not count as having been attacked.
void AI::TargetPlayer(float capsuleHeight) {
    target = playerPlacement;
    TargetAIComponent = nullptr;
    targetEyeHeight = 0.25f * capsuleHeight;
}

void AI::TargetNpc(shooter::NpcController& other) {
    eng::Component& c = other.NpcComponent();
    TargetAIComponent = dynamic_cast<AI*>(&c);
    targetEyeHeight = other.EyeHeight();
    target = &c.gameObject();
    lastVisibleTargetPosition = c.transform().position() + c.transform().up() * other.EyeHeight();
}

// Stops the routines before the agent, so none of them is left to send it off again. Their
// bookkeeping is reset by hand, as in SpawnNPC.
void AI::OnKilled() {
    StopAllRoutines();
    turning = false;
    attackFinished = true;
    behaviour_ = {};
    if (eng::NavAgent* a = agent.get()) a->Stop();
    stepInterval = -1;
    PayKillReward();
}

// Pays for an object tagged "Enemy" whose last attacker is tagged "Player"; without a damage
// component there is no known killer and no reward.
void AI::PayKillReward() {
    // The hunters of a wave are fought like its creatures and pay like its
    // hostile enemies. An NPC that another NPC brought down is not the
    // player's kill and pays nothing.
    if (!togle || !gameObject().CompareTag("Enemy")) return;
    const shooter::CharacterDamage* body = GetComponent<shooter::CharacterDamage>();
    const eng::GameObject* killer = body ? body->lastAttacker.get() : nullptr;
    if (!killer || !killer->CompareTag("Player")) return;
    // Cleared before the store is looked up, so a repeated death pays nothing more, and a missing
    // store uses up the reward as well.
    togle = false;
    if (level::ScoreManager* store = level::ScoreManager::Instance(engine())) store->AddScore(kKillReward);
    else
        engine().log().Warning("AI on '" + gameObject().name() + "': no progress store in the scene; the kill pays nothing");
}

}  // namespace npc
