/*
 * Flattens a Detour mesh into three arrays joined by index: a tile entry names its run of
 * polygons, a polygon entry its run of triangles. Build walks the tiles once and works out each
 * triangle's terms; Find, Contains and Height read the result. The mesh's address is kept for
 * Find, so the mesh must outlive the table's use.
 */
#include "platform/services/nav/nav_ground_table.h"

#include <cmath>

namespace eng {

void NavGroundTable::Build(const dtNavMesh& mesh) {
    mesh_ = &mesh;
    tiles_.assign(static_cast<size_t>(mesh.getMaxTiles()), Tile{});
    polys_.clear();
    tris_.clear();
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // An unused slot keeps polyCount 0, so Find returns null for it.
        if (!tile || !tile->header) continue;
        Tile& entry = tiles_[static_cast<size_t>(i)];
        entry.salt = tile->salt;
        entry.firstPoly = static_cast<uint32_t>(polys_.size());
        entry.polyCount = static_cast<uint32_t>(tile->header->polyCount);
        for (int ip = 0; ip < tile->header->polyCount; ++ip) {
            const dtPoly& poly = tile->polys[ip];
            // Skipped polygons get an entry too, because Find indexes by firstPoly + ip; their
            // vertCount of 0 makes it return null.
            Poly& out = polys_.emplace_back();
            out.vertCount = 0;
            out.triBegin = static_cast<uint32_t>(tris_.size());
            out.triCount = 0;
            if (poly.getType() != DT_POLYTYPE_GROUND || !tile->detailMeshes) continue;
            out.vertCount = poly.vertCount;
            for (int k = 0; k < poly.vertCount; ++k)
                for (int c = 0; c < 3; ++c) out.verts[k * 3 + c] = tile->verts[poly.verts[k] * 3 + c];
            const dtPolyDetail& detail = tile->detailMeshes[ip];
            for (int j = 0; j < detail.triCount; ++j) {
                // An index below vertCount is a polygon corner, the rest are detail vertices: with
                // 5 corners, 7 reads detail vertex vertBase + 2.
                const unsigned char* t = &tile->detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
                const float* v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = t[k] < poly.vertCount
                               ? &tile->verts[poly.verts[t[k]] * 3]
                               : &tile->detailVerts[(detail.vertBase + (t[k] - poly.vertCount)) * 3];
                // The same operations as dtClosestHeightPointTriangle(p, v0, v1, v2).
                Tri tri;
                tri.ax = v[0][0];
                tri.ay = v[0][1];
                tri.az = v[0][2];
                tri.e0x = v[2][0] - v[0][0];
                tri.e0y = v[2][1] - v[0][1];
                tri.e0z = v[2][2] - v[0][2];
                tri.e1x = v[1][0] - v[0][0];
                tri.e1y = v[1][1] - v[0][1];
                tri.e1z = v[1][2] - v[0][2];
                const float denom = tri.e0x * tri.e1z - tri.e0z * tri.e1x;
                tri.sign = denom < 0 ? -1.0f : 1.0f;
                // A determinant of -6 is stored as 6 with sign -1. The -1 of a thin triangle fails
                // Height's u + v test, as both are at least 0 there.
                tri.denom = std::fabs(denom) < 1e-6f ? -1.0f : denom * tri.sign;
                tris_.push_back(tri);
            }
            out.triCount = static_cast<uint32_t>(tris_.size()) - out.triBegin;
        }
    }
}

}  // namespace eng
