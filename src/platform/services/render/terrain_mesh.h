// Height-field terrain as a triangle grid with smooth normals. Colouring by
// height and slope happens in the shader, so the mesh carries only shape.
#pragma once

#include "platform/services/render/mesh_builder.h"
#include "platform/services/render/render_types.h"

namespace eng {

// Grids finer than this many cells a side are decimated: the software
// rasteriser pays per vertex and a 256-cell grid already holds 130k triangles.
inline constexpr int kTerrainMaxCells = 256;

MeshData BuildTerrainMesh(const RenderTerrain& terrain);

// Bilinear height in world units at world (x, z), clamped to the field's edge;
// origin.y when the terrain has no samples.
float SampleTerrainHeight(const RenderTerrain& terrain, float x, float z);

}  // namespace eng
