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
extern const char* const kBakeVertex;
extern const char* const kGroundFieldsFragment;

// The lit fragment shader is built once per surface, with defines put
// after its #version line: LIT_SURFACE 0 props, creatures and guns (their
// vertex colours), 1 the ground (its look made from where it is), 2 water;
// LIT_WET 1 adds the wet ground's sheen.

}  // namespace eng::shaders
