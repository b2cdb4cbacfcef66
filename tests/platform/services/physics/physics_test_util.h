// Small builders shared by the physics tests: a world stepped at the engine's
// fixed rate, boxes and terrains in one line, and event counting.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/services/physics/physics_world.h"

namespace eng::physics::testing {

inline void ExpectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A grid over [0, sizeX] x [0, sizeZ] (relative to `origin`) sampled from
// height(x, z) in the grid's local coordinates.
inline HeightFieldShape MakeTerrain(int columns, int rows, float sizeX, float sizeZ,
                                    const std::function<float(float, float)>& height) {
    HeightFieldShape t{columns, rows, {}, sizeX, sizeZ};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            t.heights.push_back(height(c * sizeX / (columns - 1), r * sizeZ / (rows - 1)));
    return t;
}

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsWorld world;

    BodyId AddBox(Vec3 position, Vec3 halfExtents, Motion motion = Motion::Static, int layer = kDefaultLayer,
                  bool isTrigger = false, Quat rotation = {}) {
        BodyDesc d;
        d.shape = BoxShape{halfExtents};
        d.motion = motion;
        d.position = position;
        d.rotation = rotation;
        d.layer = layer;
        d.isTrigger = isTrigger;
        BodyId id = world.CreateBody(d);
        EXPECT_TRUE(id) << PhysicsWorld::FindBodyDescError(d);
        return id;
    }

    BodyId AddTerrain(Vec3 origin, HeightFieldShape shape) {
        BodyDesc d;
        d.shape = std::move(shape);
        d.position = origin;
        BodyId id = world.CreateBody(d);
        EXPECT_TRUE(id) << PhysicsWorld::FindBodyDescError(d);
        return id;
    }

    void Run(float seconds) {
        int steps = static_cast<int>(std::lround(seconds / PhysicsWorld::kFixedStep));
        for (int i = 0; i < steps; ++i) world.Step(PhysicsWorld::kFixedStep);
    }

    // Pending events of `type` between a and b, in either order.
    int CountEvents(PhysicsEventType type, BodyId a, BodyId b) const {
        int n = 0;
        for (const PhysicsEvent& e : world.PendingEvents())
            if (e.type == type && ((e.a == a && e.b == b) || (e.a == b && e.b == a))) ++n;
        return n;
    }
};

}  // namespace eng::physics::testing
