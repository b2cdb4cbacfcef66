/*
 * Rasterises trail segments into a byte mask on the CPU. Each trail is bounded to a texel
 * rectangle, and each texel there takes its coverage from its distance to the segment. Results
 * merge into the shared mask by maximum, so the order of trails does not matter.
 */
#include "platform/services/render/ground_marks.h"

#include <algorithm>
#include <cmath>

namespace eng {

void PaintTrails(std::span<const RenderTrail> trails, Vec3 origin, float extentX, float extentZ, int size,
                 std::vector<uint8_t>& mask) {
    // A size of zero or less gives an empty mask; a bad extent still returns it cleared.
    mask.assign(static_cast<size_t>(size) * static_cast<size_t>(std::max(size, 0)), 0);
    if (size < 1 || !(extentX > 0) || !(extentZ > 0)) return;
    // Texel i's centre lies at (i + 0.5) steps, as a texture samples it.
    const float stepX = extentX / static_cast<float>(size), stepZ = extentZ / static_cast<float>(size);
    for (const RenderTrail& t : trails) {
        const float half = t.width * 0.5f;
        if (!(half > 0)) continue;
        const Vec2 a = t.from, b = t.to;
        const float dx = b.x - a.x, dz = b.y - a.y, len2 = dx * dx + dz * dz;
        // Only the texels within reach of this segment.
        auto column = [&](float x) { return static_cast<int>(std::floor((x - origin.x) / stepX - 0.5f)); };
        auto row = [&](float z) { return static_cast<int>(std::floor((z - origin.z) / stepZ - 0.5f)); };
        // Clamping keeps the indices inside the mask; a trail wholly outside leaves an empty
        // range.
        const int x0 = std::max(0, column(std::min(a.x, b.x) - half)),
                  x1 = std::min(size - 1, column(std::max(a.x, b.x) + half) + 1);
        const int z0 = std::max(0, row(std::min(a.y, b.y) - half)),
                  z1 = std::min(size - 1, row(std::max(a.y, b.y) + half) + 1);
        for (int iz = z0; iz <= z1; ++iz) {
            const float z = origin.z + (static_cast<float>(iz) + 0.5f) * stepZ;
            for (int ix = x0; ix <= x1; ++ix) {
                const float x = origin.x + (static_cast<float>(ix) + 0.5f) * stepX;
                // Nearest point along the segment, clamped to its ends so they come out round; a
                // zero-length trail paints a disc.
                const float s = len2 > 0 ? std::clamp(((x - a.x) * dx + (z - a.y) * dz) / len2, 0.0f, 1.0f) : 0.0f;
                const float px = a.x + dx * s - x, pz = a.y + dz * s - z;
                const float d = std::sqrt(px * px + pz * pz) / half;
                if (d >= 1) continue;
                // Full across the middle half, easing out to the edge.
                const float e = std::clamp((1 - d) * 2, 0.0f, 1.0f);
                // Smoothstep: for width 2 at distance 0.75, e is 0.5 and cover 0.5, stored as 128.
                const float cover = e * e * (3 - 2 * e);
                uint8_t& m = mask[static_cast<size_t>(iz) * static_cast<size_t>(size) + static_cast<size_t>(ix)];
                m = std::max(m, static_cast<uint8_t>(cover * 255.0f + 0.5f));
            }
        }
    }
}

}  // namespace eng
