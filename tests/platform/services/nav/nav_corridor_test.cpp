// NavCorridor against Detour's own dtPathCorridor: the same positions, paths,
// targets and corners to the last bit, on hills with walls, for walks along
// the path, steps into walls, jumps across several polygons and slides of the
// target. Crowd runs are seeded and compared across builds, so "close" is not
// enough here.
#include "nav_scenes.h"

#include "platform/services/nav/nav_corridor.h"
#include "platform/services/nav/nav_mesh_internal.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace eng;
using namespace nav_test;

namespace {

constexpr int kMaxPath = 64;

bool SameBits(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * size_t(n)) == 0; }

void ExpectSame(const dtPathCorridor& theirs, const NavCorridor& ours, const char* after) {
    ASSERT_TRUE(SameBits(theirs.getPos(), ours.Pos(), 3))
        << after << ": position " << theirs.getPos()[0] << ", " << theirs.getPos()[2] << " against "
        << ours.Pos()[0] << ", " << ours.Pos()[2];
    ASSERT_TRUE(SameBits(theirs.getTarget(), ours.Target(), 3)) << after << ": target";
    ASSERT_EQ(theirs.getPathCount(), ours.PathCount()) << after;
    ASSERT_TRUE(std::equal(theirs.getPath(), theirs.getPath() + theirs.getPathCount(), ours.Path())) << after;
}

}  // namespace

TEST(NavCorridor, MovesLikeDetoursCorridorToTheBit) {
    NavBuildSettings settings;
    settings.detailSampleDistance = 3;  // several detail triangles per polygon on the slopes
    NavBuildResult built = NavMesh::Build(Hills120(), settings);
    ASSERT_EQ(built.status, NavBuildStatus::Ok) << built.error;
    const NavMesh::Impl& mesh = built.mesh->GetImpl();
    nav_detail::NavQueryPtr query = nav_detail::MakeQuery(*mesh.mesh, 4096);
    const dtQueryFilter& filter = mesh.filter;

    Lcg rng{2024};
    int walks = 0, moves = 0, crossings = 0;
    for (int trial = 0; trial < 60; ++trial) {
        float start[3], end[3];
        const dtPolyRef startRef =
            mesh.FindNearest({rng.Range(2, 118), 0, rng.Range(2, 118)}, {2, 20, 2}, start);
        const dtPolyRef endRef = mesh.FindNearest({rng.Range(2, 118), 0, rng.Range(2, 118)}, {2, 20, 2}, end);
        if (!startRef || !endRef) continue;
        std::vector<dtPolyRef> path(kMaxPath);
        int count = 0;
        query->findPath(startRef, endRef, start, end, &filter, path.data(), &count, kMaxPath - 1);
        if (count == 0) continue;
        ++walks;

        dtPathCorridor theirs;
        ASSERT_TRUE(theirs.init(kMaxPath));
        NavCorridor ours;
        ours.Init(kMaxPath, mesh.ground);
        theirs.reset(startRef, start);
        ours.Reset(startRef, start);
        theirs.setCorridor(end, path.data(), count);
        ours.SetCorridor(end, path.data(), count);
        ExpectSame(theirs, ours, "setCorridor");

        for (int step = 0; step < 300; ++step) {
            float theirCorners[3 * 3], ourCorners[3 * 3];
            unsigned char theirFlags[3], ourFlags[3];
            dtPolyRef theirPolys[3], ourPolys[3];
            const int n = theirs.findCorners(theirCorners, theirFlags, theirPolys, 3, query.get(), &filter);
            ASSERT_EQ(n, ours.FindCorners(ourCorners, ourFlags, ourPolys, 3, *query)) << "step " << step;
            ASSERT_TRUE(SameBits(theirCorners, ourCorners, 3 * n));
            ASSERT_TRUE(std::equal(theirFlags, theirFlags + n, ourFlags));
            ASSERT_TRUE(std::equal(theirPolys, theirPolys + n, ourPolys));
            if (n == 0) break;

            // Mostly a walking step towards the corner; now and then a long
            // jump past it, or a step off to the side (into walls, over edges).
            const float* pos = theirs.getPos();
            float dir[3] = {theirCorners[0] - pos[0], 0, theirCorners[2] - pos[2]};
            const float len = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
            if (len < 1e-4f) break;
            const float roll = rng.Next();
            float stepLen = roll < 0.8f ? 0.05f : (roll < 0.9f ? 4.0f : 0.6f);
            float next[3] = {pos[0] + dir[0] / len * stepLen, pos[1], pos[2] + dir[2] / len * stepLen};
            if (roll >= 0.9f) {
                next[0] += rng.Range(-1.5f, 1.5f);
                next[2] += rng.Range(-1.5f, 1.5f);
            }
            const dtPolyRef firstBefore = theirs.getFirstPoly();
            ASSERT_EQ(theirs.movePosition(next, query.get(), &filter), ours.MovePosition(next, *query, filter));
            ExpectSame(theirs, ours, "movePosition");
            ++moves;
            if (theirs.getFirstPoly() != firstBefore) ++crossings;

            if (step % 20 == 19) {
                const float* target = theirs.getTarget();
                const float moved[3] = {target[0] + rng.Range(-3, 3), target[1], target[2] + rng.Range(-3, 3)};
                ASSERT_EQ(theirs.moveTargetPosition(moved, query.get(), &filter),
                          ours.MoveTargetPosition(moved, *query, filter));
                ExpectSame(theirs, ours, "moveTargetPosition");
            }
        }
    }
    // The runs did what they are for: many walks, and moves within a polygon
    // as well as across polygon borders.
    EXPECT_GT(walks, 30);
    EXPECT_GT(moves, 3000);
    EXPECT_GT(crossings, 200);
}

// The ground table's inside test and height lookup against Detour's
// dtPointInPolygon and its triangle test, the way a move inside a polygon used
// them: the polygon's detail triangles in order, the first that holds the
// point. On every polygon of a hilly mesh, at random points inside, on the
// polygon's corners and edges and just past them, at the detail triangles'
// corners and along their edges (where two triangles may both claim the point
// and the order decides): the same answer, the same height to the bit, or both
// none.
TEST(NavGroundTable, InsideTestAndHeightAreDetoursToTheBit) {
    NavBuildSettings settings;
    settings.detailSampleDistance = 3;
    NavBuildResult built = NavMesh::Build(Hills120(), settings);
    ASSERT_EQ(built.status, NavBuildStatus::Ok) << built.error;
    const dtNavMesh& mesh = *built.mesh->GetImpl().mesh;
    const NavGroundTable& table = built.mesh->GetImpl().ground;

    Lcg rng{99};
    int points = 0, held = 0, shared = 0;
    for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
        const dtMeshTile* tile = mesh.getTile(ti);
        if (!tile || !tile->header) continue;
        for (int ip = 0; ip < tile->header->polyCount; ++ip) {
            const dtPoly& poly = tile->polys[ip];
            const dtPolyRef ref = mesh.getPolyRefBase(tile) | static_cast<dtPolyRef>(ip);
            const NavGroundTable::Poly* entry = table.Find(ref);
            ASSERT_EQ(entry != nullptr, poly.getType() == DT_POLYTYPE_GROUND);
            if (!entry) continue;
            ASSERT_EQ(entry->vertCount, poly.vertCount);
            const dtPolyDetail& detail = tile->detailMeshes[ip];
            std::vector<const float*> corners;  // three per detail triangle
            for (int j = 0; j < detail.triCount; ++j) {
                const unsigned char* t = &tile->detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
                for (int k = 0; k < 3; ++k)
                    corners.push_back(t[k] < poly.vertCount
                                          ? &tile->verts[poly.verts[t[k]] * 3]
                                          : &tile->detailVerts[(detail.vertBase + (t[k] - poly.vertCount)) * 3]);
            }
            auto theirs = [&](const float* p, float& h, int& holders) {
                bool found = false;
                holders = 0;
                for (size_t j = 0; j < corners.size(); j += 3) {
                    float hj;
                    if (dtClosestHeightPointTriangle(p, corners[j], corners[j + 1], corners[j + 2], hj)) {
                        if (!found) h = hj;
                        found = true;
                        ++holders;
                    }
                }
                return found;
            };
            auto check = [&](const float* p) {
                ASSERT_EQ(dtPointInPolygon(p, entry->verts, entry->vertCount), NavGroundTable::Contains(*entry, p))
                    << "polygon " << ip << " of tile " << ti << " at " << p[0] << ", " << p[2];
                float hTheirs = -1, hOurs = -1;
                int holders = 0;
                const bool a = theirs(p, hTheirs, holders), b = table.Height(*entry, p, hOurs);
                ASSERT_EQ(a, b) << "polygon " << ip << " of tile " << ti << " at " << p[0] << ", " << p[2];
                if (a) {
                    ASSERT_TRUE(SameBits(&hTheirs, &hOurs, 1)) << hTheirs << " against " << hOurs;
                }
                ++points;
                held += a;
                shared += holders > 1;
            };
            for (int k = 0; k < poly.vertCount; ++k) {
                const float* a = &entry->verts[k * 3];
                const float* b = &entry->verts[((k + 1) % poly.vertCount) * 3];
                for (float t : {0.0f, 0.5f, rng.Next(), 1.02f, -0.02f}) {
                    const float p[3] = {a[0] + (b[0] - a[0]) * t, 0, a[2] + (b[2] - a[2]) * t};
                    check(p);
                }
            }
            for (size_t j = 0; j < corners.size(); j += 3) {
                for (int k = 0; k < 3; ++k) {
                    const float* a = corners[j + static_cast<size_t>(k)];
                    const float* b = corners[j + static_cast<size_t>((k + 1) % 3)];
                    check(a);
                    for (float t : {0.5f, rng.Next(), rng.Next()}) {
                        const float p[3] = {a[0] + (b[0] - a[0]) * t, 0, a[2] + (b[2] - a[2]) * t};
                        check(p);
                    }
                }
                const float w0 = rng.Next(), w1 = rng.Next() * (1 - w0), w2 = 1 - w0 - w1;
                float p[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    const float w = k == 0 ? w0 : (k == 1 ? w1 : w2);
                    p[0] += corners[j + static_cast<size_t>(k)][0] * w;
                    p[2] += corners[j + static_cast<size_t>(k)][2] * w;
                }
                check(p);
            }
        }
    }
    // Enough of each: points held, and points on edges that two triangles share.
    EXPECT_GT(points, 10000);
    EXPECT_GT(held, points / 2);
    EXPECT_GT(shared, 1000);
}
