// GLSL 330 core sources. Vertex attribute locations are shared with
// mesh_atlas.cpp: 0 position, 1 normal, 2 colour, 3-6 instance matrix
// columns, 7 instance tint.
#pragma once

namespace eng::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kRainVertex;
extern const char* const kRainFragment;
extern const char* const kGrassVertex;
extern const char* const kGrassFragment;

// Values of the lit shader's uMode.
inline constexpr int kModeVertexColor = 0;
inline constexpr int kModeTerrain = 1;
inline constexpr int kModeWater = 2;

}  // namespace eng::shaders
