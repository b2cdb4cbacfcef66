#include "platform/services/nav/nav_corridor.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cstring>

namespace eng {

namespace {

// Polygons a surface move may cross in one call.
constexpr int kMaxVisited = 16;
// Corners this close to the position are already reached.
constexpr float kMinCornerDistance = 0.01f;

}  // namespace

void NavCorridor::Init(int maxPath, const NavGroundTable& ground) {
    ground_ = &ground;
    maxPath_ = std::max(maxPath, 1);
    path_ = std::make_unique<dtPolyRef[]>(static_cast<size_t>(maxPath_));
    count_ = 0;
    first_ = 0;
    cachedRef_ = 0;
    firstUniqueKnown_ = false;
}

void NavCorridor::Reset(dtPolyRef ref, const float* pos) {
    path_[0] = ref;
    first_ = ref;
    count_ = 1;
    dtVcopy(pos_, pos);
    dtVcopy(target_, pos);
    firstUniqueKnown_ = false;
}

void NavCorridor::SetCorridor(const float* target, const dtPolyRef* path, int count) {
    dtVcopy(target_, target);
    count = std::min(count, maxPath_);
    std::memmove(path_.get(), path, sizeof(dtPolyRef) * static_cast<size_t>(count));
    count_ = count;
    first_ = count_ > 0 ? path_[0] : 0;
    firstUniqueKnown_ = false;
}

bool NavCorridor::CacheFirstPoly() {
    cached_ = ground_->Find(first_);
    cachedRef_ = cached_ ? first_ : 0;
    return cached_ != nullptr;
}

bool NavCorridor::MovePosition(const float* next, const dtNavMeshQuery& query, const dtQueryFilter& filter) {
    if (count_ == 0) return false;
    if (!firstUniqueKnown_) {
        firstUnique_ = std::find(path_.get() + 1, path_.get() + count_, path_[0]) == path_.get() + count_;
        firstUniqueKnown_ = true;
    }
    if (firstUnique_ && first_ != 0 && (cachedRef_ == first_ || CacheFirstPoly()) &&
        NavGroundTable::Contains(*cached_, next)) {
        // Detour's surface move ends at `next` at once when it lies in the
        // start polygon, and the path stays as it is. Its height comes from
        // the polygon's detail triangles; a point on none of them (outside
        // the detail mesh by a rounding error) is left to Detour.
        float h = pos_[1];
        if (!ground_->Height(*cached_, next, h)) query.getPolyHeight(first_, next, &h);
        pos_[0] = next[0];
        pos_[1] = h;
        pos_[2] = next[2];
        return true;
    }

    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const dtStatus status =
        query.moveAlongSurface(path_[0], pos_, next, &filter, result, visited, &visitedCount, kMaxVisited);
    if (!dtStatusSucceed(status)) return false;
    count_ = dtMergeCorridorStartMoved(path_.get(), count_, maxPath_, visited, visitedCount);
    first_ = count_ > 0 ? path_[0] : 0;
    firstUniqueKnown_ = false;
    float h = pos_[1];
    query.getPolyHeight(path_[0], result, &h);
    result[1] = h;
    dtVcopy(pos_, result);
    return true;
}

bool NavCorridor::MoveTargetPosition(const float* next, const dtNavMeshQuery& query, const dtQueryFilter& filter) {
    if (count_ == 0) return false;
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const dtStatus status = query.moveAlongSurface(path_[count_ - 1], target_, next, &filter, result, visited,
                                                   &visitedCount, kMaxVisited);
    if (!dtStatusSucceed(status)) return false;
    count_ = dtMergeCorridorEndMoved(path_.get(), count_, maxPath_, visited, visitedCount);
    first_ = count_ > 0 ? path_[0] : 0;
    firstUniqueKnown_ = false;
    // The target keeps the height the move gives it.
    dtVcopy(target_, result);
    return true;
}

int NavCorridor::FindCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int maxCorners,
                             const dtNavMeshQuery& query) const {
    if (count_ == 0) return 0;
    int n = 0;
    query.findStraightPath(pos_, target_, path_.get(), count_, cornerVerts, cornerFlags, cornerPolys, &n, maxCorners);
    // Drop corners the agent stands on.
    int skip = 0;
    while (skip < n && !(cornerFlags[skip] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&cornerVerts[skip * 3], pos_) <= dtSqr(kMinCornerDistance))
        ++skip;
    if (skip > 0) {
        n -= skip;
        std::memmove(cornerFlags, cornerFlags + skip, sizeof(unsigned char) * static_cast<size_t>(n));
        std::memmove(cornerPolys, cornerPolys + skip, sizeof(dtPolyRef) * static_cast<size_t>(n));
        std::memmove(cornerVerts, cornerVerts + skip * 3, sizeof(float) * 3 * static_cast<size_t>(n));
    }
    // Nothing past an off-mesh link: the agent has to cross it first.
    for (int i = 0; i < n; ++i)
        if (cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) return i + 1;
    return n;
}

}  // namespace eng
