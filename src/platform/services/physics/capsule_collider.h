// CapsuleCollider: an upright capsule (along the object's Y axis) around
// `center`; `height` is tip to tip and is raised to twice the radius when
// smaller. The radius scales with the larger of the X and Z scales, the
// height with Y.
#pragma once

#include "platform/services/physics/collider.h"

namespace eng {

class CapsuleCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;
    float height = 2.0f;

    static void Describe(TypeBuilder<CapsuleCollider>& t);

protected:
    bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const override;
    Bounds LocalBounds(Vec3 scale) const override;
    ShapeKey shapeKey() const override;
    Vec3 BodyOffset(Vec3 scale) const override { return Scale(center, scale); }

private:
    physics::CapsuleShape Scaled(Vec3 scale) const;
};

}  // namespace eng
