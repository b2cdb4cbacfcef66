// Trails painted on the ground: a coverage mask over the terrain's extent,
// 1 on a trail's centre line easing to 0 at its edge. The terrain shader
// shows bare earth where it is high and the undergrowth keeps off wherever it
// is above 0, so a trail a level lays out between places reads as a worn
// path. Built on the CPU when the trails change, uploaded as one texture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/services/render/render_types.h"

namespace eng {

// Fills `mask` (size x size bytes, rows along +Z, columns along +X, over
// `origin`.xz .. + `extentX`, `extentZ`, texel centres where a texture
// sampling that square finds them) with the trails' coverage. The mask keeps its capacity between calls.
void PaintTrails(std::span<const RenderTrail> trails, Vec3 origin, float extentX, float extentZ, int size,
                 std::vector<uint8_t>& mask);

}  // namespace eng
