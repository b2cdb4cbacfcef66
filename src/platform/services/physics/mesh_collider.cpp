/*
 * Turns the vertex and index lists into a scaled triangle mesh. BuildShape validates and copies
 * them, while LocalBounds boxes the same scaled vertices. shapeKey holds only the list lengths and
 * the revision, which spares comparing the contents.
 */
#include "platform/services/physics/mesh_collider.h"

#include <algorithm>

namespace eng {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
    t.op("Rebuild", &MeshCollider::Rebuild);
    DescribeCollider(t);
}

bool MeshCollider::BuildShape(Vec3 scale, physics::Shape& out, std::string& err) const {
    if (triangles.empty() || triangles.size() % 3 != 0) {
        err = "triangles must be a non-empty list of index triples";
        return false;
    }
    physics::TriangleMeshShape mesh;
    mesh.vertices.reserve(vertices.size());
    for (Vec3 v : vertices) mesh.vertices.push_back(Scale(v, scale));
    mesh.indices.reserve(triangles.size());
    for (int32_t i : triangles) {
        // Valid indices run from 0 to the vertex count minus one; with 4 vertices, 4 is refused.
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) {
            err = "triangle index " + std::to_string(i) + " is outside the " + std::to_string(vertices.size()) +
                  " vertices";
            return false;
        }
        mesh.indices.push_back(static_cast<uint32_t>(i));
    }
    // Assigned only after every index has passed, so a failed build leaves `out` as it was.
    out = std::move(mesh);
    return true;
}

Bounds MeshCollider::LocalBounds(Vec3 scale) const {
    if (vertices.empty()) return {};
    // Starting from a real vertex keeps the origin from stretching the box: x from 2 to 6 gives
    // centre 4, half size 2.
    Vec3 lo = Scale(vertices[0], scale), hi = lo;
    for (Vec3 v : vertices) {
        v = Scale(v, scale);
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

Collider::ShapeKey MeshCollider::shapeKey() const {
    return {{static_cast<float>(vertices.size()), static_cast<float>(triangles.size())}, revision_};
}

}  // namespace eng
