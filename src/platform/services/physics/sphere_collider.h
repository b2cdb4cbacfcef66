// SphereCollider: a sphere around `center` (object-local); the radius grows
// with the largest axis of the object's scale.
#pragma once

#include "platform/services/physics/collider.h"

namespace eng {

class SphereCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;

    static void Describe(TypeBuilder<SphereCollider>& t);

protected:
    bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const override;
    Bounds LocalBounds(Vec3 scale) const override;
    ShapeKey shapeKey() const override;
    Vec3 BodyOffset(Vec3 scale) const override { return Scale(center, scale); }

private:
    float ScaledRadius(Vec3 scale) const;
};

}  // namespace eng
