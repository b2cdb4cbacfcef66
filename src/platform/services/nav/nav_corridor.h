// One agent's path corridor: where it stands, where it is going, and the
// polygons between. It gives the same answers, bit for bit, as Detour's
// dtPathCorridor for the operations the crowd uses (a test compares the two),
// but a move that stays inside the first polygon — nearly every move of a
// walking agent — is worked out here: one point-in-polygon test and the
// height from the polygon's detail triangles, both read from the mesh's
// NavGroundTable, without Detour's surface search, its corridor merge or its
// polygon lookups.
//
// Includes Detour: only src/platform/services/nav may include this header.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/services/nav/nav_ground_table.h"

#include <memory>

namespace eng {

class NavCorridor {
public:
    // Room for `maxPath` polygons; allocates once. `ground` is the table of
    // the mesh the corridor's queries run on; it must outlive the corridor.
    void Init(int maxPath, const NavGroundTable& ground);
    int MaxPath() const { return maxPath_; }

    // A corridor of the one polygon `ref`, position and target at `pos`.
    void Reset(dtPolyRef ref, const float* pos);
    // Keeps the position; `path` starts at the polygon the agent stands on.
    void SetCorridor(const float* target, const dtPolyRef* path, int count);

    // Moves the position towards `next` along the surface (sliding along
    // borders), trims the polygons left behind and sets the height from the
    // mesh. False (nothing changes) when Detour's move fails.
    bool MovePosition(const float* next, const dtNavMeshQuery& query, const dtQueryFilter& filter);
    // Moves the target along the surface towards `next`, extending or
    // trimming the end of the corridor.
    bool MoveTargetPosition(const float* next, const dtNavMeshQuery& query, const dtQueryFilter& filter);
    // The straightened path from the position: up to `maxCorners` corners,
    // those within 1 cm of the position left out.
    int FindCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int maxCorners,
                    const dtNavMeshQuery& query) const;

    dtPolyRef FirstPoly() const { return first_; }
    const float* Pos() const { return pos_; }
    const float* Target() const { return target_; }
    const dtPolyRef* Path() const { return path_.get(); }
    int PathCount() const { return count_; }

private:
    // The first polygon's ground entry, for moves inside it.
    bool CacheFirstPoly();

    // What a move inside the first polygon reads comes first, the first
    // polygon among it: the path itself is a separate block, touched only
    // when the path changes.
    dtPolyRef first_ = 0;  // path_[0], or 0 for an empty path
    int count_ = 0;
    float pos_[3] = {};
    dtPolyRef cachedRef_ = 0;  // the polygon `cached_` describes; 0 when none
    const NavGroundTable::Poly* cached_ = nullptr;
    const NavGroundTable* ground_ = nullptr;
    // The first polygon appears nowhere else in the path, so a move that
    // stays inside it leaves the path as it is. Worked out when needed.
    bool firstUniqueKnown_ = false;
    bool firstUnique_ = false;
    float target_[3] = {};
    std::unique_ptr<dtPolyRef[]> path_;
    int maxPath_ = 0;
};

}  // namespace eng
