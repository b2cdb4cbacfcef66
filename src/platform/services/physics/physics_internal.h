// Private to the physics service: the Bullet world behind PhysicsWorld, the
// per-body records, the frame conversion and the filters shared by the world,
// the queries and the character capsule. Never include this outside
// src/platform/services/physics.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/services/physics/kinematic_grid.h"
#include "platform/services/physics/physics_world.h"

namespace eng::physics {

// ---- Frame conversion (engine left-handed <-> Bullet right-handed) ---------
// Mirror Z. A mirror reverses the sense of rotation, so a quaternion keeps the
// mirrored axis' Z part and negates X and Y (axis (x,y,z) angle t becomes axis
// (x,y,-z) angle -t). Angular velocities are axial vectors and convert the same.
inline btVector3 ToBullet(Vec3 v) { return {v.x, v.y, -v.z}; }
inline Vec3 FromBullet(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(-v.z())};
}
inline btQuaternion ToBullet(Quat q) {
    q = Normalize(q);
    if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0) q = Quat::Identity();
    return {-q.x, -q.y, q.z, q.w};
}
inline Quat FromBullet(const btQuaternion& q) {
    return {static_cast<float>(-q.x()), static_cast<float>(-q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}
inline btVector3 AxialToBullet(Vec3 v) { return {-v.x, -v.y, v.z}; }
inline Vec3 AxialFromBullet(const btVector3& v) {
    return {static_cast<float>(-v.x()), static_cast<float>(-v.y()), static_cast<float>(v.z())};
}

struct CharacterState {
    float radius = 0;
    float height = 0;
    float stepHeight = 0;
    float minGroundNormalY = 0;  // cos(max slope)
    float skinWidth = 0;
    float gravity = 0;
    float verticalVelocity = 0;
    bool isGrounded = false;
    Vec3 groundNormal;
};

struct BodyRecord {
    uint32_t generation = 1;
    bool isAlive = false;

    Motion motion = Motion::Static;
    bool isTrigger = false;
    int layer = kDefaultLayer;
    uint32_t collidesWith = kAllLayers;
    uint64_t userData = 0;
    float mass = 1;
    uint32_t serial = 0;  // creation order, for stable event ordering

    std::unique_ptr<btCollisionShape> shape;
    // Data Bullet keeps pointers into; owned here.
    std::vector<float> heights;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btRigidBody> rigid;
    // Where the Bullet shape sits relative to the body's origin (height fields
    // are centred on their bounds in Bullet, cornered at their origin here).
    btTransform shapeOffset = btTransform::getIdentity();
    bool hasShapeOffset = false;

    // Moved kinematic body whose broad-phase bounds wait for the next query
    // or step; listed in Impl::staleBounds.
    bool hasStaleBounds = false;

    // Kinematic solid bodies (parked) live on Impl::parked rather than in
    // Bullet's world; one is added to the world (promoted) for the steps
    // in which a trigger or a dynamic body comes near it. See kinematic_grid.h.
    bool inWorld = false;
    bool parked = false;
    uint64_t neededAtStep = 0;  // the last step a trigger or dynamic body came near
    // Where a parked body stood at the end of the last step, kept by its
    // first move in the next one: a promoted body pushes with the velocity
    // of that step's move, as it would had it stayed in the world.
    uint64_t movedAtStep = 0;
    btTransform stepStart = btTransform::getIdentity();
    btVector3 sphereCentre{0, 0, 0};           // bounding sphere, in the body's frame
    btVector3 boxLo{0, 0, 0}, boxHi{0, 0, 0};  // bounding box, in the body's frame
    float sphereRadius = 0;
    int32_t partnerIndex = -1;  // in Impl::partners
    // A member of a group (Impl::groups) is parked but listed through its
    // group rather than on the grid itself. Its transform is `rel` after its
    // group's root; the rigid body's own copy lags while the group is stale.
    int32_t group = -1;
    uint32_t memberIndex = 0;
    btTransform rel = btTransform::getIdentity();
    // `rel` as the step began, kept by its first change in a step (see stepStart).
    uint64_t relMovedAtStep = 0;
    btTransform relStepStart = btTransform::getIdentity();

    std::vector<uint32_t> ignored;  // slots of bodies this one does not collide with
    std::unique_ptr<CharacterState> character;

    BodyId Id(uint32_t index) const { return {index, generation}; }
};

// Bodies riding on one placement (PhysicsWorld::CreateGroup). Listed on
// Impl::groupGrid by one sphere round all its members.
struct GroupRecord {
    uint32_t generation = 1;
    bool isAlive = false;
    btTransform root = btTransform::getIdentity();
    // The root as the step began, kept by its first move in a step.
    uint64_t movedAtStep = 0;
    btTransform rootStepStart = btTransform::getIdentity();
    std::vector<uint32_t> members;    // body slots
    uint32_t inWorldMembers = 0;      // promoted members: placed at every move
    bool stale = false;               // members' rigid transforms lag `root`
    bool boundDirty = false;          // a member joined, left or moved within the group
    bool queued = false;              // on Impl::queuedGroups
    btVector3 sphereCentre{0, 0, 0};  // round every member, in the root's frame
    float sphereRadius = 0;
    // Members placed on demand (PhysicsWorld::SetGroupPoser): posed once per
    // Impl::poseEpoch, when something first reaches the group.
    GroupPoser* poser = nullptr;
    uint64_t posedEpoch = 0;
    uint64_t stepStartAtStep = 0;    // the step whose start the members' relStepStart hold
    bool posing = false;             // inside the poser's call
    bool posingStart = false;        // ... asked for the step's start (copyBefore)
    btVector3 reachCentre{0, 0, 0};  // in the root's frame
    float reach = 0;                 // members' origins stay within it of reachCentre

    GroupId Id(uint32_t index) const { return {index, generation}; }
};

struct VehicleRecord {
    uint32_t generation = 1;
    bool isAlive = false;
    BodyId chassis;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    BodyRecord* Find(BodyId id);
    const BodyRecord* Find(BodyId id) const;
    const BodyRecord& Of(const btCollisionObject* object) const {
        return bodies[static_cast<size_t>(object->getUserIndex())];
    }
    uint32_t SlotOf(const btCollisionObject* object) const { return static_cast<uint32_t>(object->getUserIndex()); }

    // Whether two bodies may form a contact or trigger pair at all.
    bool ShouldPair(uint32_t a, uint32_t b) const;
    // The body's pair class (its motion and trigger flag) as a broad-phase
    // proxy filter group, and the classes it can ever pair with as the mask.
    // The pair filter tests these on the proxies first, so the pairs that
    // only motion rules out (kinematic creatures against the terrain and each
    // other, thousands a step) are dropped without reading the records.
    // Queries filter through their own callbacks and never look at them.
    static int PairClassGroup(const BodyRecord& body);
    static int PairClassMask(const BodyRecord& body);
    bool IsIgnored(uint32_t a, uint32_t b) const;
    bool DoLayersCollideRaw(int a, int b) const { return (layerMatrix[a] & LayerBit(b)) != 0; }
    // Whether a query with this mask and trigger mode may hit the object.
    bool PassesQuery(const btCollisionObject* object, uint32_t layerMask, QueryTriggers triggers) const;

    // Re-runs pair filtering for one body after its layer, mask, trigger flag
    // or ignore list changed.
    void RefreshPairs(BodyRecord& body);
    void AddToWorld(BodyRecord& body);
    void RemoveFromWorld(BodyRecord& body);
    uint32_t SlotOf(const BodyRecord& body) const { return static_cast<uint32_t>(&body - bodies.data()); }

    // ---- Parked bodies (physics_parked.cpp) ---------------------------------
    static bool IsParkable(const BodyRecord& body);
    // Triggers and dynamic bodies: what a parked body can pair with.
    static bool IsPartner(const BodyRecord& body);
    // Puts a body where its motion, trigger flag and role say: in the world,
    // or parked (kept in the world for the coming step if it was there), and
    // on the partner list or not. Call after any of those change.
    void Place(BodyRecord& body);
    // Takes a body out of the world, the grid and the lists before removal.
    void Unplace(BodyRecord& body);
    // A parked body's transform was set.
    void MoveParked(BodyRecord& body, const btTransform& before);
    // Before a step: parked bodies near a partner join the world, promoted
    // ones no partner came near leave it.
    void PromoteNearPartners();
    // Bullet's world query, then the same narrow test on the parked bodies
    // out of the world that the query's reach may meet.
    void RayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) const;
    void SweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                   btCollisionWorld::ConvexResultCallback& callback) const;
    void ContactTest(btCollisionObject* object, btCollisionWorld::ContactResultCallback& callback);
    // ---- Groups (physics_parked.cpp) ---------------------------------------------
    GroupRecord* FindGroup(GroupId id);
    void JoinGroup(uint32_t slot, uint32_t group);
    // `relist`: the body stays parked and goes back on the grid itself.
    void LeaveGroup(uint32_t slot, bool relist);
    void QueueGroup(uint32_t group);
    // Brings the grid's spheres of the groups moved or changed since up to date.
    void FlushGroups();
    // Poses the group (when it has a poser not called since poseEpoch
    // changed) and places a stale group's members at their group's root
    // now. Queries call it from their const paths: the members' transforms
    // are a cache of root * rel and of the poser's answer for the current
    // epoch, never new information.
    void ResolveGroup(uint32_t group);
    // The same without asking the poser: the members stay as last posed.
    void PlaceMembers(uint32_t group);
    // Before a member joins the world for the step: its group's placements
    // as the step began (as the copy before the last saw them), from the
    // poser, once per step.
    void PrepareStepStart(uint32_t group);
    // Where a member stood as the step began.
    btTransform MemberStepStart(const BodyRecord& body) const;
    void ApplyMotion(BodyRecord& body);
    void CollectEvents();
    // Brings the broad-phase bounds of kinematic bodies moved since the last
    // step, and the groups' spheres, up to date. Every query and character move calls it first; the
    // step does not need it, as Bullet refreshes the bounds of all moving
    // bodies itself before it looks for pairs.
    void RefreshStaleBounds();

    struct PairFilter : btOverlapFilterCallback {
        const Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    struct TouchingPair {
        uint64_t key = 0;  // lower slot << 32 | higher slot
        bool isTrigger = false;
        bool operator<(const TouchingPair& o) const { return key < o.key; }
    };

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter pairFilter;

    std::vector<BodyRecord> bodies;
    std::vector<uint32_t> freeSlots;
    size_t liveCount = 0;
    uint32_t nextSerial = 0;
    uint32_t layerMatrix[kLayerCount];

    std::vector<uint32_t> staleBounds;  // slots with hasStaleBounds set

    // Rays against spheres, capsules and boxes tested in closed form
    // (physics_world_queries.cpp) rather than by Bullet's GJK cast.
    bool closedFormRays = true;

    KinematicGrid parked;            // every parked body, in the world or not
    std::vector<uint32_t> promoted;  // parked bodies in the world
    std::vector<uint32_t> partners;  // triggers and dynamic bodies
    uint64_t stepIndex = 1;          // the coming step

    std::vector<GroupRecord> groups;
    std::vector<uint32_t> freeGroups;
    // By group index. A creature's sphere holds its hit volumes in any pose
    // (they are posed on demand), a little over a cell for a raptor.
    KinematicGrid groupGrid{2 * KinematicGrid::kCell};
    std::vector<uint32_t> queuedGroups;
    uint64_t poseEpoch = 1;  // see GroupRecord::posedEpoch
    uint64_t groupsPosed = 0;

    std::vector<VehicleRecord> vehicles;
    VehicleRecord* FindVehicle(VehicleId id);
    const VehicleRecord* FindVehicle(VehicleId id) const;
    void RemoveVehicle(VehicleRecord& v);

    std::vector<TouchingPair> touching;     // as of the end of the last step, sorted
    std::vector<TouchingPair> touchingNow;  // scratch for the step being collected
    std::vector<PhysicsEvent> events;
};

}  // namespace eng::physics
