// PhysicsService: binds the physics world (physics_world.h) to the engine's
// scene objects. It owns the world, keeps a body for every enabled collider
// (collider.h, rigidbody.h, character_controller.h) and, on every fixed step:
//   1. builds bodies that are waiting (new or changed colliders and
//      Rigidbodies) and copies placements that changed into the world, along
//      with layers, trigger flags and kinematic switches;
//   2. steps the world;
//   3. writes the placements of dynamic bodies back to their objects;
//   4. hands out contact and trigger notifications: OnCollisionEnter/Exit and
//      OnTriggerEnter/Exit on every enabled component of both colliders'
//      objects, and of their Rigidbodies' objects when those differ.
//      Notifications whose collider was disabled meanwhile are skipped; a
//      collider that leaves the world ends its contacts silently.
//
// Queries see the world as of the last step or build: an object moved since
// then is found where it was, unless SyncTransforms() is called first.
//
// Scene settings, under "physics" (all optional; any other key is an error):
//   "gravity": [x, y, z]               default [0, -9.81, 0]
//   "ignoreLayers": [[a, b], ...]      layer pairs (0..31) that never collide
//   "queriesHitTriggers": bool         what QueryTriggerMode::Default means; default false
// Install the service before the first scene loads. Including this header
// gives game code every physics component kind as well.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/physics/box_collider.h"
#include "platform/services/physics/capsule_collider.h"
#include "platform/services/physics/character_controller.h"
#include "platform/services/physics/collider.h"
#include "platform/services/physics/collision.h"
#include "platform/services/physics/mesh_collider.h"
#include "platform/services/physics/physics_world.h"
#include "platform/services/physics/rigidbody.h"
#include "platform/services/physics/sphere_collider.h"
#include "platform/services/physics/terrain_collider.h"

namespace eng {

// Layer constants and a front for game code that holds only the Engine.
struct Physics {
    // Every layer but Ignore Raycast (2).
    static constexpr uint32_t kDefaultRaycastLayers = physics::kDefaultQueryLayers;
    static constexpr uint32_t kAllLayers = physics::kAllLayers;
    static constexpr int kIgnoreRaycastLayer = physics::kIgnoreQueriesLayer;
    // Queries reach no further than this, in units.
    static constexpr float kMaxDistance = physics::kMaxQueryDistance;
    static constexpr uint32_t LayerBit(int layer) { return physics::LayerBit(layer); }

    // The same as the PhysicsService calls; no hits when no service is installed.
    static std::optional<RaycastHit> Raycast(Engine& engine, Vec3 origin, Vec3 direction,
                                             float maxDistance = kMaxDistance,
                                             uint32_t layerMask = kDefaultRaycastLayers,
                                             QueryTriggerMode triggers = QueryTriggerMode::Default);
    static size_t RaycastAll(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance,
                             std::vector<RaycastHit>& hits, uint32_t layerMask = kDefaultRaycastLayers,
                             QueryTriggerMode triggers = QueryTriggerMode::Default);
    static std::optional<RaycastHit> SphereCast(Engine& engine, Vec3 origin, float radius, Vec3 direction,
                                                float maxDistance = kMaxDistance,
                                                uint32_t layerMask = kDefaultRaycastLayers,
                                                QueryTriggerMode triggers = QueryTriggerMode::Default);
    static std::optional<RaycastHit> Linecast(Engine& engine, Vec3 from, Vec3 to,
                                              uint32_t layerMask = kDefaultRaycastLayers,
                                              QueryTriggerMode triggers = QueryTriggerMode::Default);
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
};

class PhysicsService : public EngineService, private physics::GroupPoser {
public:
    explicit PhysicsService(Engine& engine);
    ~PhysicsService() override;
    PhysicsService(const PhysicsService&) = delete;
    PhysicsService& operator=(const PhysicsService&) = delete;

    bool OnSceneLoading(const Json& settings, const std::string& file, std::string& err) override;
    std::vector<std::string_view> SettingsSections() const override { return {"physics"}; }
    void FixedStep(double dt) override;

    // ---- Queries ------------------------------------------------------------
    // Directions need not be unit length (a zero one hits nothing); distances
    // are capped at Physics::kMaxDistance. Only colliders on layers in
    // `layerMask` are hit. A box, sphere or capsule whose inside holds the
    // origin is not hit; terrains and meshes are hit from either side.

    // The nearest hit.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = Physics::kMaxDistance,
                                      uint32_t layerMask = Physics::kDefaultRaycastLayers,
                                      QueryTriggerMode triggers = QueryTriggerMode::Default);
    // Every collider the ray meets, one hit each, nearest first. Clears
    // `hits`, fills it and returns the count; reuse the vector to avoid
    // allocating.
    size_t RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::vector<RaycastHit>& hits,
                      uint32_t layerMask = Physics::kDefaultRaycastLayers,
                      QueryTriggerMode triggers = QueryTriggerMode::Default);
    // Sweeps a sphere; the nearest collider it touches. Colliders the sphere
    // already overlaps at `origin` are not reported.
    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                         float maxDistance = Physics::kMaxDistance,
                                         uint32_t layerMask = Physics::kDefaultRaycastLayers,
                                         QueryTriggerMode triggers = QueryTriggerMode::Default);
    // The nearest hit that is not on `ignoreRoot`'s tree (a rig's own capsule
    // and parts); null `ignoreRoot` skips nothing. Does not allocate once warm.
    std::optional<RaycastHit> RaycastIgnoring(Vec3 origin, Vec3 direction, float maxDistance,
                                              const Transform* ignoreRoot,
                                              uint32_t layerMask = Physics::kDefaultRaycastLayers,
                                              QueryTriggerMode triggers = QueryTriggerMode::Default);
    // Whether the ray meets a collider on neither `ignoreA`'s nor `ignoreB`'s
    // tree (either may be null): what a walk over RaycastAll's hits finds,
    // stopping at the first such collider instead of listing and sorting them.
    bool IsRayBlocked(Vec3 origin, Vec3 direction, float maxDistance, const Transform* ignoreA,
                      const Transform* ignoreB, uint32_t layerMask = Physics::kDefaultRaycastLayers,
                      QueryTriggerMode triggers = QueryTriggerMode::Default);
    // The nearest hit on the segment from `from` to `to`.
    std::optional<RaycastHit> Linecast(Vec3 from, Vec3 to, uint32_t layerMask = Physics::kDefaultRaycastLayers,
                                       QueryTriggerMode triggers = QueryTriggerMode::Default);

    // ---- Collision rules ------------------------------------------------------
    // Stops (or restores) contacts, triggers and character blocking between
    // two colliders; queries still hit both. Kept while both stay in the
    // world; lost when either is disabled or its object deactivated.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsCollisionIgnored(const Collider& a, const Collider& b) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool IsLayerCollisionIgnored(int layerA, int layerB) const;

    Vec3 gravity() const;
    void SetGravity(Vec3 gravity);
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

    // Builds waiting bodies and copies changed placements into the world now.
    void SyncTransforms();
    // The world body a Rigidbody simulates (its shape collider's), or none
    // while it has no body; packages build on it through world() (the
    // vehicle package's raycast car). Bodies are rebuilt when their
    // colliders change or their object is hidden and shown again, so hold
    // the handle only until the next step and compare.
    physics::BodyId BodyOf(const Rigidbody& rb) const;
    // The collider a world body belongs to (from its user data), or null.
    Collider* ColliderOf(uint64_t userData) const;
    physics::PhysicsWorld& world() { return world_; }
    // Placement copies into the world so far (steps and SyncTransforms): a
    // RiderPoser tells by it which of its inputs the last copy saw.
    uint64_t syncCount() const { return syncCount_; }
    // Has the Rigidbody's RiderPoser place its riders now if it was not
    // asked since the last copy: a poser about to place them on its own
    // keeps the world's answers what that copy saw until the next.
    void PoseRidersNow(Rigidbody& rb);

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;

    struct ColliderSlot {
        Collider* collider = nullptr;
        uint32_t generation = 1;
    };
    // A pair of colliders (by slot) that touches or overlaps, as dispatched.
    struct Touching {
        bool isTrigger = false;
        // Set when one side's body was rebuilt: the rebuilt body reports the
        // pair again, which must not reach the game twice. Holds the step
        // count at the rebuild; a pair not reported again by the next step
        // has ended.
        bool awaitingRebuilt = false;
        uint64_t rebuiltAtStep = 0;
    };

    // ---- Called by the components -------------------------------------------
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& rb);
    void Unregister(Rigidbody& rb);
    void ApplyKinematic(Rigidbody& rb);
    Vec3 VelocityOf(const Rigidbody& rb, bool angular);
    void SetVelocityOf(Rigidbody& rb, Vec3 v, bool angular);
    CollisionFlags MoveCharacter(CharacterController& cc, Vec3 motion);

    // ---- Bodies (physics_service_bodies.cpp) -----------------------------------
    void MarkDirty(Collider& c);
    void MarkDirty(Rigidbody& rb);
    void Flush();
    Rigidbody* FindRigidbodyFor(const Collider& c) const;
    void BuildLone(Collider& c);
    void RebuildGroup(Rigidbody& rb);
    bool BuildBody(Collider& c, physics::Motion motion, const Rigidbody* shapeOf);
    void RemoveBody(Collider& c);
    void ApplyIgnores(Collider& c);
    void SyncIn();
    void WriteBack();
    // Colliders checked every step: all but the followers riding on their
    // Rigidbody's placement.
    void SetPolled(Collider& c, bool polled);
    // Whether a follower can ride on its Rigidbody's placement: a kinematic
    // solid body on the Rigidbody's object or a direct child, turning with it.
    bool CanRide(const Collider& c, const Rigidbody& rb) const;
    // Riders back to being polled, their listeners off, the group gone.
    void DropRiders(Rigidbody& rb);
    // Re-reads the riders' fields and copies the placements of those that
    // moved on their own (within the group).
    void SyncRiders(Rigidbody& rb);
    // Copies the offsets of riders placed on their own since; what needs a
    // rebuild waits for SyncRiders. Safe inside a query.
    void PlaceRiders(Rigidbody& rb);
    void PlaceRider(Collider& c, Vec3 rootScale);
    // The world's call for a group with a RiderPoser (physics::GroupPoser).
    void PoseGroup(physics::GroupId group, bool copyBefore) override;
    // Hands the Rigidbody's RiderPoser (or none) to its group.
    void ApplyRiderPoser(Rigidbody& rb);
    uint64_t UserDataOf(const Collider& c) const { return (static_cast<uint64_t>(c.slotGeneration_) << 32) | c.slot_; }

    // ---- Notifications (physics_service_events.cpp) ------------------------------
    void Dispatch();
    void DispatchPair(uint64_t userA, uint64_t userB, bool isTrigger, bool begins);
    void DispatchSide(Collider& self, Collider& other, bool isTrigger, bool begins);
    void MarkRebuilt(const Collider& c);
    void ForgetPairsOf(const Collider& c);
    static uint64_t PairKey(uint32_t slotA, uint32_t slotB);

    // ---- Queries (physics_service_queries.cpp) -----------------------------------
    physics::QueryTriggers Resolve(QueryTriggerMode mode) const;
    bool ToHit(const physics::RayHit& in, RaycastHit& out) const;
    bool RunRayCommand(const std::vector<std::string>& words, Json& out);
    friend void InstallPhysicsConsole(Engine& engine, PhysicsService& service);

    Engine& engine_;
    physics::PhysicsWorld world_;
    bool queriesHitTriggers_ = false;
    uint64_t stepCount_ = 0;

    std::vector<ColliderSlot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Rigidbody*> rigidbodies_;
    std::vector<Collider*> dirtyColliders_;
    std::vector<Rigidbody*> dirtyRigidbodies_;
    std::vector<Collider*> polled_;
    std::vector<Rigidbody*> movedGroups_;  // riders placed on their own since the last step
    std::vector<Rigidbody*> groupOwners_;  // by group index: whose riders a group holds
    uint64_t syncCount_ = 0;
    size_t sweepCursor_ = 0;                           // the next Rigidbody whose riders are re-read
    std::unordered_map<uint64_t, Touching> touching_;  // by PairKey
    std::unordered_set<uint64_t> ignoredPairs_;        // by PairKey

    // Scratch kept between steps so steps do not allocate.
    std::vector<physics::PhysicsEvent> events_;
    std::vector<physics::RayHit> rayHits_;
    std::vector<Collider*> members_;
};

// Registers the component kinds: BoxCollider, SphereCollider,
// CapsuleCollider, TerrainCollider, MeshCollider, Rigidbody, CharacterController.
void RegisterPhysicsKinds();
// Adds the service to the engine (once; later calls return the same one) and
// its console command `ray`.
PhysicsService& InstallPhysicsService(Engine& engine);

}  // namespace eng
