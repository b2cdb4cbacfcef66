// Tiled navigation-mesh build with Recast.
//
// The level is cut into square tiles of `tileSizeCells` voxels; each tile is
// voxelised with a border wide enough for erosion, run through the Recast
// pipeline and added to one dtNavMesh. Tiles keep every step's working set
// small (a 400 x 400 terrain is a few hundred small heightfields instead of one
// huge one), and a later runtime rebuild of a single tile stays possible.
//
// Obstacles are made solid before the walkable surface is found: boxes are
// written as full-height spans, obstacle triangles are voxelised on their own
// and each column is filled from the lowest to the highest obstacle voxel, so a
// closed rock cannot leave a walkable island inside itself.
#include "platform/services/nav/nav_mesh_internal.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace eng {

namespace {

// Recast objects come from its own rcAlloc functions and must go back through the matching rcFree
// function. These deleters let unique_ptr do that on each of the early returns in
// TileBuilder::Build.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Everything the tiles read, gathered once: one soup for walkable triangles and
// one for obstacle triangles, each bucketed by the tiles it touches.
struct Soup {
    // Three floats per vertex, while `tris` holds three vertex numbers per triangle. The vertices
    // are shared by all tiles and are not copied when a tile gathers its triangles.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;  // walkable soup only
    // Triangle numbers per tile, at index z * tilesX + x. A triangle is listed in each tile whose
    // bordered square its bounds touch, so it can appear several times.
    std::vector<std::vector<int>> trisPerTile;
};

struct TileGrid {
    float bmin[3];
    float bmax[3];
    int tilesX = 0;
    int tilesZ = 0;
    float tileWidth = 0;  // world units
    float border = 0;     // world units added on each side of a tile
};

// Returns the first broken rule as a message, or an empty string when the settings can be used. It
// has to run before anything divides by the cell sizes. Tests written as !(x >= 0) also catch NaN,
// which x < 0 would let through.
std::string CheckSettings(const NavBuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (!positive(s.cellSize) || !positive(s.cellHeight)) return "cellSize and cellHeight must be > 0";
    // Keeps walkableHeight, this ratio rounded up, at 3 cells or more, the smallest clearance
    // Recast works with.
    if (!positive(s.agentHeight) || s.agentHeight < 3 * s.cellHeight)
        return "agentHeight must be at least 3 cellHeight";
    if (!(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0)) return "agentRadius and agentMaxClimb must be >= 0";
    if (!(s.agentMaxSlopeDegrees >= 0 && s.agentMaxSlopeDegrees < 90)) return "agentMaxSlopeDegrees must be in [0, 90)";
    if (std::ceil(s.agentRadius / s.cellSize) > 250) return "agentRadius is more than 250 cells";
    if (s.tileSizeCells < 16 || s.tileSizeCells > 1024) return "tileSizeCells must be in [16, 1024]";
    if (s.regionMinSizeCells < 0 || s.regionMergeSizeCells < 0) return "region sizes must be >= 0";
    if (!(s.edgeMaxLength >= 0) || !(s.edgeMaxError >= 0)) return "edge length and error must be >= 0";
    if (!(s.detailSampleDistance >= 0) || !(s.detailSampleMaxError >= 0)) return "detail sampling values must be >= 0";
    return {};
}

// Returns the unit normal's Y of triangle (a, b, c), swapping b and c when the
// triangle faces down so that ground counts from either side.
float FaceUp(const float* verts, int& a, int& b, int& c) {
    const float* p0 = &verts[a * 3];
    const float* p1 = &verts[b * 3];
    const float* p2 = &verts[c * 3];
    float e0[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e1[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    float n[3];
    rcVcross(n, e0, e1);
    float len = std::sqrt(rcVdot(n, n));
    // The cross product is twice the triangle's area long, so this catches slivers before the
    // division below. -1 is under any slope cosine, since the slope limit is below 90 degrees.
    if (len < 1e-12f) return -1;  // degenerate: never walkable
    if (n[1] < 0) {
        // The indices are references, so the caller stores the new order. Swapping two corners
        // reverses the normal, which is why its Y is negated along with them.
        std::swap(b, c);
        n[1] = -n[1];
    }
    return n[1] / len;
}

void AppendSoup(Soup& soup, const NavTriangles& tris, bool walkable, float walkableCos, std::string& error) {
    // The indices of the input count from its own first vertex and have to be moved past what the
    // soup already holds: with 100 vertices present, index 2 becomes 102. On an error the soup is
    // left half filled, so the caller must stop.
    const int base = static_cast<int>(soup.verts.size() / 3);
    for (Vec3 v : tris.vertices) soup.verts.insert(soup.verts.end(), {v.x, v.y, v.z});
    // Integer division ignores one or two left-over indices at the end.
    const size_t count = tris.indices.size() / 3;
    for (size_t t = 0; t < count; ++t) {
        uint32_t i[3] = {tris.indices[t * 3], tris.indices[t * 3 + 1], tris.indices[t * 3 + 2]};
        if (i[0] >= tris.vertices.size() || i[1] >= tris.vertices.size() || i[2] >= tris.vertices.size()) {
            error = "triangle index out of range in " + std::string(walkable ? "walkable" : "obstacle") + " triangles";
            return;
        }
        int a = base + static_cast<int>(i[0]), b = base + static_cast<int>(i[1]), c = base + static_cast<int>(i[2]);
        if (walkable) {
            float up = FaceUp(soup.verts.data(), a, b, c);
            // With a limit of 45 degrees walkableCos is about 0.707: a face tilted by 30 degrees
            // has 0.866 and is walkable, one tilted by 60 has 0.5 and is not. Steep faces stay in
            // the soup with the null area, because they still have to block as solid voxels. One
            // area is pushed per triangle, which keeps the two lists in step.
            soup.areas.push_back(up > walkableCos ? RC_WALKABLE_AREA : RC_NULL_AREA);
        }
        soup.tris.insert(soup.tris.end(), {a, b, c});
    }
}

void Grow(float* bmin, float* bmax, float x, float y, float z) {
    bmin[0] = std::min(bmin[0], x);
    bmin[1] = std::min(bmin[1], y);
    bmin[2] = std::min(bmin[2], z);
    bmax[0] = std::max(bmax[0], x);
    bmax[1] = std::max(bmax[1], y);
    bmax[2] = std::max(bmax[2], z);
}

// Inclusive tile range covered by an XZ interval grown by the tile border.
void TileRange(const TileGrid& g, float minX, float minZ, float maxX, float maxZ, int& x0, int& z0, int& x1, int& z1) {
    // Growing by the border hands a tile the geometry just outside its edge, which its erosion and
    // region steps need. With tileWidth 10, border 1 and a minimum of 0, a triangle from x 10.5 to
    // 12 gives floor(9.5 / 10) = 0 and floor(13 / 10) = 1, so tile 0 reads it too. The clamp turns
    // an interval outside the level into an edge tile, where the rasteriser clips it away.
    x0 = std::clamp(static_cast<int>(std::floor((minX - g.border - g.bmin[0]) / g.tileWidth)), 0, g.tilesX - 1);
    z0 = std::clamp(static_cast<int>(std::floor((minZ - g.border - g.bmin[2]) / g.tileWidth)), 0, g.tilesZ - 1);
    x1 = std::clamp(static_cast<int>(std::floor((maxX + g.border - g.bmin[0]) / g.tileWidth)), 0, g.tilesX - 1);
    z1 = std::clamp(static_cast<int>(std::floor((maxZ + g.border - g.bmin[2]) / g.tileWidth)), 0, g.tilesZ - 1);
}

void BucketByTile(const TileGrid& g, Soup& soup) {
    // Sized from tilesX and tilesZ, so the grid must be complete before this is called. An empty
    // soup still gets one empty list per tile.
    soup.trisPerTile.assign(static_cast<size_t>(g.tilesX * g.tilesZ), {});
    const int count = static_cast<int>(soup.tris.size() / 3);
    for (int t = 0; t < count; ++t) {
        // Bounds on X and Z only, started inside out so the first vertex sets both ends. A long
        // diagonal triangle can land in tiles it does not cross, which costs a little time but
        // adds no voxels there.
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v = &soup.verts[soup.tris[t * 3 + k] * 3];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        int x0, z0, x1, z1;
        TileRange(g, lo[0], lo[1], hi[0], hi[1], x0, z0, x1, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) soup.trisPerTile[static_cast<size_t>(z * g.tilesX + x)].push_back(t);
    }
}

// Reused between tiles so each tile does not reallocate its gather buffers.
struct TileScratch {
    // Filled by GatherGrid only. GatherSoup leaves it alone, because its triangles keep pointing
    // into the soup's own vertices.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

void GatherSoup(const Soup& soup, const std::vector<int>& list, TileScratch& out, bool withAreas) {
    out.tris.clear();
    out.areas.clear();
    for (int t : list) {
        out.tris.insert(out.tris.end(), {soup.tris[t * 3], soup.tris[t * 3 + 1], soup.tris[t * 3 + 2]});
        // Obstacle soups have no areas to read, so their triangles get the null area without
        // touching that vector.
        out.areas.push_back(withAreas ? soup.areas[static_cast<size_t>(t)] : RC_NULL_AREA);
    }
}

// Two triangles per grid cell inside the tile's bounds, wound to face up.
void GatherGrid(const NavHeightGrid& grid, const float* tbmin, const float* tbmax, float walkableCos,
                TileScratch& out) {
    out.verts.clear();
    out.tris.clear();
    out.areas.clear();
    // A grid of n samples has n - 1 cells between them, and the ranges below count cells.
    const int cellsX = grid.countX - 1, cellsZ = grid.countZ - 1;
    int x0 = static_cast<int>(std::floor((tbmin[0] - grid.origin.x) / grid.spacing));
    int z0 = static_cast<int>(std::floor((tbmin[2] - grid.origin.z) / grid.spacing));
    int x1 = static_cast<int>(std::floor((tbmax[0] - grid.origin.x) / grid.spacing));
    int z1 = static_cast<int>(std::floor((tbmax[2] - grid.origin.z) / grid.spacing));
    // Tested before the clamping, which would otherwise pull a distant grid onto its nearest edge
    // cells. The lists are already empty here, and Build takes that as no terrain in this tile.
    if (x1 < 0 || z1 < 0 || x0 >= cellsX || z0 >= cellsZ) return;
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, cellsX - 1);
    z1 = std::min(z1, cellsZ - 1);
    // A row of cells needs one vertex more than it has cells: x0 = 2 and x1 = 5 are 4 cells and 5
    // vertices.
    const int rowVerts = x1 - x0 + 2;
    for (int z = z0; z <= z1 + 1; ++z)
        for (int x = x0; x <= x1 + 1; ++x)
            out.verts.insert(out.verts.end(), {grid.origin.x + static_cast<float>(x) * grid.spacing,
                                               grid.origin.y + grid.heights[static_cast<size_t>(z * grid.countX + x)],
                                               grid.origin.z + static_cast<float>(z) * grid.spacing});
    for (int z = 0; z <= z1 - z0; ++z) {
        for (int x = 0; x <= x1 - x0; ++x) {
            // These count from the start of the vertices gathered for this tile, not from the
            // whole grid. With rowVerts 5, the cell at x 2, z 1 has a = 7, b = 8, c = 12 and d =
            // 13.
            int a = z * rowVerts + x, b = a + 1, c = a + rowVerts, d = c + 1;
            int tri[2][3] = {{a, c, b}, {b, c, d}};
            for (auto& t : tri) {
                float up = FaceUp(out.verts.data(), t[0], t[1], t[2]);
                out.tris.insert(out.tris.end(), {t[0], t[1], t[2]});
                out.areas.push_back(up > walkableCos ? RC_WALKABLE_AREA : RC_NULL_AREA);
            }
        }
    }
}

// Turns a world height into voxels above the floor of the heightfield. With a floor at 0 and cells
// of 0.2, a height of 1.1 is 5.5 cells, so a bottom rounds down to 5 and a top rounds up to 6. The
// clamp comes before the cast, since a negative value would not fit an unsigned short.
unsigned short ToSpanHeight(float y, const rcHeightfield& hf, bool roundUp) {
    float cells = (y - hf.bmin[1]) / hf.ch;
    cells = roundUp ? std::ceil(cells) : std::floor(cells);
    return static_cast<unsigned short>(std::clamp(cells, 0.0f, static_cast<float>(RC_SPAN_MAX_HEIGHT)));
}

// Writes every cell that overlaps the box footprint as one solid span.
bool AddSolidBox(rcContext& ctx, rcHeightfield& hf, const NavBox& box, int flagMergeThr) {
    // Turning the cell centres back by the yaw allows a plain comparison with the half extents,
    // instead of a test against a rotated rectangle.
    const Quat inv = Quat::Euler(0, -box.yawDegrees, 0);
    // Half a cell of slack so thin trunks still cover the cells they touch.
    const float hx = box.halfExtents.x + hf.cs * 0.5f, hz = box.halfExtents.z + hf.cs * 0.5f;
    // Half the diagonal, which covers the box at whatever yaw: half sizes of 3 and 4 give 5. It
    // only limits the cells to look at; the test in the loop decides.
    const float reach = std::sqrt(hx * hx + hz * hz);
    const unsigned short smin = ToSpanHeight(box.center.y - box.halfExtents.y, hf, false);
    const unsigned short smax = ToSpanHeight(box.center.y + box.halfExtents.y, hf, true);
    // A box wholly below the field's floor has both heights clamped to 0. It adds nothing, and
    // that is not a failure.
    if (smax <= smin) return true;
    // Each tile is offered all boxes. For a box elsewhere the limits cross, so the loops below do
    // not run.
    int x0 = std::max(0, static_cast<int>(std::floor((box.center.x - reach - hf.bmin[0]) / hf.cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((box.center.z - reach - hf.bmin[2]) / hf.cs)));
    int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((box.center.x + reach - hf.bmin[0]) / hf.cs)));
    int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((box.center.z + reach - hf.bmin[2]) / hf.cs)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            Vec3 cell{hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs, box.center.y,
                      hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs};
            Vec3 local = inv * (cell - box.center);
            if (std::abs(local.x) > hx || std::abs(local.z) > hz) continue;
            // rcAddSpan merges the box with ground it overlaps. If the two tops differ by no more
            // than flagMergeThr cells the merged span keeps the walkable area, so a very low box
            // can still be walked over.
            if (!rcAddSpan(&ctx, hf, x, z, smin, smax, RC_NULL_AREA, flagMergeThr)) return false;
        }
    }
    return true;
}

struct TileBuild {
    // A tile ends in one of three ways: `error` set, data present, or neither, which means there
    // is nothing to walk on and is no failure.
    std::string error;
    // Allocated by Detour. The receiver must either hand it to the mesh or release it with dtFree.
    unsigned char* data = nullptr;
    int size = 0;
    int polys = 0;
};

// Builds tiles one at a time from a single Recast configuration. It keeps references to the input,
// settings, grid and soups, so all of them must outlive it, and its scratch buffers allow only one
// Build at a time.
class TileBuilder {
public:
    TileBuilder(const NavBuildInput& input, const NavBuildSettings& s, const TileGrid& grid, const Soup& walkable,
                const Soup& obstacles, int maxPolysPerTile)
        : input_(input), s_(s), grid_(grid), walkable_(walkable), obstacles_(obstacles), maxPolys_(maxPolysPerTile) {
        cfg_.cs = s.cellSize;
        cfg_.ch = s.cellHeight;
        cfg_.walkableSlopeAngle = s.agentMaxSlopeDegrees;
        // Height and radius round up and climb rounds down, so voxel rounding does not promise the
        // agent more than it can do. With cells of 0.3, a height of 2 needs 7 cells, a climb of
        // 0.5 allows 1 and a radius of 0.5 takes 2.
        cfg_.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
        cfg_.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
        cfg_.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
        cfg_.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
        cfg_.maxSimplificationError = s.edgeMaxError;
        // The settings give the side of a square, while Recast wants its area in cells: 8 becomes
        // 64.
        cfg_.minRegionArea = s.regionMinSizeCells * s.regionMinSizeCells;
        cfg_.mergeRegionArea = s.regionMergeSizeCells * s.regionMergeSizeCells;
        cfg_.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg_.tileSize = s.tileSizeCells;
        cfg_.borderSize = cfg_.walkableRadius + 3;  // erosion and region seams need the margin
        // The field covers the tile and a border on both sides: 64 cells with a border of 5 make
        // 74. This must agree with grid_.border, from which Build takes the world bounds, so both
        // use the same radius formula.
        cfg_.width = cfg_.tileSize + cfg_.borderSize * 2;
        cfg_.height = cfg_.width;
        // This Recast crashes building the detail mesh with a sample distance
        // of 0, so "off" (0, or a step finer than a cell, which is no finer
        // than the voxels) is a step as wide as the tile: no inner samples.
        cfg_.detailSampleDist = s.detailSampleDistance < 0.9f * s.cellSize ? static_cast<float>(cfg_.width) * s.cellSize
                                                                           : s.detailSampleDistance;
        cfg_.detailSampleMaxError = s.detailSampleMaxError;
        walkableCos_ = std::cos(s.agentMaxSlopeDegrees * kDeg2Rad);
    }

    // Runs one tile from triangles to Detour data. The input becomes solid voxels, then open space
    // above the floors, then regions, outlines, polygons and a finer height mesh. Each stage reads
    // the one before it, so the order is fixed.
    TileBuild Build(int tx, int tz) {
        TileBuild out;
        const float tw = grid_.tileWidth;
        // X and Z are cut per tile but the height range is that of the whole level, so all tiles
        // count their voxels from the same floor and meet at the same heights.
        float tbmin[3] = {grid_.bmin[0] + static_cast<float>(tx) * tw, grid_.bmin[1],
                          grid_.bmin[2] + static_cast<float>(tz) * tw};
        float tbmax[3] = {tbmin[0] + tw, grid_.bmax[1], tbmin[2] + tw};
        float bmin[3] = {tbmin[0] - grid_.border, tbmin[1], tbmin[2] - grid_.border};
        float bmax[3] = {tbmax[0] + grid_.border, tbmax[1], tbmax[2] + grid_.border};
        const size_t tile = static_cast<size_t>(tz * grid_.tilesX + tx);

        std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&ctx_, *hf, cfg_.width, cfg_.height, bmin, bmax, cfg_.cs, cfg_.ch))
            return Fail(out, "could not allocate a heightfield");

        bool anyWalkable = false;
        for (const NavHeightGrid& g : input_.terrains) {
            GatherGrid(g, bmin, bmax, walkableCos_, scratch_);
            if (scratch_.tris.empty()) continue;
            anyWalkable = true;
            if (!rcRasterizeTriangles(&ctx_, scratch_.verts.data(), static_cast<int>(scratch_.verts.size() / 3),
                                      scratch_.tris.data(), scratch_.areas.data(),
                                      static_cast<int>(scratch_.areas.size()), *hf, cfg_.walkableClimb))
                return Fail(out, "could not rasterise terrain");
        }
        if (!walkable_.trisPerTile.empty() && !walkable_.trisPerTile[tile].empty()) {
            anyWalkable = true;
            GatherSoup(walkable_, walkable_.trisPerTile[tile], scratch_, true);
            if (!rcRasterizeTriangles(&ctx_, walkable_.verts.data(), static_cast<int>(walkable_.verts.size() / 3),
                                      scratch_.tris.data(), scratch_.areas.data(),
                                      static_cast<int>(scratch_.areas.size()), *hf, cfg_.walkableClimb))
                return Fail(out, "could not rasterise walkable triangles");
        }
        // Obstacles alone offer nothing to stand on, so a tile without ground stops here and skips
        // the costly stages.
        if (!anyWalkable) return out;  // empty tile

        if (!obstacles_.trisPerTile.empty() && !obstacles_.trisPerTile[tile].empty() &&
            !AddSolidObstacles(*hf, obstacles_.trisPerTile[tile], bmin, bmax))
            return Fail(out, "could not rasterise obstacle triangles");
        for (const NavBox& box : input_.obstacleBoxes)
            if (!AddSolidBox(ctx_, *hf, box, cfg_.walkableClimb)) return Fail(out, "could not add an obstacle box");

        // The order matters. The first filter makes low obstacles walkable when they can be
        // stepped onto from a walkable span, and the next two take the area away again at ledges
        // and where the headroom is too small. That is also why the obstacles have to be in the
        // field by now.
        rcFilterLowHangingWalkableObstacles(&ctx_, cfg_.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx_, cfg_.walkableHeight, cfg_.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx_, cfg_.walkableHeight, *hf);

        std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx_, cfg_.walkableHeight, cfg_.walkableClimb, *hf, *chf))
            return Fail(out, "could not build the compact heightfield");
        // The compact field holds what later stages need, so the voxels are released before more
        // memory is taken.
        hf.reset();
        // Shrinks the floor by the agent's radius from walls, drops and obstacles, so that paths
        // can treat the agent as a point.
        if (cfg_.walkableRadius > 0 && !rcErodeWalkableArea(&ctx_, cfg_.walkableRadius, *chf))
            return Fail(out, "could not erode the walkable area");

        bool regions = false;
        // Watershed partitioning grows regions from a distance field, so that has to be built
        // first; the other two sweep the cells without one. `regions` stays false for a value
        // outside the enum, which ends as a failure.
        switch (s_.partition) {
            case NavPartition::Watershed:
                regions = rcBuildDistanceField(&ctx_, *chf) &&
                          rcBuildRegions(&ctx_, *chf, cfg_.borderSize, cfg_.minRegionArea, cfg_.mergeRegionArea);
                break;
            case NavPartition::Monotone:
                regions =
                    rcBuildRegionsMonotone(&ctx_, *chf, cfg_.borderSize, cfg_.minRegionArea, cfg_.mergeRegionArea);
                break;
            case NavPartition::Layers:
                regions = rcBuildLayerRegions(&ctx_, *chf, cfg_.borderSize, cfg_.minRegionArea);
                break;
        }
        if (!regions) return Fail(out, "could not build regions");

        std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx_, *chf, cfg_.maxSimplificationError, cfg_.maxEdgeLen, *cset))
            return Fail(out, "could not build contours");
        // There was ground, but filtering and erosion left none of it. The tile is empty, not
        // broken.
        if (cset->nconts == 0) return out;

        std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx_, *cset, cfg_.maxVertsPerPoly, *pmesh))
            return Fail(out, "could not build polygons");
        std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
        if (!dmesh ||
            !rcBuildPolyMeshDetail(&ctx_, *pmesh, *chf, cfg_.detailSampleDist, cfg_.detailSampleMaxError, *dmesh))
            return Fail(out, "could not build the detail mesh");
        if (pmesh->npolys == 0) return out;
        // Detour indexes a tile's vertices with 16 bits and refuses this many. Checking here gives
        // a message that says what to change.
        if (pmesh->nverts >= 0xffff) return Fail(out, "tile has too many vertices; use smaller tiles");
        // The polygon number must fit the bits that BuildTiledNavMesh left for it in a reference.
        if (pmesh->npolys > maxPolys_) return Fail(out, "tile has too many polygons; use smaller tiles");

        // Recast leaves the polygon flags at 0, and a Detour query filter skips a polygon that
        // shares no flag with it. Without this step no path could be found.
        std::vector<unsigned short> flags(static_cast<size_t>(pmesh->npolys));
        for (int i = 0; i < pmesh->npolys; ++i)
            flags[static_cast<size_t>(i)] = pmesh->areas[i] == RC_WALKABLE_AREA ? nav_detail::kWalkFlag : 0;

        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = flags.data();
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        // Voxel tops round the ground up by 0 to 1 cellHeight; lowering the tile
        // by half a cell centres that error, so the surface is within ch / 2.
        const float halfCell = cfg_.ch * 0.5f;
        // Detail vertices are world positions and are moved one by one. Polygon vertices are whole
        // cells counted from the tile's minimum, so lowering params.bmin further down moves them
        // by the same amount. With a cellHeight of 0.2 both drop by 0.1.
        for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= halfCell;
        // Given in world units from the settings, not in the rounded cells used for voxelising.
        params.walkableHeight = s_.agentHeight;
        params.walkableRadius = s_.agentRadius;
        params.walkableClimb = s_.agentMaxClimb;
        params.tileX = tx;
        // Detour calls the second tile axis y; here it runs along world Z.
        params.tileY = tz;
        params.tileLayer = 0;
        rcVcopy(params.bmin, pmesh->bmin);
        rcVcopy(params.bmax, pmesh->bmax);
        params.bmin[1] -= halfCell;
        params.bmax[1] -= halfCell;
        params.cs = cfg_.cs;
        params.ch = cfg_.ch;
        params.buildBvTree = true;
        // Detour copies the arrays into one block of its own, so the flags and the Recast meshes
        // may be destroyed on return.
        if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return Fail(out, "could not create tile data");
        out.polys = pmesh->npolys;
        return out;
    }

private:
    // Used as the return expression of a failing stage. No tile data exists at any of those
    // points, so only the message goes back.
    static TileBuild& Fail(TileBuild& out, const char* what) {
        out.error = what;
        return out;
    }

    // Voxelises the tile's obstacle triangles into a field of their own with the same size and
    // bounds, so that its columns line up with those of `hf`, then copies each column over as a
    // single span.
    bool AddSolidObstacles(rcHeightfield& hf, const std::vector<int>& list, const float* bmin, const float* bmax) {
        std::unique_ptr<rcHeightfield, HeightfieldDeleter> tmp(rcAllocHeightfield());
        if (!tmp || !rcCreateHeightfield(&ctx_, *tmp, hf.width, hf.height, bmin, bmax, hf.cs, hf.ch)) return false;
        // Overwrites the scratch lists, which is fine because the walkable triangles are already
        // in the heightfield.
        GatherSoup(obstacles_, list, scratch_, false);
        if (!rcRasterizeTriangles(&ctx_, obstacles_.verts.data(), static_cast<int>(obstacles_.verts.size() / 3),
                                  scratch_.tris.data(), scratch_.areas.data(), static_cast<int>(scratch_.areas.size()),
                                  *tmp, 0))
            return false;
        for (int z = 0; z < tmp->height; ++z) {
            for (int x = 0; x < tmp->width; ++x) {
                const rcSpan* span = tmp->spans[x + z * tmp->width];
                if (!span) continue;
                // A closed rock may leave a shell of spans 4 to 5 and 12 to 13 in a column, which
                // becomes one span from 4 to 13. Filling starts at the lowest obstacle voxel and
                // not at the ground, so the space under an overhang stays open.
                unsigned int lo = span->smin, hi = span->smax;
                for (; span; span = span->next) {
                    lo = std::min<unsigned int>(lo, span->smin);
                    hi = std::max<unsigned int>(hi, span->smax);
                }
                if (!rcAddSpan(&ctx_, hf, x, z, static_cast<unsigned short>(lo), static_cast<unsigned short>(hi),
                               RC_NULL_AREA, cfg_.walkableClimb))
                    return false;
            }
        }
        return true;
    }

    const NavBuildInput& input_;
    const NavBuildSettings& s_;
    const TileGrid& grid_;
    const Soup& walkable_;
    const Soup& obstacles_;
    int maxPolys_;
    rcConfig cfg_{};
    float walkableCos_ = 0;
    rcContext ctx_{false};  // no logging or timers: they cost time and nobody reads them
    TileScratch scratch_;
};

// The number of bits needed to number v things: 1 needs 0, 5 needs 3 because 4 is too few, and 8
// needs 3 as well.
int CeilLog2(unsigned int v) {
    int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

}  // namespace

// Checks the input, measures the level, splits it into tiles and adds each built tile to a fresh
// Detour mesh in `impl`. When a tile fails, those added before it stay in the mesh, so the status
// must be checked before `impl` is used.
NavBuildStatus BuildTiledNavMesh(const NavBuildInput& input, const NavBuildSettings& settings, NavMesh::Impl& impl,
                                 std::string& error) {
    error = CheckSettings(settings);
    if (!error.empty()) return NavBuildStatus::InvalidSettings;

    const float walkableCos = std::cos(settings.agentMaxSlopeDegrees * kDeg2Rad);
    Soup walkable, obstacles;
    AppendSoup(walkable, input.walkable, true, walkableCos, error);
    if (error.empty()) AppendSoup(obstacles, input.obstacles, false, walkableCos, error);
    if (!error.empty()) return NavBuildStatus::InvalidSettings;

    TileGrid grid;
    // Started inside out so the first point sets both ends. The check for walkable geometry below
    // returns before these values could be used as real bounds.
    std::fill(std::begin(grid.bmin), std::end(grid.bmin), 1e30f);
    std::fill(std::begin(grid.bmax), std::end(grid.bmax), -1e30f);
    bool anyWalkable = !walkable.tris.empty();
    for (const NavHeightGrid& g : input.terrains) {
        // This guards the steps that follow: minmax_element is dereferenced, so there must be a
        // height, and GatherGrid divides by the spacing and reads heights by row. !(spacing > 0)
        // also refuses NaN.
        if (g.countX < 2 || g.countZ < 2 || !(g.spacing > 0) ||
            g.heights.size() != static_cast<size_t>(g.countX) * static_cast<size_t>(g.countZ)) {
            error = "height grid needs at least 2 x 2 samples, spacing > 0 and countX * countZ heights";
            return NavBuildStatus::InvalidSettings;
        }
        auto [lo, hi] = std::minmax_element(g.heights.begin(), g.heights.end());
        Grow(grid.bmin, grid.bmax, g.origin.x, g.origin.y + *lo, g.origin.z);
        Grow(grid.bmin, grid.bmax, g.origin.x + static_cast<float>(g.countX - 1) * g.spacing, g.origin.y + *hi,
             g.origin.z + static_cast<float>(g.countZ - 1) * g.spacing);
        anyWalkable = true;
    }
    if (!anyWalkable) {
        error = "no walkable geometry";
        return NavBuildStatus::EmptyInput;
    }
    for (size_t i = 0; i < walkable.verts.size(); i += 3)
        Grow(grid.bmin, grid.bmax, walkable.verts[i], walkable.verts[i + 1], walkable.verts[i + 2]);
    // Obstacles only need to reach above the ground; they do not widen the level.
    for (size_t i = 1; i < obstacles.verts.size(); i += 3) grid.bmax[1] = std::max(grid.bmax[1], obstacles.verts[i]);
    for (const NavBox& b : input.obstacleBoxes) grid.bmax[1] = std::max(grid.bmax[1], b.center.y + b.halfExtents.y);
    grid.bmax[1] += settings.agentHeight;  // room above the highest ground for the clearance test

    const float cs = settings.cellSize;
    int cellsX = 0, cellsZ = 0;
    rcCalcGridSize(grid.bmin, grid.bmax, cs, &cellsX, &cellsZ);
    const int ts = settings.tileSizeCells;
    // Rounds up so the last, partly filled tile is kept: 130 cells in tiles of 64 give 193 / 64 =
    // 3. A level less than a cell wide still gets one tile.
    grid.tilesX = std::max(1, (cellsX + ts - 1) / ts);
    grid.tilesZ = std::max(1, (cellsZ + ts - 1) / ts);
    grid.tileWidth = static_cast<float>(ts) * cs;
    grid.border = static_cast<float>(static_cast<int>(std::ceil(settings.agentRadius / cs)) + 3) * cs;

    // A 32-bit polygon reference holds salt, tile and polygon bits; Detour wants
    // at least 10 salt bits, which leaves 22 for tiles and polygons.
    const int tileBits = CeilLog2(static_cast<unsigned int>(grid.tilesX * grid.tilesZ));
    // With 14 bits for tiles, 8 are left for polygons, which allows 256 in each tile.
    if (tileBits > 14) {
        error = "too many tiles; use a larger tileSizeCells or cellSize";
        return NavBuildStatus::InvalidSettings;
    }
    // Fewer tiles leave more room in each: 300 tiles take 9 bits, so 13 remain and a tile may hold
    // 8192 polygons.
    const int polyBits = 22 - tileBits;

    BucketByTile(grid, walkable);
    BucketByTile(grid, obstacles);

    impl.mesh.reset(dtAllocNavMesh());
    dtNavMeshParams params{};
    // The same corner from which Build measures its tiles. Otherwise Detour would look for a
    // position in the wrong tile.
    rcVcopy(params.orig, grid.bmin);
    params.tileWidth = grid.tileWidth;
    params.tileHeight = grid.tileWidth;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    if (!impl.mesh || dtStatusFailed(impl.mesh->init(&params))) {
        error = "could not initialise the Detour mesh";
        return NavBuildStatus::Failed;
    }

    TileBuilder builder(input, settings, grid, walkable, obstacles, params.maxPolys);
    for (int tz = 0; tz < grid.tilesZ; ++tz) {
        for (int tx = 0; tx < grid.tilesX; ++tx) {
            TileBuild tile = builder.Build(tx, tz);
            if (!tile.error.empty()) {
                char where[64];
                std::snprintf(where, sizeof where, " (tile %d, %d)", tx, tz);
                error = tile.error + where;
                return NavBuildStatus::Failed;
            }
            // An empty tile is left out of the mesh and of both counts.
            if (!tile.data) continue;
            // With DT_TILE_FREE_DATA the mesh owns the block and frees it later, but only once the
            // tile is accepted. After a refusal it still belongs to this function, hence the
            // dtFree.
            if (dtStatusFailed(impl.mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(tile.data);
                error = "Detour refused a tile";
                return NavBuildStatus::Failed;
            }
            ++impl.tileCount;
            impl.polygonCount += tile.polys;
        }
    }
    // Geometry was given, but it was too steep, too low or too narrow to leave a polygon in any
    // tile.
    if (impl.polygonCount == 0) {
        error = "the geometry has no walkable area for this agent";
        return NavBuildStatus::EmptyInput;
    }
    return NavBuildStatus::Ok;
}

}  // namespace eng
