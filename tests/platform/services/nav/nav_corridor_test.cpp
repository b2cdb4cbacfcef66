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
        ours.Init(kMaxPath);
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
