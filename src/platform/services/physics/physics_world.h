// The physics service: one world of rigid bodies, triggers and character
// capsules, stepped at a fixed rate by the engine, with ray, sphere and line
// queries and a list of contact and trigger notifications. Built on Bullet,
// which stays behind this header (the game never includes Bullet).
//
// Frame conversion. The engine is left-handed (Y up, Z forward); Bullet is
// right-handed. The service mirrors Z at its boundary: a position or direction
// (x, y, z) is (x, y, -z) in Bullet, a rotation (x, y, z, w) is (-x, -y, z, w)
// (the same mirror applied to the rotation's axis, with the angle's sense
// reversed), and an angular velocity (x, y, z) is (-x, -y, z). Everything in and
// out of this header is in engine coordinates.
//
// Threads: single-threaded, like the rest of the engine. Queries are const;
// apart from growing RaycastAll's output vector they allocate nothing of their
// own. Measured: 500 bodies step in under 1 ms, a ray or sphere cast ~10 us.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/services/physics/physics_types.h"

namespace eng::physics {

// Places a group's members on demand (a creature's hit volumes, posed from
// its animation only when something can observe them). The world calls
// PoseGroup the first time after InvalidateGroupPoses that a query, a
// trigger or a dynamic body reaches the group, before it works out where
// the members are; the poser places them there with SetGroupOffset and
// does nothing else with the world.
//
// A member that joins Bullet's world for a step (a dynamic body or a
// trigger came near) pushes with the velocity of its move over that step,
// so the world may also ask, with `copyBefore`, for the placements as the
// copy before the last one saw them (as they stood at the last step); the
// offsets the poser sets then are taken as the step's start, not as where
// the members are. A poser that cannot tell leaves them: they start the
// step where they are.
class GroupPoser {
public:
    virtual void PoseGroup(GroupId group, bool copyBefore) = 0;

protected:
    ~GroupPoser() = default;
};

class PhysicsWorld {
public:
    static constexpr float kFixedStep = 0.02f;  // seconds; what the engine passes to Step

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- Simulation ---------------------------------------------------------
    // Advances one step of `dt` seconds (no sub-stepping, no interpolation),
    // then appends the contact and trigger changes of that step to the pending
    // events. dt <= 0 does nothing.
    void Step(float dt);
    void SetGravity(Vec3 gravity);  // default (0, -9.81, 0)
    Vec3 Gravity() const;

    // ---- Bodies -------------------------------------------------------------
    // Empty when `desc` can be built; otherwise what is wrong and how to fix it.
    static std::string_view FindBodyDescError(const BodyDesc& desc);
    // Returns none (and builds nothing) when FindBodyDescError reports a fault.
    BodyId CreateBody(const BodyDesc& desc);
    // Removes a body or a character. Contacts and trigger overlaps it had end
    // silently: no end or exit event is sent for a removed body.
    void RemoveBody(BodyId id);
    bool HasBody(BodyId id) const;
    size_t BodyCount() const;
    // Bodies in Bullet's pair search at the moment. Kinematic solid bodies
    // (creatures and their hit volumes) stay out of it, on a grid of their
    // own, except in the steps a trigger or a dynamic body comes near them;
    // queries, contacts and trigger events see them all the same.
    size_t PairSearchBodyCount() const;

    // Teleports the body. Kinematic bodies moved this way between steps push
    // dynamic ones with the velocity the move implies; dynamic ones are woken.
    void SetTransform(BodyId id, Vec3 position, Quat rotation);
    Pose GetTransform(BodyId id) const;

    // ---- Groups ---------------------------------------------------------------
    // Bodies that ride on one placement, as a creature's hit volumes ride on
    // its root: a member keeps its pose relative to the group's, SetGroupPose
    // moves them all at the cost of one, and a member's own transform is
    // worked out only when a query, a trigger or a dynamic body comes near the
    // group, so every query and event answers as if each had been moved. Only
    // kinematic solid bodies (the ones kept out of the pair search) can join;
    // one that stops being one (made a trigger or dynamic) leaves its group.
    // SetTransform on a member moves it within its group.
    GroupId CreateGroup(Vec3 position, Quat rotation);
    // Members stay where they are, as bodies of their own.
    void RemoveGroup(GroupId id);
    bool HasGroup(GroupId id) const;
    void SetGroupPose(GroupId id, Vec3 position, Quat rotation);
    // Places a member relative to its group's root (in the root's frame, as
    // a child's local placement is); cheaper than SetTransform, which works
    // the offset out from a world pose. Not a member: nothing happens.
    void SetGroupOffset(BodyId member, Vec3 position, Quat rotation);
    // False (and nothing changes) when the body cannot follow a group.
    bool JoinGroup(BodyId body, GroupId group);
    void LeaveGroup(BodyId body);
    // Poses the group's members through `poser` from now on (null: no
    // longer). Every member's origin stays within `reach` of `reachCentre`
    // (in the root's frame) however the poser places it, so the group is
    // listed by a sphere that holds its members before they are posed.
    // Call again when the reach changes.
    void SetGroupPoser(GroupId id, GroupPoser* poser, Vec3 reachCentre = {}, float reach = 0);
    // The posers' inputs changed: each posed group is posed again the next
    // time something reaches it. Costs the same however many groups there are.
    void InvalidateGroupPoses();
    // Works the members' placements out now, asking the poser if it was not
    // asked since the last InvalidateGroupPoses.
    void PrepareGroup(GroupId id);
    // Groups whose poser was called since the world was made.
    uint64_t GroupsPosed() const;

    Motion GetMotion(BodyId id) const;
    // Kinematic: physics no longer moves the body. Clearing it makes a body that
    // was created kinematic dynamic with its desc's mass. Not for static bodies
    // or characters.
    void SetKinematic(BodyId id, bool kinematic);
    bool IsKinematic(BodyId id) const;

    Vec3 GetLinearVelocity(BodyId id) const;
    void SetLinearVelocity(BodyId id, Vec3 velocity);  // dynamic bodies only
    Vec3 GetAngularVelocity(BodyId id) const;          // radians per second about the axis
    void SetAngularVelocity(BodyId id, Vec3 velocity);

    void SetTrigger(BodyId id, bool isTrigger);
    bool IsTrigger(BodyId id) const;
    void SetLayer(BodyId id, int layer);  // 0..31; others are ignored
    int GetLayer(BodyId id) const;
    void SetCollisionMask(BodyId id, uint32_t collidesWith);
    uint32_t GetCollisionMask(BodyId id) const;
    void SetUserData(BodyId id, uint64_t userData);
    uint64_t GetUserData(BodyId id) const;

    // Stops (or restores) contacts, trigger overlaps and character blocking
    // between two bodies. Queries still hit both.
    void IgnoreCollision(BodyId a, BodyId b, bool ignore = true);
    bool IsCollisionIgnored(BodyId a, BodyId b) const;
    // World-wide layer-vs-layer switch, symmetric; every pair collides by default.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool DoLayersCollide(int layerA, int layerB) const;

    // ---- Queries ------------------------------------------------------------
    // `direction` need not be unit length (a zero one hits nothing);
    // `maxDistance` is capped at kMaxQueryDistance. Only bodies whose layer is
    // in `layerMask` are hit; triggers only with QueryTriggers::Collide. A box,
    // sphere or capsule whose inside contains the origin is not hit by a ray;
    // meshes and height fields are surfaces and are hit from either side.

    // Rays against spheres, capsules and boxes are answered in closed form,
    // by the same walk as Bullet's own test without its GJK search: the same
    // hits, a tenth of a millimetre apart where a ray meets a surface
    // squarely, within the millimetre Bullet's test allows where it grazes.
    // Off: Bullet's test, which the tests compare against.
    void SetClosedFormRays(bool on);

    // The nearest hit, or none.
    std::optional<RayHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                  uint32_t layerMask = kDefaultQueryLayers,
                                  QueryTriggers triggers = QueryTriggers::Ignore) const;
    // Every body the ray meets, one hit per body (its nearest), sorted by
    // distance ascending, nearest first. Clears `hits`, fills it and returns the
    // count; reuse the vector to avoid allocating.
    size_t RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::vector<RayHit>& hits,
                      uint32_t layerMask = kDefaultQueryLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
    // Whether the ray meets a body for which `blocks(context, userData)` is
    // true; stops at the first such hit found, in no particular order. For
    // line-of-sight tests, which need neither the nearest hit nor a list.
    using RayHitFilter = bool (*)(const void* context, uint64_t userData);
    bool RaycastAny(Vec3 origin, Vec3 direction, float maxDistance, RayHitFilter blocks, const void* context,
                    uint32_t layerMask = kDefaultQueryLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
    // Sweeps a sphere of `radius` from `origin`; the nearest body it touches.
    // `distance` is how far the centre travelled. Bodies the sphere already
    // overlaps at `origin` are not reported.
    std::optional<RayHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                     uint32_t layerMask = kDefaultQueryLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
    // The nearest hit on the segment from `from` to `to`, or none.
    std::optional<RayHit> Linecast(Vec3 from, Vec3 to, uint32_t layerMask = kDefaultQueryLayers,
                                   QueryTriggers triggers = QueryTriggers::Ignore) const;

    // ---- Notifications ------------------------------------------------------
    // Each begin (contact or trigger enter) is reported once, when it starts,
    // and matched by one end (contact end or trigger exit) when the bodies part.
    // Bodies count as touching within Bullet's contact threshold (about 2 cm).
    // Only pairs where something moves are reported: a dynamic body against
    // anything, or a trigger against a body when at least one of them is not
    // static. Events accumulate across steps until drained.
    const std::vector<PhysicsEvent>& PendingEvents() const;
    // Moves the pending events into `out` (which is cleared first) and keeps
    // `out`'s old storage for the next steps, so draining does not allocate.
    void DrainEvents(std::vector<PhysicsEvent>& out);

    // ---- Character capsule ----------------------------------------------------
    // A capsule moved by collide-and-slide sweeps against static and kinematic
    // bodies (dynamic ones do not block it; it pushes them). It is a body: it
    // has a BodyId, userData, a layer, is hit by queries, enters triggers, and
    // IgnoreCollision lets it pass through chosen bodies.
    BodyId CreateCharacter(const CharacterDesc& desc);
    bool IsCharacter(BodyId id) const;
    // Adds gravity * dt to the vertical velocity, then moves by `displacement`
    // plus vertical velocity * dt: climbs steps and walkable slopes, slides
    // along walls and steep slopes, snaps down onto ground within the step
    // height while grounded. Landing clears a downward vertical velocity.
    CharacterMoveResult MoveCharacter(BodyId id, Vec3 displacement, float dt);
    // Teleports the capsule centre; it is not grounded until the next move.
    void SetCharacterPosition(BodyId id, Vec3 position);
    Vec3 GetCharacterPosition(BodyId id) const;
    // Set upwards to jump; cleared on landing and by ceilings.
    void SetCharacterVerticalVelocity(BodyId id, float unitsPerSecond);
    float GetCharacterVerticalVelocity(BodyId id) const;
    bool IsCharacterGrounded(BodyId id) const;

    // ---- Raycast vehicle -------------------------------------------------------
    // Makes a dynamic body a car (physics_types.h). Removing the chassis body
    // removes its vehicle, so a handle kept across a body rebuild reads as
    // gone (HasVehicle false) and the owner builds a new one.
    VehicleId CreateVehicle(BodyId chassis, const VehicleDesc& desc);
    void RemoveVehicle(VehicleId id);
    bool HasVehicle(VehicleId id) const;
    // Per wheel, held until changed: engine force (newtons, positive drives
    // forward), brake force (newtons, >= 0) and steering (degrees, positive
    // right). Out-of-range wheels and stale handles are ignored.
    void SetWheelControls(VehicleId id, int wheel, float engineForce, float brakeForce, float steeringDegrees);
    int WheelCount(VehicleId id) const;
    WheelState GetWheelState(VehicleId id, int wheel) const;

    // Defined in physics_internal.h, private to this folder; named here only
    // so the service's own source files can share it.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng::physics
