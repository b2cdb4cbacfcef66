#include "platform/services/render/undergrowth.h"

#include <algorithm>
#include <cmath>

#include "platform/services/render/terrain_mesh.h"

namespace eng {

namespace {

float Fract(float v) { return v - std::floor(v); }

float SmoothStep(float lo, float hi, float x) {
    const float t = Clamp01((x - lo) / (hi - lo));
    return t * t * (3 - 2 * t);
}

// The grid is walked in square blocks, those wholly out of view skipped.
constexpr int kBlockCells = 16;
// How far a tuft (and the ground under a block) may rise above or sink below
// the block's middle.
constexpr float kBlockSlack = 4;
// A tuft's reach from its foot, wind included (the shader's tallest tuft
// stands 0.54 m and leans less than half a metre), padded.
constexpr float kTuftReach = 1.2f;
// Slack on the shader's own tests, for the GPU's rounding and its filtered
// height field differing from SampleTerrainHeight by a little.
constexpr float kThinSlack = 0.002f;
constexpr float kShoreSlack = 0.5f;

}  // namespace

TuftGrid TuftGrid::Around(Vec3 eye, float density) {
    TuftGrid g;
    g.cellSize = kGrassCell / std::sqrt(std::clamp(density, 1e-3f, 1.0f));
    g.cells = std::min(kMaxGrassCells, 2 * static_cast<int>(kGrassRadius / g.cellSize));
    g.radius = static_cast<float>(g.cells / 2) * g.cellSize;
    g.originX = std::floor(eye.x / g.cellSize) - static_cast<float>(g.cells / 2);
    g.originZ = std::floor(eye.z / g.cellSize) - static_cast<float>(g.cells / 2);
    return g;
}

float TuftHash(float x, float y) {
    float qx = Fract(x * 0.1031f), qy = Fract(y * 0.1031f), qz = Fract(x * 0.1031f);
    const float d = qx * (qy + 33.33f) + qy * (qz + 33.33f) + qz * (qx + 33.33f);
    qx += d;
    qy += d;
    qz += d;
    return Fract((qx + qy) * qz);
}

void GatherTufts(const TuftGrid& grid, const RenderTerrain& terrain, const Frustum& frustum, Vec3 eye,
                 float waterLevel, std::vector<TuftCell>& out) {
    out.clear();
    if (grid.cells <= 0 || terrain.heights == nullptr) return;
    const float cell = grid.cellSize, r = grid.radius;
    const float half = 0.5f * kBlockCells * cell;
    for (int bz = 0; bz * kBlockCells < grid.cells; ++bz)
        for (int bx = 0; bx * kBlockCells < grid.cells; ++bx) {
            const float x = (grid.originX + static_cast<float>(bx * kBlockCells)) * cell + half;
            const float z = (grid.originZ + static_cast<float>(bz * kBlockCells)) * cell + half;
            const float dx = std::max(std::fabs(x - eye.x) - half, 0.0f);
            const float dz = std::max(std::fabs(z - eye.z) - half, 0.0f);
            if (dx * dx + dz * dz > r * r) continue;
            const Vec3 centre{x, SampleTerrainHeight(terrain, x, z), z};
            if (!frustum.IsSphereVisible(centre, half * 1.4143f + kBlockSlack)) continue;
            const int endX = std::min(grid.cells, (bx + 1) * kBlockCells);
            const int endZ = std::min(grid.cells, (bz + 1) * kBlockCells);
            for (int iz = bz * kBlockCells; iz < endZ; ++iz)
                for (int ix = bx * kBlockCells; ix < endX; ++ix) {
                    const float cx = grid.originX + static_cast<float>(ix);
                    const float cz = grid.originZ + static_cast<float>(iz);
                    // The shader's tests, in its order: the tuft's foot, its
                    // distance, the thinning towards the edge, the shore.
                    const float fx = (cx + TuftHash(cx, cz)) * cell;
                    const float fz = (cz + TuftHash(cx + 17.3f, cz + 17.3f)) * cell;
                    const float dist = std::hypot(fx - eye.x, fz - eye.z);
                    if (dist >= r) continue;
                    const float thin = 1 - SmoothStep(r * 0.35f, r * 0.95f, dist);
                    if (TuftHash(cx + 9.7f, cz + 9.7f) > thin + kThinSlack) continue;
                    const float h = SampleTerrainHeight(terrain, fx, fz);
                    if (h - waterLevel <= 0.8f - kShoreSlack) continue;
                    if (!frustum.IsSphereVisible({fx, h, fz}, kTuftReach)) continue;
                    out.push_back({static_cast<int32_t>(cx), static_cast<int32_t>(cz)});
                }
        }
}

}  // namespace eng
