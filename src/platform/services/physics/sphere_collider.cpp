/*
 * Turns a radius and an object scale into a physics sphere, with ScaledRadius as the one source of
 * size for both shape and bounds.
 */
#include "platform/services/physics/sphere_collider.h"

#include <algorithm>

namespace eng {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.field("center", &SphereCollider::center);
    t.field("radius", &SphereCollider::radius);
    DescribeCollider(t);
}

// Radius 0.5 at scale (1, 3, 2) gives 1.5.
float SphereCollider::ScaledRadius(Vec3 scale) const { return radius * std::max({scale.x, scale.y, scale.z}); }

bool SphereCollider::BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const {
    float r = ScaledRadius(scale);
    // Written as !(r > 0) so that a NaN radius is refused along with zero and negative ones.
    if (!(r > 0)) {
        err = "radius (times the object's scale) must be above 0";
        return false;
    }
    out = physics::SphereShape{r};
    return true;
}

Bounds SphereCollider::LocalBounds(Vec3 scale) const {
    float r = ScaledRadius(scale);
    return {{}, {r, r, r}};
}

Collider::ShapeKey SphereCollider::shapeKey() const { return {{center.x, center.y, center.z, radius}, 0}; }

}  // namespace eng
