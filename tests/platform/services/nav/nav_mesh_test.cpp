#include "nav_scenes.h"

#include "platform/services/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace eng;
using namespace nav_test;

namespace {

NavBuildSettings SmallSceneSettings() {
    NavBuildSettings s;
    s.cellSize = 0.2f;
    s.tileSizeCells = 32;  // several tiles, so paths cross tile seams
    return s;
}

std::unique_ptr<NavMesh> BuildOrFail(const NavBuildInput& in, const NavBuildSettings& s) {
    NavBuildResult r = NavMesh::Build(in, s);
    EXPECT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    return std::move(r.mesh);
}

// Distance from p to segment ab in the XZ plane.
float SegmentClearance(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 ab{b.x - a.x, 0, b.z - a.z}, ap{p.x - a.x, 0, p.z - a.z};
    float t = Clamp01(Dot(ap, ab) / std::max(Dot(ab, ab), 1e-9f));
    return Length(ap - ab * t);
}

}  // namespace

TEST(NavMeshBuild, TiledBuildCoversTheGroundButNotTheObstacle) {
    auto mesh = BuildOrFail(FlatSquareWithBox(), SmallSceneSettings());
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->TileCount(), 1);
    // The box spans 8..12; the mesh keeps the agent radius (0.5, rounded up to
    // whole cells) away from it.
    struct Case {
        Vec3 point;
        float tolerance;
        bool onMesh;
    } cases[] = {
        {{2, 0, 2}, 0.2f, true},        // open ground
        {{18, 0.3f, 18}, 0.5f, true},   // a little above the ground
        {{18, 0.3f, 18}, 0.1f, false},  // ... but not that little
        {{10, 0, 10}, 0.5f, false},     // middle of the box
        {{10, 2, 10}, 0.5f, false},     // the box top is not walkable
        {{7.7f, 0, 10}, 0.2f, false},   // closer to the box than the agent radius
        {{7.7f, 0, 10}, 0.8f, true},    // ... within a generous tolerance of the mesh edge
        {{6.5f, 0, 10}, 0.2f, true},    // a radius and a bit away
        {{2, 3, 2}, 0.5f, false},       // far above the ground
        {{-5, 0, 2}, 0.5f, false},      // outside the level
    };
    for (const Case& c : cases)
        EXPECT_EQ(mesh->IsOnMesh(c.point, c.tolerance), c.onMesh)
            << c.point.x << ", " << c.point.y << ", " << c.point.z << " within " << c.tolerance;
}

TEST(NavMeshBuild, ReportsBadInputInsteadOfBuilding) {
    NavBuildSettings good = SmallSceneSettings();
    struct Case {
        const char* what;
        NavBuildInput input;
        NavBuildSettings settings;
        NavBuildStatus expected;
    };
    NavBuildSettings zeroCell = good;
    zeroCell.cellSize = 0;
    NavBuildSettings steep = good;
    steep.agentMaxSlopeDegrees = 90;
    NavBuildSettings tinyTiles = good;
    tinyTiles.tileSizeCells = 4;
    NavBuildInput badIndex = FlatSquareWithBox();
    badIndex.walkable.indices.push_back(99);
    badIndex.walkable.indices.push_back(0);
    badIndex.walkable.indices.push_back(1);
    NavBuildInput badGrid;
    badGrid.terrains.push_back({{0, 0, 0}, 1.0f, 3, 3, {0, 0, 0}});  // 3 heights for 9 samples
    NavBuildInput onlyObstacles;
    onlyObstacles.obstacleBoxes.push_back({});
    NavBuildInput wall;  // a vertical quad: triangles, but none walkable
    wall.walkable.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    wall.walkable.indices = {0, 1, 2, 0, 2, 3};

    const Case cases[] = {
        {"zero cell size", FlatSquareWithBox(), zeroCell, NavBuildStatus::InvalidSettings},
        {"slope of 90", FlatSquareWithBox(), steep, NavBuildStatus::InvalidSettings},
        {"tiny tiles", FlatSquareWithBox(), tinyTiles, NavBuildStatus::InvalidSettings},
        {"index out of range", badIndex, good, NavBuildStatus::InvalidSettings},
        {"short height grid", badGrid, good, NavBuildStatus::InvalidSettings},
        {"obstacles only", onlyObstacles, good, NavBuildStatus::EmptyInput},
        {"nothing walkable", wall, good, NavBuildStatus::EmptyInput},
    };
    for (const Case& c : cases) {
        NavBuildResult r = NavMesh::Build(c.input, c.settings);
        EXPECT_EQ(r.status, c.expected) << c.what;
        EXPECT_FALSE(r.mesh) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}

TEST(NavMeshBuild, HeightGridFollowsTheTerrainAndDropsSteepSlopes) {
    // 0..20 flat, then a 60 degree cliff face, then a plateau 10 higher.
    NavHeightGrid g;
    g.origin = {0, 0, 0};
    g.spacing = 1;
    g.countX = 31;
    g.countZ = 11;
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x) g.heights.push_back(x <= 20 ? 0.0f : std::min(10.0f, (x - 20) * 1.8f));
    NavBuildInput in;
    in.terrains.push_back(g);
    auto mesh = BuildOrFail(in, SmallSceneSettings());
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->IsOnMesh({5, 0, 5}));
    EXPECT_TRUE(mesh->IsOnMesh({28, 10, 5}));
    EXPECT_FALSE(mesh->IsOnMesh({22, 1.8f, 5}));  // on the cliff face
    NavPath p = mesh->FindPath({5, 0, 5}, {28, 10, 5});
    EXPECT_EQ(p.status, NavPathStatus::Partial);  // the plateau is not reachable from below
}

TEST(NavMeshQuery, PathGoesAroundTheObstacle) {
    auto mesh = BuildOrFail(FlatSquareWithBox(), SmallSceneSettings());
    ASSERT_TRUE(mesh);
    const Vec3 start{10, 0, 2}, end{10, 0, 18};
    NavPath p = mesh->FindPath(start, end);
    ASSERT_EQ(p.status, NavPathStatus::Complete);
    ASSERT_GE(p.corners.size(), 3u);  // a straight line would cross the box
    ExpectStandingAt(p.corners.front(), start);
    ExpectStandingAt(p.corners.back(), end);
    // Every leg keeps the agent radius (less a voxel) from the box.
    const Vec3 box[4] = {{kBoxMin, 0, kBoxMin}, {kBoxMax, 0, kBoxMin}, {kBoxMax, 0, kBoxMax}, {kBoxMin, 0, kBoxMax}};
    for (size_t i = 0; i + 1 < p.corners.size(); ++i) {
        for (Vec3 c : box) EXPECT_GT(SegmentClearance(p.corners[i], p.corners[i + 1], c), 0.3f) << "leg " << i;
        EXPECT_FALSE(InsideBoxFootprint(p.corners[i]));
    }
    float length = 0;
    for (size_t i = 0; i + 1 < p.corners.size(); ++i) length += Distance(p.corners[i], p.corners[i + 1]);
    EXPECT_LT(length, 16 + 6);  // around a corner, not round the edge of the level
}

TEST(NavMeshQuery, PathStatusNamesTheMissingEnd) {
    auto mesh = BuildOrFail(FlatSquareWithBox(), SmallSceneSettings());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->FindPath({-30, 0, 0}, {5, 0, 5}).status, NavPathStatus::StartOffMesh);
    EXPECT_EQ(mesh->FindPath({5, 0, 5}, {5, 30, 5}).status, NavPathStatus::EndOffMesh);
    EXPECT_TRUE(mesh->FindPath({5, 0, 5}, {5, 30, 5}).corners.empty());
}

TEST(NavMeshQuery, ClosestPointSnapsToTheSurfaceOutsideTheObstacle) {
    auto mesh = BuildOrFail(FlatSquareWithBox(), SmallSceneSettings());
    ASSERT_TRUE(mesh);
    std::optional<Vec3> p = mesh->FindClosestPoint({3, 1.5f, 3});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 0, 0.2f);
    EXPECT_NEAR(p->x, 3, 1e-3f);
    std::optional<Vec3> nearBox = mesh->FindClosestPoint({10, 0, 10}, {3, 2, 3});
    ASSERT_TRUE(nearBox);
    EXPECT_FALSE(InsideBoxFootprint(*nearBox, -0.3f));  // pushed out past the radius margin
    EXPECT_FALSE(mesh->FindClosestPoint({100, 0, 100}));
}

TEST(NavMeshQuery, RaycastStopsAtTheObstacleBorder) {
    auto mesh = BuildOrFail(FlatSquareWithBox(), SmallSceneSettings());
    ASSERT_TRUE(mesh);
    std::optional<NavRaycastHit> blocked = mesh->Raycast({2, 0, 10}, {18, 0, 10});
    ASSERT_TRUE(blocked);
    EXPECT_TRUE(blocked->hit);
    EXPECT_NEAR(blocked->point.x, kBoxMin - 0.5f, 0.3f);  // the radius in front of the box
    EXPECT_LT(blocked->normal.x, -0.9f);                  // facing back at the ray
    std::optional<NavRaycastHit> clear = mesh->Raycast({2, 0, 2}, {18, 0, 3});
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->hit);
    EXPECT_FLOAT_EQ(clear->fraction, 1.0f);
    EXPECT_NEAR(clear->point.x, 18, 1e-3f);
    EXPECT_FALSE(mesh->Raycast({-40, 0, 0}, {2, 0, 2}));
}

TEST(NavMeshBuild, HillyTerrain400WithObstaclesBuildTime) {
    NavBuildInput in = HillyTerrain400();
    NavBuildSettings s;  // the defaults are what a level starts from
    NavBuildResult r = NavMesh::Build(in, s);
    ASSERT_EQ(r.status, NavBuildStatus::Ok) << r.error;
    std::printf(
        "[ nav ] 400 x 400 terrain, %zu boxes + %zu rock triangles: %.0f ms, %d tiles, %d polygons "
        "(cell %.2f, tile %d cells)\n",
        in.obstacleBoxes.size(), in.obstacles.indices.size() / 3, r.buildMs, r.tileCount, r.polygonCount, s.cellSize,
        s.tileSizeCells);
    ::testing::Test::RecordProperty("build_ms", static_cast<int>(r.buildMs));
    // The mesh spans the level and goes round what stands on it.
    EXPECT_TRUE(r.mesh->IsOnMesh({5, HillHeight(5, 5), 5}));
    EXPECT_TRUE(r.mesh->IsOnMesh({395, HillHeight(395, 395), 395}));
    const NavBox& box = in.obstacleBoxes.front();
    EXPECT_FALSE(r.mesh->IsOnMesh(box.center, 0.3f));
    NavPath p = r.mesh->FindPath({5, HillHeight(5, 5), 5}, {395, HillHeight(395, 395), 395});
    EXPECT_EQ(p.status, NavPathStatus::Complete);
}
