/*
 * Size times scale, halved, gives the half extents for both the physics box and its bounds.
 */
#include "platform/services/physics/box_collider.h"

namespace eng {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
    DescribeCollider(t);
}

bool BoxCollider::BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const {
    Vec3 half = Scale(size, scale) * 0.5f;
    // Negated so that a NaN extent is refused along with zero and negative ones.
    if (!(half.x > 0 && half.y > 0 && half.z > 0)) {
        err = "size (times the object's scale) must be above 0 on every axis";
        return false;
    }
    out = physics::BoxShape{half};
    return true;
}

// Centred on zero because BodyOffset supplies the scaled center separately.
Bounds BoxCollider::LocalBounds(Vec3 scale) const { return {{}, Scale(size, scale) * 0.5f}; }

Collider::ShapeKey BoxCollider::shapeKey() const { return {{center.x, center.y, center.z, size.x, size.y, size.z}, 0}; }

}  // namespace eng
