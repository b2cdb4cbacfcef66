/*
 * Feeds a capsule's settings to the physics world and hands movement requests to the service.
 * BuildShape checks the radius, CreateBody adds a character instead of a plain body, and shapeKey
 * carries the numbers whose change leads to a rebuild. The height is raised in the same way for
 * shape, bounds and body, so those three must stay in step.
 */
#include "platform/services/physics/character_controller.h"

#include <algorithm>

#include "platform/services/physics/physics_service.h"

namespace eng {

void CharacterController::Describe(TypeBuilder<CharacterController>& t) {
    t.field("radius", &CharacterController::radius);
    t.field("height", &CharacterController::height);
    t.field("stepOffset", &CharacterController::stepOffset);
    t.field("slopeLimit", &CharacterController::slopeLimit);
    t.field("skinWidth", &CharacterController::skinWidth);
    t.field("center", &CharacterController::center);
    t.op("Move", &CharacterController::Move);
    t.property("isGrounded", &CharacterController::isGrounded);
    t.property("velocity", &CharacterController::velocity);
    t.property("isInWorld", static_cast<bool (CharacterController::*)() const>(&Collider::isInWorld));
}

CollisionFlags CharacterController::Move(Vec3 motion) {
    return service() ? service()->MoveCharacter(*this, motion) : CollisionFlags::None;
}

bool CharacterController::BuildShape(Vec3, physics::Shape& out, std::string& err) const {
    // Written as a negated test so that NaN is refused along with zero and negative radii.
    if (!(radius > 0)) {
        err = "radius must be above 0";
        return false;
    }
    // The two caps alone take 2 * radius: radius 0.5 with height 0.6 gives 1.0, a sphere.
    out = physics::CapsuleShape{radius, std::max(height, 2 * radius)};
    return true;
}

Bounds CharacterController::LocalBounds(Vec3) const {
    return {{}, {radius, std::max(height, 2 * radius) * 0.5f, radius}};
}

Collider::ShapeKey CharacterController::shapeKey() const {
    // These fill all eight value slots; another setting would need a larger array.
    return {{center.x, center.y, center.z, radius, height, stepOffset, slopeLimit, skinWidth}, 0};
}

physics::BodyId CharacterController::CreateBody(physics::PhysicsWorld& world, const physics::BodyDesc& desc) {
    physics::CharacterDesc c;
    c.position = desc.position;
    c.radius = radius;
    c.height = std::max(height, 2 * radius);
    c.stepHeight = stepOffset;
    c.maxSlopeDegrees = slopeLimit;
    c.skinWidth = skinWidth;
    c.gravity = 0;  // the caller owns vertical speed
    c.layer = desc.layer;
    c.userData = desc.userData;
    return world.CreateCharacter(c);
}

}  // namespace eng
