// Every ground polygon of a built mesh with its corners and detail triangles
// in flat arrays, for the move an agent makes inside the polygon it stands on
// (NavCorridor): the point-in-polygon test and the height lookup read one
// entry and a short run of triangles, shared by every agent on that polygon,
// instead of following Detour's tile, polygon, vertex and detail tables.
//
// The inside test is Detour's own, and the height is Detour's own to the bit: the same triangles in the same order,
// the first that holds the point wins, and each test does the same float
// operations as dtClosestHeightPointTriangle, with the edge vectors and the
// determinant worked out once here (a test compares the two on every polygon
// of a hilly mesh, at random points, corners and edges).
//
// Built once from a finished mesh; the mesh must not change afterwards.
// Includes Detour: only src/platform/services/nav may include this header.
#pragma once

#include <DetourNavMesh.h>

#include <cstdint>
#include <vector>

namespace eng {

class NavGroundTable {
public:
    struct Poly {
        float verts[DT_VERTS_PER_POLYGON * 3];
        int vertCount;
        uint32_t triBegin;
        uint32_t triCount;
    };

    void Build(const dtNavMesh& mesh);

    // The polygon's entry; null for a reference that is not a ground polygon
    // with a detail mesh (off-mesh links, stale references).
    const Poly* Find(dtPolyRef ref) const {
        if (!mesh_) return nullptr;
        unsigned int salt, it, ip;
        mesh_->decodePolyId(ref, salt, it, ip);
        if (it >= tiles_.size()) return nullptr;
        const Tile& t = tiles_[it];
        if (t.salt != salt || ip >= t.polyCount) return nullptr;
        const Poly& p = polys_[t.firstPoly + ip];
        return p.vertCount > 0 ? &p : nullptr;
    }

    // Whether `p` (x and z) lies inside the polygon: dtPointInPolygon's
    // crossing test, the same comparisons and operations, inline.
    static bool Contains(const Poly& poly, const float* p) {
        bool inside = false;
        const int n = poly.vertCount;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const float* vi = &poly.verts[i * 3];
            const float* vj = &poly.verts[j * 3];
            if (((vi[2] > p[2]) != (vj[2] > p[2])) &&
                (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
                inside = !inside;
        }
        return inside;
    }

    // The height at `p` (x and z) from the first of the polygon's detail
    // triangles that holds it; false when none does.
    bool Height(const Poly& poly, const float* p, float& height) const {
        const Tri* t = tris_.data() + poly.triBegin;
        for (uint32_t i = 0; i < poly.triCount; ++i, ++t) {
            const float dx = p[0] - t->ax, dz = p[2] - t->az;
            const float u = (t->e1z * dx - t->e1x * dz) * t->sign;
            const float v = (t->e0x * dz - t->e0z * dx) * t->sign;
            if (u >= 0.0f && v >= 0.0f && u + v <= t->denom) {
                height = t->ay + (t->e0y * u + t->e1y * v) / t->denom;
                return true;
            }
        }
        return false;
    }

private:
    // Triangle (a, b, c): e0 = c - a, e1 = b - a; `sign` turns the scaled
    // barycentric coordinates the way that makes `denom` positive; a
    // triangle too thin to test has denom -1 and never holds a point.
    struct Tri {
        float ax, az, e0x, e0z, e1x, e1z, sign, denom;
        float ay, e0y, e1y;
    };
    struct Tile {
        unsigned int salt = 0;
        uint32_t firstPoly = 0;
        uint32_t polyCount = 0;
    };

    const dtNavMesh* mesh_ = nullptr;
    std::vector<Tile> tiles_;
    std::vector<Poly> polys_;
    std::vector<Tri> tris_;
};

}  // namespace eng
