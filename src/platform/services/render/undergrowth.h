// Which grass tufts round the eye a frame draws. The undergrowth is a grid of
// cells round the eye, one tuft a cell, each shaped on the GPU from a hash of
// its cell; beyond the middle of the grid most cells are thinned out. Picking
// the survivors here, before their vertices are shaded, spares a software
// rasteriser the two thirds of the grid that would only be thrown away.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/services/render/render_types.h"
#include "platform/services/render/view_volume.h"

namespace eng {

// Tufts reach out to this radius round the eye; a full density puts one tuft
// every kGrassCell metres.
inline constexpr float kGrassRadius = 28;
inline constexpr float kGrassCell = 0.5f;
inline constexpr int kMaxGrassCells = 160;  // per side of the grid
inline constexpr size_t kMaxTufts = size_t{kMaxGrassCells} * kMaxGrassCells;

// A tuft's cell in whole cells from the world's origin.
struct TuftCell {
    int32_t x = 0, z = 0;
};

struct TuftGrid {
    float cellSize = 0;  // metres
    int cells = 0;       // per side
    float radius = 0;    // where the last tufts end
    float originX = 0, originZ = 0;  // the grid's first cell, in whole cells

    // The grid round `eye` at an undergrowth density of 0..1.
    static TuftGrid Around(Vec3 eye, float density);
};

// The hash the grass shader shapes a tuft with (kGrassVertex's Hash), in the
// same float steps.
float TuftHash(float x, float y);

// Appends to `out` (cleared first) every cell of `grid` whose tuft the
// shader would draw and that may be in view: inside the radius, not thinned
// out, above the water's edge. The shader repeats these tests exactly (and
// adds the baked fields'), so what is kept errs towards drawing. `out` needs
// no more room than kMaxTufts; reserve that once and this never allocates.
void GatherTufts(const TuftGrid& grid, const RenderTerrain& terrain, const Frustum& frustum, Vec3 eye,
                 float waterLevel, std::vector<TuftCell>& out);

}  // namespace eng
