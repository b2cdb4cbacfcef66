// Small fixture scenes for the navigation tests.
#pragma once

#include "platform/services/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace nav_test {

using eng::NavBox;
using eng::NavBuildInput;
using eng::NavHeightGrid;
using eng::Vec3;

// A 20 x 20 flat square from (0, 0, 0) to (20, 0, 20) with a 4 x 4 box in the
// middle (x and z from 8 to 12) reaching from below the ground to 2 above it.
inline constexpr float kBoxMin = 8.0f;
inline constexpr float kBoxMax = 12.0f;

inline NavBuildInput FlatSquareWithBox() {
    NavBuildInput in;
    in.walkable.vertices = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    in.walkable.indices = {0, 2, 1, 0, 3, 2};
    in.obstacleBoxes.push_back({{10, 0.5f, 10}, {2, 1.5f, 2}, 0});
    return in;
}

inline bool InsideBoxFootprint(Vec3 p, float margin = 0) {
    return p.x > kBoxMin + margin && p.x < kBoxMax - margin && p.z > kBoxMin + margin && p.z < kBoxMax - margin;
}

inline float DistanceXZ(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Mesh heights are within half a cell height of the ground; the scenes use the
// default cell height of 0.2.
inline constexpr float kHeightTolerance = 0.11f;

inline void ExpectStandingAt(Vec3 actual, Vec3 expected, float tolerance = 0.05f) {
    EXPECT_LT(DistanceXZ(actual, expected), tolerance)
        << "at " << actual.x << ", " << actual.z << " instead of " << expected.x << ", " << expected.z;
    EXPECT_NEAR(actual.y, expected.y, kHeightTolerance);
}

// Deterministic pseudo-random numbers so the scenes are the same every run.
struct Lcg {
    uint32_t state;
    float Next() {  // [0, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

inline float HillHeight(float x, float z) {
    return 6.0f * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 2.5f * std::sin(x * 0.09f + z * 0.05f) +
           1.0f * std::cos(z * 0.13f - x * 0.02f);
}

// 120 x 120 units of the same hills with a few walls and trunks.
inline NavBuildInput Hills120() {
    NavBuildInput in;
    NavHeightGrid grid;
    grid.spacing = 1.0f;
    grid.countX = grid.countZ = 121;
    grid.heights.resize(121 * 121);
    for (int z = 0; z < 121; ++z)
        for (int x = 0; x < 121; ++x)
            grid.heights[static_cast<size_t>(z * 121 + x)] = HillHeight(static_cast<float>(x), static_cast<float>(z));
    in.terrains.push_back(std::move(grid));
    Lcg rng{99};
    for (int i = 0; i < 25; ++i) {
        float x = rng.Range(5, 115), z = rng.Range(5, 115);
        in.obstacleBoxes.push_back(
            {{x, HillHeight(x, z), z}, {rng.Range(0.3f, 6.0f), 3, rng.Range(0.3f, 2.0f)}, rng.Range(0, 180)});
    }
    return in;
}

// 400 x 400 units of rolling hills sampled every unit, with 150 boxes (trunks,
// rocks, walls) and 50 rocks given as closed triangle meshes.
inline NavBuildInput HillyTerrain400() {
    NavBuildInput in;
    NavHeightGrid grid;
    grid.origin = {0, 0, 0};
    grid.spacing = 1.0f;
    grid.countX = grid.countZ = 401;
    grid.heights.resize(401 * 401);
    for (int z = 0; z < 401; ++z)
        for (int x = 0; x < 401; ++x)
            grid.heights[static_cast<size_t>(z * 401 + x)] = HillHeight(static_cast<float>(x), static_cast<float>(z));
    in.terrains.push_back(std::move(grid));

    Lcg rng{12345};
    for (int i = 0; i < 150; ++i) {
        float x = rng.Range(10, 390), z = rng.Range(10, 390);
        Vec3 half{rng.Range(0.3f, 3.0f), rng.Range(1.5f, 4.0f), rng.Range(0.3f, 3.0f)};
        in.obstacleBoxes.push_back({{x, HillHeight(x, z), z}, half, rng.Range(0, 360)});
    }
    for (int i = 0; i < 50; ++i) {
        // An octahedron sunk halfway into the ground.
        float x = rng.Range(10, 390), z = rng.Range(10, 390), r = rng.Range(1.0f, 3.0f);
        Vec3 c{x, HillHeight(x, z), z};
        uint32_t base = static_cast<uint32_t>(in.obstacles.vertices.size());
        in.obstacles.vertices.insert(in.obstacles.vertices.end(),
                                     {c + Vec3{r, 0, 0}, c + Vec3{-r, 0, 0}, c + Vec3{0, r, 0}, c + Vec3{0, -r, 0},
                                      c + Vec3{0, 0, r}, c + Vec3{0, 0, -r}});
        const uint32_t faces[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0},
                                      {0, 4, 3}, {4, 1, 3}, {1, 5, 3}, {5, 0, 3}};
        for (auto& f : faces)
            for (uint32_t v : f) in.obstacles.indices.push_back(base + v);
    }
    return in;
}

}  // namespace nav_test
