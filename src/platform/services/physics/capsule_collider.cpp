/*
 * Scaled settles the final radius and height, and both the shape and the bounds use it, so they
 * agree.
 */
#include "platform/services/physics/capsule_collider.h"

#include <algorithm>

namespace eng {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("center", &CapsuleCollider::center);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    DescribeCollider(t);
}

physics::CapsuleShape CapsuleCollider::Scaled(Vec3 scale) const {
    float r = radius * std::max(scale.x, scale.z);
    // Radius 0.5 and height 2 at scale (3, 1, 1) give r = 1.5, so the height rises to 3, a sphere.
    return {r, std::max(height * scale.y, 2 * r)};
}

bool CapsuleCollider::BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const {
    physics::CapsuleShape c = Scaled(scale);
    // A zero or negative height needs no check here, since Scaled raises it to twice the radius.
    if (!(c.radius > 0)) {
        err = "radius (times the object's scale) must be above 0";
        return false;
    }
    out = c;
    return true;
}

Bounds CapsuleCollider::LocalBounds(Vec3 scale) const {
    physics::CapsuleShape c = Scaled(scale);
    return {{}, {c.radius, c.height * 0.5f, c.radius}};
}

Collider::ShapeKey CapsuleCollider::shapeKey() const { return {{center.x, center.y, center.z, radius, height}, 0}; }

}  // namespace eng
