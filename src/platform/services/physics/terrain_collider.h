// TerrainCollider: the ground of the Terrain component on the same object, as
// a height field. It is rebuilt whenever the terrain rebuilds its heights
// (Terrain::version) or changes size. Terrains ignore rotation and scale, like
// the Terrain component itself, and never move under physics: one under a
// Rigidbody stays static.
#pragma once

#include "platform/engine/terrain.h"
#include "platform/services/physics/collider.h"

namespace eng {

class TerrainCollider : public Collider {
public:
    static void Describe(TypeBuilder<TerrainCollider>& t) { DescribeCollider(t); }

protected:
    bool BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const override;
    Bounds LocalBounds(Vec3 scale) const override;
    ShapeKey shapeKey() const override;
    Vec3 BodyOffset(Vec3 scale) const override;
    bool followsRotation() const override { return false; }
    bool usesScale() const override { return false; }
    bool canBeKinematic() const override { return false; }
    bool canBeDynamic() const override { return false; }

private:
    const Terrain* terrain() const;
    mutable Ref<Terrain> terrain_;
};

}  // namespace eng
