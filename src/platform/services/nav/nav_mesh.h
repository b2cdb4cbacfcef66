// Navigation mesh: built once per level from the walkable ground and the
// obstacles standing on it, then queried for paths, nearest points and rays.
//
// Relies on platform/core maths only; Recast and Detour stay behind the pimpl so
// nothing outside src/platform/services/nav includes them. Positions are the engine's
// world coordinates (left-handed, Y up, Z forward); walkable triangles count
// from either side, so the winding of imported ground does not matter.
// Heights on the mesh are within half a cellHeight (plus detailSampleMaxError)
// of the true ground. The mesh is static: there is no runtime tile rebuild, so obstacles that move
// during play must be avoided by other means.
#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// Terrain as a regular grid of height samples. Sample (x, z) sits at
// origin + (x * spacing, heights[z * countX + x], z * spacing); each grid cell
// becomes two triangles.
struct NavHeightGrid {
    Vec3 origin;
    float spacing = 1.0f;
    int countX = 0;              // samples along X (cells + 1)
    int countZ = 0;              // samples along Z
    std::vector<float> heights;  // countX * countZ, row by row along Z
};

// Indexed triangle soup.
struct NavTriangles {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

// An oriented box that blocks walking (a rock, a trunk, a wall). It should
// reach down into the ground so no gap is left under it.
struct NavBox {
    Vec3 center;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    float yawDegrees = 0;  // about Y, positive turns forward to the right
};

struct NavBuildInput {
    std::vector<NavHeightGrid> terrains;  // walkable where the slope allows
    NavTriangles walkable;                // walkable where the slope allows
    NavTriangles obstacles;               // never walkable; blocks what lies under it
    std::vector<NavBox> obstacleBoxes;    // never walkable, including the top
};

enum class NavPartition : uint8_t {
    Watershed,  // best polygons, slowest; the usual choice for terrain
    Monotone,   // fastest, long thin polygons
    Layers,     // between the two; good with many small obstacles
};

// Filled from scene data. Sizes are world units unless the name says cells.
// Finer cells follow obstacles more closely but cost build time roughly with
// the square of 1 / cellSize; a cell of about half the agent radius is typical.
struct NavBuildSettings {
    float cellSize = 0.3f;              // XZ voxel size
    float cellHeight = 0.2f;            // Y voxel size
    float agentHeight = 2.0f;           // clearance needed above the ground
    float agentRadius = 0.5f;           // keeps the mesh this far from walls and obstacles
    float agentMaxClimb = 0.9f;         // highest step walked up or down
    float agentMaxSlopeDegrees = 45;    // steepest walkable ground, below 90
    int regionMinSizeCells = 8;         // islands smaller than this squared are dropped
    int regionMergeSizeCells = 20;      // regions smaller than this squared are merged
    float edgeMaxLength = 12.0f;        // longest polygon border edge; 0 means unlimited
    float edgeMaxError = 1.3f;          // how far a simplified border may stray from the voxels
    float detailSampleDistance = 1.8f;  // height sampling step on polygons; 0 turns it off
    float detailSampleMaxError = 0.2f;  // allowed height error of the detail surface
    int tileSizeCells = 64;             // tile edge; tiles keep each build step small
    NavPartition partition = NavPartition::Watershed;
};

enum class NavBuildStatus : uint8_t {
    Ok,
    InvalidSettings,  // a setting is out of range; see the error text
    EmptyInput,       // no walkable triangles were given
    Failed,           // Recast or Detour refused; see the error text
};

class NavMesh;

struct NavBuildResult {
    NavBuildStatus status = NavBuildStatus::Failed;
    std::string error;              // empty when status is Ok
    std::unique_ptr<NavMesh> mesh;  // null unless status is Ok
    double buildMs = 0;             // wall time of the whole build
    int tileCount = 0;              // tiles that hold polygons
    int polygonCount = 0;
};

enum class NavPathStatus : uint8_t {
    Complete,      // the corners end at the requested end point
    Partial,       // the end cannot be reached; the corners end as close as possible
    StartOffMesh,  // no mesh near the start point
    EndOffMesh,    // no mesh near the end point
};

struct NavPath {
    NavPathStatus status = NavPathStatus::StartOffMesh;
    std::vector<Vec3> corners;  // start point first, end point last; empty when off mesh
    bool Found() const { return status == NavPathStatus::Complete || status == NavPathStatus::Partial; }
};

struct NavRaycastHit {
    bool hit = false;       // false: the ray stayed on the mesh up to its end
    Vec3 point;             // where the ray left the walkable surface, or its end
    Vec3 normal;            // horizontal normal of the crossed border; zero without a hit
    float fraction = 1.0f;  // along start -> end, 0 to 1
};

// How far from a point the nearest mesh is looked for, as half-extents of a box.
inline constexpr Vec3 kNavDefaultSearchExtents{2.0f, 4.0f, 2.0f};

class NavMesh {
public:
    // Builds a tiled mesh. Runs on the calling thread.
    static NavBuildResult Build(const NavBuildInput& input, const NavBuildSettings& settings);

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Shortest path as corner points, from the nearest mesh points to start and
    // end (searched within `searchExtents`). At most `maxCorners` corners.
    NavPath FindPath(Vec3 start, Vec3 end, Vec3 searchExtents = kNavDefaultSearchExtents, int maxCorners = 256) const;

    // Nearest point on the mesh surface within the box around `point`.
    std::optional<Vec3> FindClosestPoint(Vec3 point, Vec3 searchExtents = kNavDefaultSearchExtents) const;

    // True when the mesh surface is within `tolerance` of `point` (straight-line
    // distance), e.g. a character's feet standing on walkable ground.
    bool IsOnMesh(Vec3 point, float tolerance = 0.5f) const;

    // Walks a ray from the mesh point nearest `start` towards `end` over the
    // surface (heights follow the ground; only borders stop it).
    std::optional<NavRaycastHit> Raycast(Vec3 start, Vec3 end, Vec3 searchExtents = kNavDefaultSearchExtents) const;

    int TileCount() const;
    int PolygonCount() const;
    const NavBuildSettings& Settings() const;

    struct Impl;
    Impl& GetImpl() { return *impl_; }  // for the rest of the nav service only
    const Impl& GetImpl() const { return *impl_; }

private:
    explicit NavMesh(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
