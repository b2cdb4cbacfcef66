// BoxCollider: a box around `center` (object-local), `size` before the
// object's scale.
#pragma once

#include "platform/services/physics/collider.h"

namespace eng {

class BoxCollider : public Collider {
public:
    Vec3 center{};
    Vec3 size{1, 1, 1};

    static void Describe(TypeBuilder<BoxCollider>& t);

protected:
    bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const override;
    Bounds LocalBounds(Vec3 scale) const override;
    ShapeKey shapeKey() const override;
    Vec3 BodyOffset(Vec3 scale) const override { return Scale(center, scale); }
};

}  // namespace eng
