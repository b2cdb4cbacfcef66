// Queries on a built navigation mesh. The build itself is in nav_build.cpp.
#include "platform/services/nav/nav_mesh_internal.h"

#include <DetourCommon.h>

#include <chrono>
#include <vector>

namespace eng {

namespace nav_detail {

// Builds a NavMesh and answers path, nearest-point and ray queries on it. Each query first snaps
// its start to a polygon through FindNearest, and goes on only if one lies within the search box.
// Paths then run over polygons before they become corner points, while rays walk from the snapped
// start. All of them share the one Detour query made here, and findPath writes to its node pool,
// so FindPath calls on the same mesh must not overlap.
NavQueryPtr MakeQuery(const dtNavMesh& mesh, int maxNodes) {
    NavQueryPtr query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(&mesh, maxNodes))) return nullptr;
    return query;
}

}  // namespace nav_detail

using nav_detail::Float3;
using nav_detail::ToVec3;

namespace {

// Enough for a search across a 400 x 400 level without running out of nodes.
constexpr int kMeshQueryNodes = 8192;
// A longer route is cut at this many polygons; its last one is then not the end polygon, so
// FindPath reports Partial.
constexpr int kMaxPathPolys = 1024;

}  // namespace

dtPolyRef NavMesh::Impl::FindNearest(Vec3 point, Vec3 extents, float* nearest) const {
    dtPolyRef ref = 0;
    // Finding nothing in the box is a success with ref 0 in Detour, so callers see 0 either way
    // and must not read `nearest` then.
    if (dtStatusFailed(query->findNearestPoly(Float3(point), Float3(extents), &filter, &ref, nearest))) return 0;
    return ref;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because deleting Impl needs its full type, which the public header only declares.
NavMesh::~NavMesh() = default;

NavBuildResult NavMesh::Build(const NavBuildInput& input, const NavBuildSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    NavBuildResult result;
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->filter.setIncludeFlags(nav_detail::kWalkFlag);
    impl->filter.setExcludeFlags(0);
    result.status = BuildTiledNavMesh(input, settings, *impl, result.error);
    if (result.status == NavBuildStatus::Ok) {
        impl->query = nav_detail::MakeQuery(*impl->mesh, kMeshQueryNodes);
        // The table points at the Detour mesh, which stays at its heap address when `impl` moves
        // into the NavMesh below.
        impl->ground.Build(*impl->mesh);
        if (!impl->query) {
            result.status = NavBuildStatus::Failed;
            result.error = "could not allocate the mesh query";
        }
    }
    // Tested again because a missing query turns Ok into Failed above; the result's mesh then
    // stays null.
    if (result.status == NavBuildStatus::Ok) {
        result.tileCount = impl->tileCount;
        result.polygonCount = impl->polygonCount;
        // The constructor is private, so std::make_unique could not call it.
        result.mesh.reset(new NavMesh(std::move(impl)));
    }
    result.buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

NavPath NavMesh::FindPath(Vec3 start, Vec3 end, Vec3 searchExtents, int maxCorners) const {
    NavPath out;
    float startPos[3], endPos[3];
    const dtPolyRef startRef = impl_->FindNearest(start, searchExtents, startPos);
    // A fresh NavPath already has the status StartOffMesh and no corners.
    if (!startRef) return out;
    const dtPolyRef endRef = impl_->FindNearest(end, searchExtents, endPos);
    if (!endRef) {
        out.status = NavPathStatus::EndOffMesh;
        return out;
    }
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int polyCount = 0;
    const dtStatus status = impl_->query->findPath(startRef, endRef, startPos, endPos, &impl_->filter, polys.data(),
                                                   &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) {
        out.status = NavPathStatus::StartOffMesh;
        return out;
    }
    // When the end cannot be reached, findPath still succeeds with a route to the polygon it found
    // nearest to it, so only the last polygon tells the two cases apart.
    const bool partial = polys[static_cast<size_t>(polyCount - 1)] != endRef;
    if (partial) {
        // Head for the reachable point nearest the requested end.
        impl_->query->closestPointOnPoly(polys[static_cast<size_t>(polyCount - 1)], endPos, endPos, nullptr);
    }
    // Leaves room for the start and the end: a request for 0 or 1 still gets two corners, six
    // floats.
    maxCorners = std::max(maxCorners, 2);
    std::vector<float> corners(static_cast<size_t>(maxCorners) * 3);
    int cornerCount = 0;
    impl_->query->findStraightPath(startPos, endPos, polys.data(), polyCount, corners.data(), nullptr, nullptr,
                                   &cornerCount, maxCorners);
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    out.corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) out.corners.push_back(ToVec3(&corners[static_cast<size_t>(i) * 3]));
    return out;
}

std::optional<Vec3> NavMesh::FindClosestPoint(Vec3 point, Vec3 searchExtents) const {
    float nearest[3];
    if (!impl_->FindNearest(point, searchExtents, nearest)) return std::nullopt;
    return ToVec3(nearest);
}

bool NavMesh::IsOnMesh(Vec3 point, float tolerance) const {
    const std::optional<Vec3> nearest = FindClosestPoint(point, {tolerance, tolerance, tolerance});
    // The search box reaches further at its corners than `tolerance`: with 0.5, a mesh point 0.4
    // away on each axis is in the box but about 0.69 off, so it is refused.
    return nearest && Distance(*nearest, point) <= tolerance;
}

std::optional<NavRaycastHit> NavMesh::Raycast(Vec3 start, Vec3 end, Vec3 searchExtents) const {
    float startPos[3];
    const dtPolyRef startRef = impl_->FindNearest(start, searchExtents, startPos);
    if (!startRef) return std::nullopt;
    dtRaycastHit hit{};
    dtPolyRef visited[256];
    hit.path = visited;
    hit.maxPath = 256;
    if (dtStatusFailed(impl_->query->raycast(startRef, startPos, Float3(end), &impl_->filter, 0, &hit)))
        return std::nullopt;
    NavRaycastHit out;
    const Vec3 from = ToVec3(startPos);
    // Detour leaves t at FLT_MAX when the ray reaches its end, so that case becomes fraction 1.
    // With t = 0.25, a ray of 10 units from the snapped start stops after 2.5.
    out.hit = hit.t <= 1.0f;
    out.fraction = out.hit ? hit.t : 1.0f;
    out.point = from + (end - from) * out.fraction;
    // The ray is 2D; put the point back on the ground of the last polygon.
    if (hit.pathCount > 0) {
        float pos[3] = {out.point.x, out.point.y, out.point.z};
        float h = 0;
        float onPoly[3];
        const dtPolyRef last = visited[hit.pathCount - 1];
        impl_->query->closestPointOnPoly(last, pos, onPoly, nullptr);
        // If no height is found, the one from closestPointOnPoly stands.
        if (dtStatusSucceed(impl_->query->getPolyHeight(last, onPoly, &h))) onPoly[1] = h;
        out.point = ToVec3(onPoly);
    }
    if (out.hit) out.normal = ToVec3(hit.hitNormal);
    return out;
}

int NavMesh::TileCount() const { return impl_->tileCount; }
int NavMesh::PolygonCount() const { return impl_->polygonCount; }
// The reference points into Impl, so it must not be kept longer than this NavMesh.
const NavBuildSettings& NavMesh::Settings() const { return impl_->settings; }

}  // namespace eng
