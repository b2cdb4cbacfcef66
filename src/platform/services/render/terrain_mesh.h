// Height-field terrain as a triangle grid with smooth normals. Colouring by
// height and slope happens in the shader, so the mesh carries only shape.
#pragma once

#include <vector>

#include "platform/services/render/mesh_builder.h"
#include "platform/services/render/render_types.h"

namespace eng {

// Grids finer than this many cells a side are decimated: the software
// rasteriser pays per vertex and a 256-cell grid already holds 130k triangles.
inline constexpr int kTerrainMaxCells = 256;

// Square blocks of the grid, each a contiguous run of the mesh's indices
// with a sphere round it, so a pass draws only the blocks in its view.
inline constexpr int kTerrainBlockCells = 16;  // cells a side of a block

// Each block also has a coarser copy for the distance, a quarter the
// triangles: every other row and column of vertices inside, but all of the
// block's rim, so it meets a full or a coarse neighbour without a crack.
struct TerrainBlock {
    uint32_t firstIndex = 0, indexCount = 0;
    uint32_t coarseFirstIndex = 0, coarseIndexCount = 0;
    Vec3 center;
    float radius = 0;
};

// The indices are laid out block by block (row-major blocks, row-major
// cells within each), then the blocks' coarser copies in the same order;
// `blocks`, when given, gets one entry per block.
MeshData BuildTerrainMesh(const RenderTerrain& terrain, std::vector<TerrainBlock>* blocks = nullptr);

// Bilinear height in world units at world (x, z), clamped to the field's edge;
// origin.y when the terrain has no samples.
float SampleTerrainHeight(const RenderTerrain& terrain, float x, float z);

}  // namespace eng
