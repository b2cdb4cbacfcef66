// eng::Collider: the common base of every shape a scene object has in the
// physics world (the engine's physics hooks name it). The kinds designers
// place are BoxCollider, SphereCollider, CapsuleCollider, TerrainCollider,
// MeshCollider and the CharacterController, each in its own file.
//
// A collider has a body in the world while it is enabled, its object is active
// and its shape is valid; disabling either removes the body, re-enabling
// builds it again. The body sits on its object's layer (checked every physics
// step) and takes its size from the object's scale.
//
// Motion: under a Rigidbody (on its own object or the nearest enabled one
// above) the collider moves with that body; see rigidbody.h. Without one it is
// static, and the first time its object moves it becomes kinematic and follows
// the object from then on. Placements are copied into the world at the start
// of each physics step, and only for objects whose transform version changed.
#pragma once

#include <array>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/physics/physics_types.h"

namespace eng {

namespace physics {
class PhysicsWorld;
}
class PhysicsService;
class Rigidbody;

// An axis-aligned box in world space.
struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size along each axis
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool Contains(Vec3 p) const;
};

class Collider : public Component {
public:
    // Triggers take part in no collision response; they report
    // OnTriggerEnter / OnTriggerExit. Ignored on the CharacterController.
    bool isTrigger = false;

    // The Rigidbody this collider moves with, or null.
    Rigidbody* attachedRigidbody() const { return rigidbody_; }
    // The world box around the shape at its object's current placement.
    Bounds bounds() const;
    // Whether the collider has a body in the world now. Bodies are built
    // lazily (before the next step or query), so this reads false right after
    // enabling until then.
    bool isInWorld() const { return static_cast<bool>(body_); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Everything a kind's shape is built from. The service compares it every
    // step and rebuilds the body when it changes (a designer edit, a terrain
    // rebuild).
    struct ShapeKey {
        std::array<float, 8> values{};
        uint64_t revision = 0;
        bool operator==(const ShapeKey&) const = default;
    };

    template <class T>
    static void DescribeCollider(TypeBuilder<T>& t) {
        t.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
        t.property("isInWorld", static_cast<bool (T::*)() const>(&Collider::isInWorld));
    }

    // The shape in the body's own frame at `scale` (absolute lossy scale, or
    // one for kinds that ignore scale); false with `err` when it cannot be built.
    virtual bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const = 0;
    // The shape's box in the body's frame (centre and half sizes) at `scale`.
    virtual Bounds LocalBounds(Vec3 scale) const = 0;
    virtual ShapeKey shapeKey() const = 0;
    // Where the body's origin sits relative to the object's placement, in the
    // object's rotated (not scaled) frame.
    virtual Vec3 BodyOffset(Vec3 scale) const = 0;
    virtual bool followsRotation() const { return true; }
    virtual bool usesScale() const { return true; }
    // Height fields cannot move at all; meshes may move but not be simulated.
    virtual bool canBeKinematic() const { return true; }
    virtual bool canBeDynamic() const { return true; }
    virtual bool isCharacter() const { return false; }
    // Adds the body to the world; `desc` has everything but what the kind adds.
    virtual physics::BodyId CreateBody(physics::PhysicsWorld& world, const physics::BodyDesc& desc);

    // The scale BuildShape receives.
    Vec3 bodyScale() const;
    // The body's placement for the object's current placement.
    physics::Pose BodyPose() const;

    PhysicsService* service() const { return service_; }
    physics::BodyId body() const { return body_; }

private:
    friend class PhysicsService;

    PhysicsService* service_ = nullptr;
    physics::BodyId body_;
    Rigidbody* rigidbody_ = nullptr;
    uint32_t slot_ = 0;            // in the service's table
    uint32_t slotGeneration_ = 0;  // 0 while not registered
    // Transform version last copied into (or out of) the world; for a
    // follower riding on its Rigidbody's placement, its local version.
    uint32_t syncedVersion_ = 0;
    uint32_t polledIndex_ = 0;  // in the service's list of colliders checked every step
    bool polled_ = false;
    bool riding_ = false;  // placed through its Rigidbody's group, not polled
    ShapeKey builtKey_;
    Vec3 builtScale_;
    int builtLayer_ = 0;
    bool builtTrigger_ = false;
    physics::Motion builtMotion_ = physics::Motion::Static;
    bool isMain_ = false;    // the simulated body of its Rigidbody
    bool hasMoved_ = false;  // moved while static: build kinematic from now on
    bool dirty_ = false;     // waiting in the service's build list
    bool reportedError_ = false;
};

}  // namespace eng
