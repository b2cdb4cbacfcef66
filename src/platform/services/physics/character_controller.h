// CharacterController: the upright capsule of a walking character (the
// player rig). It is moved only by Move, which sweeps the capsule: it slides
// along walls, climbs ledges up to stepOffset, walks slopes up to slopeLimit
// and slides off steeper ones. Dynamic bodies do not block it; it pushes them.
//
// Vertical speed is the caller's: Move applies no gravity, so the caller adds
// its own fall (and jump) into motion.y every frame, and clears its vertical
// speed when Move reports Below. Without a downward part a grounded capsule
// still follows ground falling away by up to stepOffset.
//
// Placing the object from outside teleports the capsule. The capsule's
// centre is the object's position plus `center` turned by the object's
// rotation; scale does not apply. It is a Collider: queries hit it, it enters
// triggers, IgnoreCollision lets it pass chosen colliders.
#pragma once

#include "platform/services/physics/collider.h"

namespace eng {

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(flag)) != 0;
}

template <>
struct EnumNames<CollisionFlags> {
    static constexpr std::pair<const char*, CollisionFlags> items[] = {{"None", CollisionFlags::None},
                                                                       {"Sides", CollisionFlags::Sides},
                                                                       {"Above", CollisionFlags::Above},
                                                                       {"Below", CollisionFlags::Below}};
};

class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;      // tip to tip, raised to 2 * radius when smaller
    float stepOffset = 0.3f;  // tallest ledge climbed, in units
    float slopeLimit = 45;    // steepest walkable slope, in degrees
    float skinWidth = 0.02f;  // gap kept to surfaces
    Vec3 center{0, 1, 0};

    static void Describe(TypeBuilder<CharacterController>& t);

    // Moves by `motion` (world units, this call) and reports what stopped
    // it: Sides (a wall or too steep a slope), Above (a ceiling), Below
    // (standing on walkable ground afterwards).
    CollisionFlags Move(Vec3 motion);
    bool isGrounded() const { return HasFlag(flags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return flags_; }
    // What the last Move achieved, divided by the frame time it ran in.
    Vec3 velocity() const { return velocity_; }

protected:
    bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const override;
    Bounds LocalBounds(Vec3 scale) const override;
    ShapeKey shapeKey() const override;
    Vec3 BodyOffset(Vec3) const override { return center; }
    bool usesScale() const override { return false; }
    bool canBeDynamic() const override { return false; }
    bool isCharacter() const override { return true; }
    physics::BodyId CreateBody(physics::PhysicsWorld& world, const physics::BodyDesc& desc) override;

private:
    friend class PhysicsService;
    CollisionFlags flags_ = CollisionFlags::None;
    Vec3 velocity_;
};

}  // namespace eng
