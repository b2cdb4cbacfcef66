// The undergrowth's tufts picked on the CPU before the grass shader runs:
// what it keeps must be all the shader would draw in view, and nothing the
// thinning, the shore or the view would throw away anyway.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/services/render/undergrowth.h"
#include "platform/services/render/view_volume.h"

using namespace eng;

namespace {

// A flat 200 m square at height `ground`, the eye 1.7 m over its middle
// looking along +Z.
struct Field {
    std::vector<float> heights;
    RenderTerrain terrain;
    RenderCamera camera;
    Frustum frustum{};

    explicit Field(float ground, float fovYDeg = 60) : heights(65 * 65, ground) {
        terrain = {65, 200, 200, {-100, 0, -100}, heights.data(), 1};
        camera.position = {0.3f, ground + 1.7f, 0.2f};
        camera.fovYDeg = fovYDeg;
        frustum = Frustum::FromViewProj(CameraProjection(camera, 16.0f / 9.0f) *
                                        Mat4::View(camera.position, camera.rotation));
    }
};

Vec2 Foot(const TuftGrid& g, TuftCell c) {
    const float x = static_cast<float>(c.x), z = static_cast<float>(c.z);
    return {(x + TuftHash(x, z)) * g.cellSize, (z + TuftHash(x + 17.3f, z + 17.3f)) * g.cellSize};
}

}  // namespace

TEST(Undergrowth, KeepsEveryNearTuftInViewAndThinsTowardsTheEdge) {
    const Field f(5);
    const TuftGrid grid = TuftGrid::Around(f.camera.position, 1);
    std::vector<TuftCell> kept;
    GatherTufts(grid, f.terrain, f.frustum, f.camera.position, 0, kept);
    ASSERT_FALSE(kept.empty());

    int middle = 0, outer = 0, behind = 0;
    for (const TuftCell& c : kept) {
        const Vec2 p = Foot(grid, c);
        const float d = std::hypot(p.x - f.camera.position.x, p.y - f.camera.position.z);
        EXPECT_LT(d, grid.radius) << "no tuft past the grid's radius";
        if (p.y < f.camera.position.z - 1.5f) ++behind;
        if (d >= grid.radius * 0.65f) ++outer;
        else if (d >= grid.radius * 0.35f) ++middle;
    }
    EXPECT_EQ(behind, 0) << "tufts behind the eye are left out";
    // Every cell near the eye whose foot is in view is kept: the shader
    // thins none of them.
    int nearInView = 0, missing = 0;
    for (int iz = 0; iz < grid.cells; ++iz)
        for (int ix = 0; ix < grid.cells; ++ix) {
            const TuftCell c{static_cast<int32_t>(grid.originX) + ix, static_cast<int32_t>(grid.originZ) + iz};
            const Vec2 p = Foot(grid, c);
            const float d = std::hypot(p.x - f.camera.position.x, p.y - f.camera.position.z);
            if (d >= grid.radius * 0.35f || !f.frustum.IsSphereVisible({p.x, 5, p.y}, 0)) continue;
            ++nearInView;
            bool found = false;
            for (const TuftCell& k : kept) found = found || (k.x == c.x && k.z == c.z);
            if (!found) ++missing;
        }
    EXPECT_GT(nearInView, 100);
    EXPECT_EQ(missing, 0);
    // Per square metre the middle ring keeps more than the outer one; over
    // the whole grid the thinning leaves out most cells.
    const float r = grid.radius, pi = 3.14159265f;
    const float middleArea = pi * r * r * (0.65f * 0.65f - 0.35f * 0.35f), outerArea = pi * r * r * (1 - 0.65f * 0.65f);
    EXPECT_GT(static_cast<float>(middle) / middleArea, 1.5f * static_cast<float>(outer) / outerArea);
    EXPECT_LT(kept.size(), static_cast<size_t>(grid.cells) * static_cast<size_t>(grid.cells) / 4);
}

TEST(Undergrowth, NoTuftsOnTheShoreAndNoRoomGrownOnceReserved) {
    // Ground 0.2 m over the water: the shader grows nothing under 0.8 m.
    const Field shore(0.2f);
    std::vector<TuftCell> kept;
    kept.reserve(kMaxTufts);
    const TuftGrid grid = TuftGrid::Around(shore.camera.position, 1);
    GatherTufts(grid, shore.terrain, shore.frustum, shore.camera.position, 0, kept);
    EXPECT_TRUE(kept.empty());

    // The widest view at every density stays within the room reserved.
    const Field wide(5, 170);
    const TuftCell* room = kept.data();
    for (float density : {0.05f, 0.3f, 1.0f, 4.0f}) {
        const TuftGrid g = TuftGrid::Around(wide.camera.position, density);
        EXPECT_LE(g.cells, kMaxGrassCells);
        GatherTufts(g, wide.terrain, wide.frustum, wide.camera.position, 0, kept);
        EXPECT_FALSE(kept.empty()) << density;
        EXPECT_LE(kept.size(), kMaxTufts);
    }
    EXPECT_EQ(kept.data(), room) << "gathering never reallocates";
}
