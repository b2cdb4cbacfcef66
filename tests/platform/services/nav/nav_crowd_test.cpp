#include "nav_scenes.h"

#include "platform/core/job_pool.h"
#include "platform/services/nav/nav_crowd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace eng;
using namespace nav_test;

namespace {

constexpr float kCrowdDt = 1.0f / 60.0f;

class NavCrowdSmallScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        NavBuildSettings s;
        s.cellSize = 0.2f;
        s.tileSizeCells = 32;
        NavBuildResult r = NavMesh::Build(FlatSquareWithBox(), s);
        ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
        mesh_ = std::move(r.mesh);
    }
    static void TearDownTestSuite() { mesh_.reset(); }

    NavCrowd crowd_{*mesh_};

    NavAgentHandle AddOnMesh(Vec3 at, NavAgentParams params = {}) {
        NavAddAgentResult r = crowd_.AddAgent(at, params);
        EXPECT_EQ(r.placement, NavAgentPlacement::OnMesh);
        return r.handle;
    }
    // Steps until the agent no longer has a path or `seconds` pass; returns
    // the seconds taken and fails when the agent was ever inside the box.
    float RunUntilArrived(NavAgentHandle a, float seconds) {
        float t = 0;
        for (; t < seconds && crowd_.HasPath(a); t += kCrowdDt) {
            crowd_.Update(kCrowdDt);
            EXPECT_FALSE(InsideBoxFootprint(crowd_.Position(a))) << "at t = " << t;
        }
        return t;
    }

    static std::unique_ptr<NavMesh> mesh_;
};
std::unique_ptr<NavMesh> NavCrowdSmallScene::mesh_;

}  // namespace

TEST_F(NavCrowdSmallScene, AgentWalksAroundTheObstacleToTheFarSide) {
    NavAgentParams p;
    p.maxSpeed = 4;
    NavAgentHandle a = AddOnMesh({10, 0, 2}, p);
    ASSERT_TRUE(crowd_.SetDestination(a, {10, 0, 18}));
    const float t = RunUntilArrived(a, 20);
    EXPECT_FALSE(crowd_.HasPath(a));
    ExpectStandingAt(crowd_.Position(a), {10, 0, 18});
    EXPECT_GT(t, 16.0f / 4);  // could not have gone straight through
    EXPECT_LT(t, 10.0f);
    EXPECT_EQ(crowd_.Velocity(a), Vec3::Zero());
}

TEST_F(NavCrowdSmallScene, VelocityFollowsTheMovementAndRespectsTheSpeed) {
    NavAgentParams p;
    p.maxSpeed = 3;
    p.acceleration = 100;
    NavAgentHandle a = AddOnMesh({2, 0, 2}, p);
    crowd_.SetDestination(a, {2, 0, 18});
    for (int i = 0; i < 30; ++i) {
        Vec3 before = crowd_.Position(a);
        crowd_.Update(kCrowdDt);
        Vec3 moved = crowd_.Position(a) - before;
        EXPECT_NEAR(Distance(crowd_.Velocity(a) * kCrowdDt, moved), 0, 1e-4f);
        EXPECT_LE(Length(crowd_.Velocity(a)), 3.0f + 1e-3f);
    }
    EXPECT_GT(crowd_.Velocity(a).z, 2.9f);  // heading +Z at full speed
}

TEST_F(NavCrowdSmallScene, StopHaltsInPlaceAndResumeCarriesOn) {
    NavAgentHandle a = AddOnMesh({2, 0, 2});
    crowd_.SetDestination(a, {18, 0, 2});
    for (int i = 0; i < 30; ++i) crowd_.Update(kCrowdDt);
    crowd_.Stop(a);
    EXPECT_TRUE(crowd_.IsStopped(a));
    const Vec3 held = crowd_.Position(a);
    for (int i = 0; i < 30; ++i) crowd_.Update(kCrowdDt);
    EXPECT_EQ(crowd_.Position(a), held);
    EXPECT_EQ(crowd_.Velocity(a), Vec3::Zero());
    EXPECT_TRUE(crowd_.HasPath(a));  // the order is kept while stopped

    crowd_.Resume(a);
    crowd_.Update(kCrowdDt);
    EXPECT_GT(crowd_.Position(a).x, held.x);
    RunUntilArrived(a, 10);
    ExpectStandingAt(crowd_.Position(a), {18, 0, 2});
}

TEST_F(NavCrowdSmallScene, HasPathTracksTheOrder) {
    NavAgentHandle a = AddOnMesh({2, 0, 2});
    EXPECT_FALSE(crowd_.HasPath(a));  // no destination yet
    ASSERT_TRUE(crowd_.SetDestination(a, {6, 0, 2}));
    EXPECT_TRUE(crowd_.HasPath(a));  // at once, before the search has run
    crowd_.Update(kCrowdDt);
    EXPECT_TRUE(crowd_.HasPath(a));
    EXPECT_NEAR(crowd_.RemainingDistance(a), 4, 0.2f);
    RunUntilArrived(a, 10);
    EXPECT_FALSE(crowd_.HasPath(a));
    EXPECT_EQ(crowd_.RemainingDistance(a), 0);

    crowd_.SetDestination(a, {2, 0, 2});
    EXPECT_TRUE(crowd_.HasPath(a));
    crowd_.ClearDestination(a);
    EXPECT_FALSE(crowd_.HasPath(a));
    const Vec3 held = crowd_.Position(a);
    crowd_.Update(kCrowdDt);
    EXPECT_EQ(crowd_.Position(a), held);
}

TEST_F(NavCrowdSmallScene, RemainingDistanceMeasuresAroundTheObstacle) {
    NavAgentHandle a = AddOnMesh({10, 0, 2});
    crowd_.SetDestination(a, {10, 0, 18});
    crowd_.Update(kCrowdDt);
    EXPECT_GT(crowd_.RemainingDistance(a), 16.5f);
    EXPECT_LT(crowd_.RemainingDistance(a), 22.0f);
}

TEST_F(NavCrowdSmallScene, AgentOffTheMeshReportsItAndDoesNothing) {
    struct Case {
        const char* what;
        Vec3 at;
    } cases[] = {
        {"outside the level", {-5, 0, 5}}, {"inside the obstacle", {10, 0, 10}}, {"high above the ground", {5, 4, 5}}};
    for (const Case& c : cases) {
        NavAddAgentResult r = crowd_.AddAgent(c.at, {});
        EXPECT_EQ(r.placement, NavAgentPlacement::OffMesh) << c.what;
        ASSERT_TRUE(crowd_.IsValid(r.handle)) << c.what;
        EXPECT_FALSE(crowd_.IsOnMesh(r.handle)) << c.what;
        EXPECT_FALSE(crowd_.SetDestination(r.handle, {2, 0, 2})) << c.what;
        crowd_.Update(kCrowdDt);
        EXPECT_EQ(crowd_.Position(r.handle), c.at) << c.what;
        EXPECT_FALSE(crowd_.HasPath(r.handle)) << c.what;
    }
}

TEST_F(NavCrowdSmallScene, WarpMovesOntoTheMeshAndKeepsTheOrder) {
    NavAgentHandle off = crowd_.AddAgent({-5, 0, 5}, {}).handle;
    EXPECT_FALSE(crowd_.Warp(off, {-8, 0, 5}));  // still nowhere near the mesh
    EXPECT_FALSE(crowd_.IsOnMesh(off));
    ASSERT_TRUE(crowd_.Warp(off, {2, 0.2f, 5}));
    EXPECT_TRUE(crowd_.IsOnMesh(off));
    EXPECT_NEAR(crowd_.Position(off).y, 0, 0.2f);

    NavAgentHandle a = AddOnMesh({2, 0, 2});
    crowd_.SetDestination(a, {18, 0, 2});
    for (int i = 0; i < 20; ++i) crowd_.Update(kCrowdDt);
    ASSERT_TRUE(crowd_.Warp(a, {2, 0, 18}));
    ExpectStandingAt(crowd_.Position(a), {2, 0, 18});
    RunUntilArrived(a, 15);
    ExpectStandingAt(crowd_.Position(a), {18, 0, 2});
}

TEST_F(NavCrowdSmallScene, SetSpeedZeroHoldsAndSpeedUpMovesAgain) {
    NavAgentHandle a = AddOnMesh({2, 0, 2});
    crowd_.SetDestination(a, {18, 0, 2});
    crowd_.SetSpeed(a, 0);
    for (int i = 0; i < 20; ++i) crowd_.Update(kCrowdDt);
    EXPECT_NEAR(crowd_.Position(a).x, 2, 1e-4f);
    EXPECT_TRUE(crowd_.HasPath(a));
    crowd_.SetSpeed(a, 6);
    EXPECT_EQ(crowd_.Speed(a), 6);
    for (int i = 0; i < 60; ++i) crowd_.Update(kCrowdDt);
    EXPECT_GT(crowd_.Position(a).x, 5);  // 0.75 s to reach 6 with acceleration 8, then full speed
}

TEST_F(NavCrowdSmallScene, RemovedHandleGoesStaleEvenWhenItsSlotIsReused) {
    NavAgentHandle a = AddOnMesh({2, 0, 2});
    crowd_.SetDestination(a, {18, 0, 18});
    crowd_.RemoveAgent(a);
    EXPECT_FALSE(crowd_.IsValid(a));
    NavAgentHandle b = AddOnMesh({3, 0, 3});
    EXPECT_EQ(b.index, a.index);
    EXPECT_FALSE(crowd_.IsValid(a));
    EXPECT_FALSE(crowd_.SetDestination(a, {5, 0, 5}));
    crowd_.Update(kCrowdDt);  // the removed agent's queued search must not touch b
    EXPECT_FALSE(crowd_.HasPath(b));
    EXPECT_EQ(crowd_.AgentCount(), 1u);
    crowd_.RemoveAgent(a);  // removing twice is harmless
    EXPECT_EQ(crowd_.AgentCount(), 1u);
}

// With one A* expansion per Update a full search takes many frames, so an
// order re-issued every frame would never finish if each one restarted it.
TEST(NavCrowdThrottle, ReissuedOrdersDoNotRestartTheSearch) {
    NavBuildSettings s;
    s.cellSize = 0.2f;
    s.tileSizeCells = 32;
    NavBuildResult r = NavMesh::Build(FlatSquareWithBox(), s);
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    NavCrowdSettings cs;
    cs.pathIterationsPerUpdate = 1;
    NavCrowd crowd(*r.mesh, cs);

    struct Case {
        const char* what;
        Vec3 step;  // how far the destination moves every frame
    } cases[] = {{"same point", {0, 0, 0}}, {"chased target creeping", {0.01f, 0, 0}}};
    for (const Case& c : cases) {
        NavAgentHandle a = crowd.AddAgent({10, 0, 2}, {}).handle;
        Vec3 dest{8, 0, 18};
        int frames = 0;
        for (; frames < 600; ++frames) {
            crowd.SetDestination(a, dest);
            dest += c.step;
            crowd.Update(kCrowdDt);
            if (Distance(crowd.Position(a), dest) < 0.1f) break;
        }
        EXPECT_LT(Distance(crowd.Position(a), dest), 0.5f) << c.what << " after " << frames << " frames";
        crowd.RemoveAgent(a);
    }
}

TEST(NavCrowdThrottle, FarMoveOfTheDestinationReplans) {
    NavBuildSettings s;
    s.cellSize = 0.2f;
    NavBuildResult r = NavMesh::Build(FlatSquareWithBox(), s);
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    NavCrowd crowd(*r.mesh);
    NavAgentHandle a = crowd.AddAgent({10, 0, 2}, {}).handle;
    crowd.SetDestination(a, {2, 0, 2});
    crowd.Update(kCrowdDt);
    // Beyond the box: sliding the end would be blocked, so this needs a search.
    ASSERT_TRUE(crowd.SetDestination(a, {10, 0, 18}));
    EXPECT_TRUE(crowd.IsPathPending(a));
    for (int i = 0; i < 600 && crowd.HasPath(a); ++i) {
        crowd.Update(kCrowdDt);
        EXPECT_FALSE(InsideBoxFootprint(crowd.Position(a)));
    }
    ExpectStandingAt(crowd.Position(a), {10, 0, 18});
}

TEST(NavCrowdPaths, UnreachableDestinationEndsAtTheNearestReachablePoint) {
    // Flat ground up to x = 20, a cliff too steep to walk, a plateau beyond.
    NavHeightGrid g;
    g.spacing = 1;
    g.countX = 31;
    g.countZ = 11;
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x) g.heights.push_back(x <= 20 ? 0.0f : std::min(10.0f, (x - 20) * 1.8f));
    NavBuildInput in;
    in.terrains.push_back(g);
    NavBuildSettings s;
    s.cellSize = 0.2f;
    NavBuildResult r = NavMesh::Build(in, s);
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    NavCrowd crowd(*r.mesh);
    NavAgentHandle a = crowd.AddAgent({5, 0, 5}, {}).handle;
    ASSERT_TRUE(crowd.SetDestination(a, {28, 10, 5}));
    crowd.Update(kCrowdDt);
    EXPECT_TRUE(crowd.IsPathPartial(a));
    EXPECT_TRUE(crowd.HasPath(a));
    for (int i = 0; i < 600 && crowd.HasPath(a); ++i) {
        crowd.SetDestination(a, {28, 10, 5 + 0.001f * static_cast<float>(i)});  // a target fidgeting up there
        crowd.Update(kCrowdDt);
    }
    EXPECT_FALSE(crowd.HasPath(a));
    EXPECT_NEAR(crowd.Position(a).x, 20, 0.8f);  // at the foot of the cliff
    EXPECT_NEAR(crowd.Position(a).y, 0, kHeightTolerance);
}

// A corridor shorter than the path: the agent walks the first stretch, then
// searches again from there until it arrives.
TEST(NavCrowdPaths, PathLongerThanTheCorridorIsWalkedInStretches) {
    NavBuildSettings s;
    s.cellSize = 0.2f;
    s.tileSizeCells = 16;  // many small tiles, so many polygons along the way
    NavBuildResult r = NavMesh::Build(FlatSquareWithBox(), s);
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    NavCrowdSettings cs;
    cs.maxCorridorPolys = 4;
    NavCrowd crowd(*r.mesh, cs);
    NavAgentHandle a = crowd.AddAgent({2, 0, 2}, {}).handle;
    ASSERT_TRUE(crowd.SetDestination(a, {18, 0, 18}));
    for (int i = 0; i < 1200 && crowd.HasPath(a); ++i) {
        crowd.Update(kCrowdDt);
        EXPECT_FALSE(InsideBoxFootprint(crowd.Position(a)));
    }
    ExpectStandingAt(crowd.Position(a), {18, 0, 18});
    EXPECT_FALSE(crowd.IsPathPartial(a));
}

// A pack of eight keep-apart agents with the raptor's radius, started on one
// spot, chases a target walking to and fro past the box. After 5 s no two are
// closer than their radius, none left the mesh, the pack still follows the
// target, and a second run gives the same places to the bit. Without keepApart
// the same pack ends up piled onto the target, which shows the check bites.
TEST(NavCrowdSeparation, ChasingPackSpreadsOutTheSameWayEveryRun) {
    NavBuildSettings bs;
    bs.cellSize = 0.2f;
    bs.tileSizeCells = 32;
    NavBuildResult r = NavMesh::Build(FlatSquareWithBox(), bs);
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    constexpr float kRadius = 0.6f;
    constexpr int kPack = 8;

    struct Run {
        std::vector<Vec3> at;
        Vec3 target;
        float closest = 1e9f;
    };
    auto chase = [&](bool keepApart) {
        NavCrowd crowd(*r.mesh);
        NavAgentParams p;
        p.radius = kRadius;
        p.maxSpeed = 6;
        p.acceleration = 12;
        p.keepApart = keepApart;
        std::vector<NavAgentHandle> pack;
        for (int i = 0; i < kPack; ++i) {
            NavAddAgentResult added = crowd.AddAgent({3 + 0.01f * static_cast<float>(i % 2), 0, 3}, p);
            EXPECT_EQ(added.placement, NavAgentPlacement::OnMesh);
            pack.push_back(added.handle);
        }
        Run run;
        for (int f = 0; f < 300; ++f) {
            const float t = static_cast<float>(f) * kCrowdDt;
            // To and fro along z = 16 at 3 units per second.
            const float phase = std::fmod(t * 3, 24.0f);
            run.target = {phase < 12 ? 4 + phase : 28 - phase, 0, 16};
            for (NavAgentHandle a : pack) crowd.SetDestination(a, run.target);
            crowd.Update(kCrowdDt);
        }
        for (NavAgentHandle a : pack) {
            run.at.push_back(crowd.Position(a));
            EXPECT_TRUE(crowd.IsOnMesh(a));
            EXPECT_FALSE(InsideBoxFootprint(crowd.Position(a)));
        }
        for (int i = 0; i < kPack; ++i)
            for (int j = i + 1; j < kPack; ++j) run.closest = std::min(run.closest, DistanceXZ(run.at[i], run.at[j]));
        return run;
    };

    const Run first = chase(true);
    EXPECT_GE(first.closest, kRadius);
    for (const Vec3& at : first.at) EXPECT_LT(DistanceXZ(at, first.target), 5.0f) << "fell behind the target";
    const Run second = chase(true);
    for (int i = 0; i < kPack; ++i) {
        EXPECT_EQ(first.at[i].x, second.at[i].x);
        EXPECT_EQ(first.at[i].z, second.at[i].z);
    }
    EXPECT_LT(chase(false).closest, 0.1f);
}

// Piles of keep-apart agents of mixed radii, some stopped, one pair on the
// very same spot, on open flat ground with no orders: each Update moves every
// agent by exactly its separation push. The pushes of an agent with several
// overlaps must be added up in the crowd's fixed order (neighbour cells row by
// row on a hashed grid of at least twice as many buckets as agents, cells
// sharing a bucket counting as the first of them, then by index) — float sums
// depend on it, and seeded runs must not change. Small piles make shared
// buckets common. This works each frame's pushes out independently, the plain
// way, from the positions before the frame, and wants the crowd's result to
// the bit.
TEST(NavCrowdSeparation, PilesSeparateByTheFixedOrderToTheBit) {
    NavBuildInput flat;
    flat.walkable.vertices = {{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}};
    flat.walkable.indices = {0, 2, 1, 0, 3, 2};
    NavBuildResult r = NavMesh::Build(flat, NavBuildSettings{});
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;

    struct Agent {
        NavAgentHandle handle;
        float radius;
        float height;
        bool stopped;
    };
    int multiOverlaps = 0, sharedBuckets = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        NavCrowd crowd(*r.mesh);
        std::vector<Agent> pile;
        Lcg rng{seed * 7919u};
        const int count = 5 + static_cast<int>(seed % 10) * 5;
        const float spread = 0.6f + 0.04f * static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            NavAgentParams p;
            p.radius = rng.Range(0.3f, 0.7f);
            p.keepApart = true;
            Vec3 at{20 + rng.Range(-spread, spread), 0, 20 + rng.Range(-spread, spread)};
            if (i == 3) at = crowd.Position(pile[2].handle);  // the same spot
            NavAddAgentResult added = crowd.AddAgent(at, p);
            ASSERT_EQ(added.placement, NavAgentPlacement::OnMesh);
            const bool stopped = i % 7 == 5;
            if (stopped) crowd.Stop(added.handle);
            pile.push_back({added.handle, p.radius, p.height, stopped});
        }

        const auto n = static_cast<uint32_t>(pile.size());
        float maxRadius = 0;
        for (const Agent& a : pile) maxRadius = std::max(maxRadius, a.radius);
        const float inv = 1 / (2 * maxRadius);
        uint32_t mask = 16;
        while (mask < 2 * n) mask <<= 1;
        mask -= 1;
        auto cellOf = [&](float v) { return static_cast<int32_t>(std::floor(v * inv)); };
        auto bucket = [&](int32_t cx, int32_t cz) {
            return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u) & mask;
        };

        for (int frame = 0; frame < 6; ++frame) {
            std::vector<Vec3> before;
            for (const Agent& a : pile) before.push_back(crowd.Position(a.handle));
            std::vector<Vec3> expected = before;
            for (uint32_t k = 0; k < n; ++k) {
                if (pile[k].stopped) continue;
                const Vec3 a = before[k];
                const int32_t cx = cellOf(a.x), cz = cellOf(a.z);
                std::vector<uint32_t> seen;
                float push[2] = {0, 0};
                int overlaps = 0;
                bool shared = false;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const uint32_t h = bucket(cx + dx, cz + dz);
                        if (std::find(seen.begin(), seen.end(), h) != seen.end()) {
                            shared = true;
                            continue;
                        }
                        seen.push_back(h);
                        for (uint32_t j = 0; j < n; ++j) {  // the bucket's agents by index
                            if (j == k || bucket(cellOf(before[j].x), cellOf(before[j].z)) != h) continue;
                            const Vec3 b = before[j];
                            if (std::fabs(b.y - a.y) > 0.5f * (pile[k].height + pile[j].height)) continue;
                            const float reach = pile[k].radius + pile[j].radius;
                            float ox = a.x - b.x, oz = a.z - b.z;
                            const float d2 = ox * ox + oz * oz;
                            if (d2 >= reach * reach) continue;
                            const float d = std::sqrt(d2);
                            if (d < 1e-4f) {
                                const uint32_t lo = std::min(j, k), hi = std::max(j, k);
                                const float angle =
                                    static_cast<float>((lo * 2654435761u ^ hi * 40503u) % 6283u) * 1e-3f;
                                const float sign = k == lo ? 1.0f : -1.0f;
                                ox = sign * std::cos(angle);
                                oz = sign * std::sin(angle);
                            } else {
                                ox /= d;
                                oz /= d;
                            }
                            const float overlap = reach - d;
                            const float share = pile[j].stopped ? 1.0f : 0.5f;
                            push[0] += ox * overlap * share;
                            push[1] += oz * overlap * share;
                            ++overlaps;
                        }
                    }
                if (overlaps >= 3) {
                    ++multiOverlaps;
                    if (shared) ++sharedBuckets;
                }
                const float len = std::sqrt(push[0] * push[0] + push[1] * push[1]);
                if (len > pile[k].radius) {
                    push[0] *= pile[k].radius / len;
                    push[1] *= pile[k].radius / len;
                }
                expected[k].x = a.x + push[0];
                expected[k].z = a.z + push[1];
            }
            crowd.Update(kCrowdDt);
            for (uint32_t k = 0; k < n; ++k) {
                const Vec3 got = crowd.Position(pile[k].handle);
                ASSERT_EQ(got.x, expected[k].x) << "pile " << seed << ", agent " << k << ", frame " << frame;
                ASSERT_EQ(got.z, expected[k].z) << "pile " << seed << ", agent " << k << ", frame " << frame;
            }
        }
    }
    // The piles gave what the order matters for: agents with three or more
    // overlaps, some of them with cells sharing a bucket.
    EXPECT_GT(multiOverlaps, 100);
    EXPECT_GT(sharedBuckets, 20);
}

// The same crowd stepped on one thread and on four: 1,600 keep-apart agents
// on hills with walls, half chasing a moving target in packs, half walking
// to far points (long searches, corridors crossing many polygons), a few
// stopped and resumed and one removed on the way. Every position and
// velocity must match to the bit after every frame.
TEST(NavCrowdThreads, ThreadedStepsMatchOneThreadToTheBit) {
    NavBuildResult r = NavMesh::Build(Hills120(), NavBuildSettings{});
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    JobPool pool(4);
    NavCrowd single(*r.mesh), threaded(*r.mesh);
    threaded.SetJobPool(&pool);

    std::vector<NavAgentHandle> a, b;
    Lcg rng{31337};
    for (int i = 0; i < 1600; ++i) {
        NavAgentParams p;
        p.radius = rng.Range(0.3f, 0.6f);
        p.maxSpeed = rng.Range(2, 6);
        p.keepApart = true;
        const Vec3 at{rng.Range(5, 115), 0, rng.Range(5, 115)};
        const Vec3 placed{at.x, HillHeight(at.x, at.z), at.z};
        NavAddAgentResult ra = single.AddAgent(placed, p), rb = threaded.AddAgent(placed, p);
        ASSERT_EQ(ra.placement, rb.placement);
        a.push_back(ra.handle);
        b.push_back(rb.handle);
    }
    int moving = 0;
    for (int f = 0; f < 180; ++f) {
        const float t = static_cast<float>(f) * kCrowdDt;
        const Vec3 target{60 + 30 * std::cos(t), 0, 60 + 30 * std::sin(t)};
        for (size_t i = 0; i < a.size(); ++i) {
            if (f == 0 && i % 2 == 1) {
                const Vec3 far{rng.Range(5, 115), 0, rng.Range(5, 115)};
                EXPECT_EQ(single.SetDestination(a[i], far), threaded.SetDestination(b[i], far));
            }
            if (i % 2 == 0 && f % 10 == 0) {
                EXPECT_EQ(single.SetDestination(a[i], target), threaded.SetDestination(b[i], target));
            }
            if (i % 97 == 3 && f == 40) single.Stop(a[i]), threaded.Stop(b[i]);
            if (i % 97 == 3 && f == 90) single.Resume(a[i]), threaded.Resume(b[i]);
        }
        if (f == 60) single.RemoveAgent(a[500]), threaded.RemoveAgent(b[500]);
        single.Update(kCrowdDt);
        threaded.Update(kCrowdDt);
        for (size_t i = 0; i < a.size(); ++i) {
            const Vec3 pa = single.Position(a[i]), pb = threaded.Position(b[i]);
            const Vec3 va = single.Velocity(a[i]), vb = threaded.Velocity(b[i]);
            ASSERT_TRUE(pa == pb && va == vb) << "agent " << i << ", frame " << f << ": " << pa.x << ", " << pa.z
                                              << " against " << pb.x << ", " << pb.z;
            ASSERT_EQ(single.IsPathPending(a[i]), threaded.IsPathPending(b[i]));
            if (f == 179 && Length(va) > 0.1f) ++moving;
        }
    }
    EXPECT_GT(moving, 400) << "most of the crowd should still be on the move";
}

// Thousands of agents roaming the big terrain: every one must get a path and
// make progress. Prints the update cost; timings are not asserted.
TEST(NavCrowdScale, ThousandsOfAgentsRoamTheBigTerrain) {
    NavBuildResult r = NavMesh::Build(HillyTerrain400(), NavBuildSettings{});
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    const NavMesh& mesh = *r.mesh;

    for (int count : {2000, 10000}) {
        NavCrowd crowd(mesh);
        Lcg rng{777};
        std::vector<NavAgentHandle> agents;
        std::vector<Vec3> goals, starts;
        while (static_cast<int>(agents.size()) < count) {
            float x = rng.Range(20, 380), z = rng.Range(20, 380);
            float gx = Clamp(x + rng.Range(-30, 30), 5.0f, 395.0f), gz = Clamp(z + rng.Range(-30, 30), 5.0f, 395.0f);
            NavAddAgentResult added = crowd.AddAgent({x, HillHeight(x, z), z}, {});
            if (added.placement != NavAgentPlacement::OnMesh) {  // landed on an obstacle
                crowd.RemoveAgent(added.handle);
                continue;
            }
            if (!crowd.SetDestination(added.handle, {gx, HillHeight(gx, gz), gz})) {
                crowd.RemoveAgent(added.handle);
                continue;
            }
            agents.push_back(added.handle);
            starts.push_back(crowd.Position(added.handle));
            goals.push_back(crowd.Destination(added.handle));
        }

        constexpr int kFrames = 300;
        double totalMs = 0, worstMs = 0, steadyMs = 0, reissueMs = 0;
        int steadyFrames = 0, framesUntilAllPlanned = -1;
        for (int f = 0; f < kFrames; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            for (size_t i = 0; i < agents.size(); ++i) crowd.SetDestination(agents[i], goals[i]);
            auto t1 = std::chrono::steady_clock::now();
            crowd.Update(kCrowdDt);
            auto t2 = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
            reissueMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            bool allPlanned = true;
            for (NavAgentHandle a : agents) allPlanned = allPlanned && !crowd.IsPathPending(a);
            if (allPlanned && framesUntilAllPlanned < 0) framesUntilAllPlanned = f + 1;
            if (framesUntilAllPlanned >= 0) {
                steadyMs += ms;
                ++steadyFrames;
            }
        }
        int progressed = 0;
        for (size_t i = 0; i < agents.size(); ++i) {
            ASSERT_TRUE(crowd.IsOnMesh(agents[i]));
            EXPECT_FALSE(crowd.IsPathPending(agents[i]));
            if (Distance(crowd.Position(agents[i]), goals[i]) < Distance(starts[i], goals[i]) - 1.0f ||
                !crowd.HasPath(agents[i]))
                ++progressed;
        }
        EXPECT_EQ(progressed, count);
        std::printf(
            "[ nav ] %d agents: update %.2f ms/frame average, %.2f ms worst; %.2f ms once all "
            "paths were planned (after %d frames); re-issuing every order %.3f ms/frame\n",
            count, totalMs / kFrames, worstMs, steadyFrames ? steadyMs / steadyFrames : 0.0, framesUntilAllPlanned,
            reissueMs / kFrames);
        ::testing::Test::RecordProperty("update_ms_" + std::to_string(count),
                                        static_cast<int>(totalMs / kFrames * 1000));
    }
}
