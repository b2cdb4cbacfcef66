// MeshCollider: a triangle mesh given in data, object-local, before scale:
// `vertices` and `triangles` (index triples into `vertices`). Meshes are
// surfaces: rays hit them from either side. They may be static or follow a
// moving object, but never be simulated: under a Rigidbody a mesh moves with
// the body without being its shape. Editing the lists in place is not
// noticed until their lengths change or Rebuild() is called.
#pragma once

#include <vector>

#include "platform/services/physics/collider.h"

namespace eng {

class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int32_t> triangles;

    static void Describe(TypeBuilder<MeshCollider>& t);
    void Rebuild() { ++revision_; }

protected:
    bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const override;
    Bounds LocalBounds(Vec3 scale) const override;
    ShapeKey shapeKey() const override;
    Vec3 BodyOffset(Vec3) const override { return {}; }
    bool canBeDynamic() const override { return false; }

private:
    uint64_t revision_ = 0;
};

}  // namespace eng
