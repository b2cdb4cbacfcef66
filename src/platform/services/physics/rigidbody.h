// Rigidbody: makes the colliders of its object, and of its children, one body
// that physics moves.
//
// The simulated shape is the first collider on the Rigidbody's own object
// that can be simulated (a box, sphere or capsule). Every other collider on
// that object and on its children (down to a child with a Rigidbody of its
// own) moves with the body without adding to its mass: such colliders
// follow their objects, which move because the body moves the Rigidbody's
// object, and report this Rigidbody as their attachedRigidbody and its object
// as the rigid body object of hits and contacts. Colliders of one Rigidbody
// never collide with one another. A Rigidbody with no collider on its own
// object does nothing.
//
// Dynamic (isKinematic false): gravity and contacts move the body, and its
// placement is written back to the object after each step; placing the
// object from outside teleports the body and keeps its velocity. Kinematic:
// physics leaves it alone and it follows its object, pushing dynamic bodies
// aside. Changing isKinematic is cheap and may be done every frame.
//
// The followers on its own object and on its direct children (a creature's
// hit volumes) ride on its placement in the world (PhysicsWorld groups): a
// move of the Rigidbody's object costs one placement, not one per follower.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/type_registry.h"
#include "platform/services/physics/physics_types.h"

namespace eng {

class Collider;
class PhysicsService;

// Places a Rigidbody's riders on demand (a creature's hit volumes, posed
// from its animation). The service calls PoseRiders the first time after a
// placement copy (each physics step, SyncTransforms) that a query, a
// trigger or a dynamic body reaches them; the poser sets the riders'
// placements on their objects there, as they stood at that copy, and the
// service copies them into the world at once. With `copyBefore` it asks for
// them as the copy before that one saw them (a rider joining a step pushes
// with the velocity of its move); the service puts the riders back after.
// A poser that cannot tell leaves them. It must not query physics or add,
// remove or enable anything.
class RiderPoser {
public:
    virtual void PoseRiders(bool copyBefore) = 0;

protected:
    ~RiderPoser() = default;
};

class Rigidbody : public Component, private TransformListener {
public:
    float mass = 1;  // kilograms, above 0
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0;  // per second: velocity shrinks by about e^(-drag) each second
    float angularDrag = 0.05f;

    static void Describe(TypeBuilder<Rigidbody>& t);
    void OnEnable() override;
    void OnDisable() override;

    // The same as setting isKinematic, applied to the world at once.
    void SetKinematic(bool kinematic);
    // Units per second; zero while the body is not in the world.
    Vec3 velocity() const;
    void SetVelocity(Vec3 unitsPerSecond);  // dynamic bodies only
    Vec3 angularVelocity() const;           // radians per second about the axis
    void SetAngularVelocity(Vec3 radiansPerSecond);
    // The collider that gives the body its shape, or null.
    Collider* shapeCollider() const { return main_; }
    // Poses the riders through `poser` from now on (null: no longer; they
    // stay as last placed). Every rider's object stays within `reach` of
    // `reachCentre` (this object's local space, before its scale) whatever
    // the poser does. Not saved with the scene: the poser sets it again.
    void SetRiderPoser(RiderPoser* poser, Vec3 reachCentre = {}, float reach = 0);
    RiderPoser* riderPoser() const { return riderPoser_; }

private:
    friend class PhysicsService;

    // A follower's object was placed on its own (bones posed) or changed layer.
    void OnTransformChanged(Transform& t) override;

    PhysicsService* service_ = nullptr;
    bool registered_ = false;
    bool dirty_ = false;
    bool appliedKinematic_ = false;
    float builtMass_ = 0, builtDrag_ = 0, builtAngularDrag_ = 0;
    Collider* main_ = nullptr;
    std::vector<Collider*> members_;  // main_ first, then the followers
    size_t listIndex_ = 0;
    Vec3 velocityBeforeStep_;
    physics::Pose writtenPose_;
    // The followers riding on this object's placement, when any do.
    physics::GroupId group_;
    uint32_t groupVersion_ = 0;  // transform version the group was last placed at
    Vec3 groupScale_;            // the object's scale the followers were built at
    bool membersMoved_ = false;  // on the service's list of groups to look through
    RiderPoser* riderPoser_ = nullptr;
    Vec3 riderReachCentre_;
    float riderReach_ = 0;
};

}  // namespace eng
