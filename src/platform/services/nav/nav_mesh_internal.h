// What the nav service's own files share about a built mesh. Includes Detour:
// only src/platform/services/nav may include this header.
#pragma once

#include "platform/services/nav/nav_ground_table.h"
#include "platform/services/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>

namespace eng {

namespace nav_detail {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct NavQueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;
using NavQueryPtr = std::unique_ptr<dtNavMeshQuery, NavQueryDeleter>;

// Every walkable polygon carries this flag; the default filter includes it.
inline constexpr unsigned short kWalkFlag = 1;

// Detour takes float[3]; Vec3 is three floats but indexing past .x is not
// allowed, so values are copied at the boundary.
struct Float3 {
    float v[3];
    explicit Float3(Vec3 p) : v{p.x, p.y, p.z} {}
    operator const float*() const { return v; }
};
inline Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }

NavQueryPtr MakeQuery(const dtNavMesh& mesh, int maxNodes);

}  // namespace nav_detail

struct NavMesh::Impl {
    NavBuildSettings settings;
    nav_detail::NavMeshPtr mesh;
    // For the mesh's own queries; agents use their own query objects.
    nav_detail::NavQueryPtr query;
    dtQueryFilter filter;
    // The ground polygons laid out for agents' moves (filled after the build).
    NavGroundTable ground;
    int tileCount = 0;
    int polygonCount = 0;

    // Nearest polygon within the box, or 0; `nearest` receives the point.
    dtPolyRef FindNearest(Vec3 point, Vec3 extents, float* nearest) const;
};

// Builds the tiled Detour mesh into `impl` (nav_build.cpp).
NavBuildStatus BuildTiledNavMesh(const NavBuildInput& input, const NavBuildSettings& settings, NavMesh::Impl& impl,
                                 std::string& error);

}  // namespace eng
