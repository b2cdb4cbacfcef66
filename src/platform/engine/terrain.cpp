/*
 * Builds an n by n grid of heights from four octaves of seeded noise, then flattens the centre,
 * lowers the edges and cuts the river, each step working on the result of the one before. HeightAt
 * interpolates between the stored samples, and NormalAt takes its slopes from HeightAt. Awake does
 * the first build; after a later change to a field, call Rebuild before reading heights, above all
 * for `resolution`, which HeightAt uses to index the grid.
 */
#include "platform/engine/terrain.h"

#include <cmath>

namespace eng {

namespace {

// Smooth value noise from an integer hash: repeatable for a seed on every machine.
float Hash(int x, int z, int seed) {
    // Unsigned arithmetic wraps on overflow, where signed would be undefined; negative cells
    // convert modulo 2^32.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the result lies in 0..1, both ends included.
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

// The slope is zero at 0 and 1, so noise cells and blend bands join without a crease.
float Smooth(float t) { return t * t * (3 - 2 * t); }

float ValueNoise(float x, float z, int seed) {
    // A plain cast would round toward zero; floor puts x = -0.3 in cell -1 with fraction 0.7.
    int xi = static_cast<int>(std::floor(x)), zi = static_cast<int>(std::floor(z));
    float fx = Smooth(x - static_cast<float>(xi)), fz = Smooth(z - static_cast<float>(zi));
    float a = Hash(xi, zi, seed), b = Hash(xi + 1, zi, seed);
    float c = Hash(xi, zi + 1, seed), d = Hash(xi + 1, zi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

// Distance from (x, z) to a polyline of points, in the plane.
float PolylineDistance(const std::vector<Vec2>& line, float x, float z) {
    // Holds a squared distance. Fewer than two points would leave it unchanged, so both callers
    // test the size first.
    float best = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a = line[i], b = line[i + 1];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float len2 = dx * dx + dz * dz;
        // Projects the point onto the segment; the clamp below makes an end point count for
        // anything beyond it. A repeated point has len2 = 0 and takes t = 0 instead of dividing by
        // zero.
        float t = len2 > 0 ? ((x - a.x) * dx + (z - a.y) * dz) / len2 : 0;
        t = Clamp01(t);
        const float px = a.x + dx * t - x, pz = a.y + dz * t - z;
        best = std::min(best, px * px + pz * pz);
    }
    return std::sqrt(best);
}

}  // namespace

void Terrain::Describe(TypeBuilder<Terrain>& t) {
    // A side of 0 would make every sample the same point and the height grid empty.
    t.field("size", &Terrain::size, [](const Vec2& v, std::string& err) {
        if (v.x >= 1 && v.y >= 1 && v.x <= 100000 && v.y <= 100000) return true;
        err = "each side must be from 1 to 100000 world units";
        return false;
    });
    t.field("resolution", &Terrain::resolution, [](const int& n, std::string& err) {
        if (n >= 2 && n <= 1025) return true;
        err = "must be from 2 to 1025 samples per side";
        return false;
    });
    t.field("hillHeight", &Terrain::hillHeight);
    t.field("hillScale", &Terrain::hillScale);
    t.field("seed", &Terrain::seed);
    t.field("flatRadius", &Terrain::flatRadius);
    t.field("shoreWidth", &Terrain::shoreWidth);
    t.field("waterLevel", &Terrain::waterLevel);
    t.field("shoreDepth", &Terrain::shoreDepth);
    t.field("riverPath", &Terrain::riverPath);
    t.field("riverWidth", &Terrain::riverWidth);
    t.field("riverDepth", &Terrain::riverDepth);
    t.field("riverBankWidth", &Terrain::riverBankWidth);
    t.op("Rebuild", &Terrain::Rebuild);
}

void Terrain::Awake() { Rebuild(); }

Vec3 Terrain::origin() const {
    Vec3 p = transform().position();
    return {p.x - size.x * 0.5f, p.y, p.z - size.y * 0.5f};
}

void Terrain::Rebuild() {
    // Code can set the field without the check in Describe, and n - 1 below must not be 0.
    resolution = Clamp(resolution, 2, 1025);
    const int n = resolution;
    heights_.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f);
    const float halfX = size.x * 0.5f, halfZ = size.y * 0.5f;
    const bool river = riverWidth > 0 && riverPath.size() >= 2;
    const float bank = std::max(riverBankWidth, 0.0f);
    for (int iz = 0; iz < n; ++iz) {
        for (int ix = 0; ix < n; ++ix) {
            // Dividing by n - 1 puts the first and last samples on the edges: 400 units with 129
            // samples gives a spacing of 3.125.
            float lx = -halfX + size.x * static_cast<float>(ix) / static_cast<float>(n - 1);
            float lz = -halfZ + size.y * static_cast<float>(iz) / static_cast<float>(n - 1);
            float s = hillScale > 1 ? hillScale : 1;
            float h = 0, amp = 1, freq = 1, norm = 0;
            for (int o = 0; o < 4; ++o) {
                h += amp * ValueNoise(lx / s * freq, lz / s * freq, seed + o * 101);
                norm += amp;
                amp *= 0.5f;
                freq *= 2.0f;
            }
            // norm is 1.875, which brings the sum back to 0..1. A hillHeight of 14 then gives
            // heights from -4.9 to 9.1.
            h = (h / norm - 0.35f) * hillHeight;
            // Flatten the middle so the play area is open ground.
            float r = std::sqrt(lx * lx + lz * lz);
            if (flatRadius > 0) {
                // Hills return in full at twice flatRadius: with 40, r = 60 gives t = 0.5 and half
                // the height.
                float t = Clamp01((r - flatRadius) / flatRadius);
                h *= Smooth(t);
            }
            // Fall below the water at the edges.
            float edge = std::min(halfX - std::fabs(lx), halfZ - std::fabs(lz));
            if (shoreWidth > 0 && edge < shoreWidth) {
                float t = Smooth(Clamp01(edge / shoreWidth));
                float low = waterLevel - shoreDepth;
                // At the very edge h equals low, -6.5 with the defaults; at shoreWidth it is
                // unchanged.
                h = low + (h - low) * t;
            }
            // Cut the river's channel: a flat bed, then banks that ease back up.
            if (river) {
                const float d = PolylineDistance(riverPath, lx, lz) - riverWidth * 0.5f;
                const float bed = waterLevel - riverDepth;
                if (d <= 0) {
                    h = std::min(h, bed);
                } else if (d < bank) {
                    const float t = Smooth(d / bank);
                    // The river may only lower ground, so h below the bed stays as it is. With h =
                    // 5, bed = -2.5 and d halfway across the bank, the result is 1.25.
                    h = std::min(h, bed + (std::max(h, bed) - bed) * t);
                }
            }
            heights_[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)] = h;
        }
    }
    ++version_;
}

float Terrain::HeightAt(float x, float z) const {
    if (heights_.empty()) return transform().position().y;
    const int n = resolution;
    Vec3 o = origin();
    float gx = Clamp((x - o.x) / size.x, 0.0f, 1.0f) * static_cast<float>(n - 1);
    float gz = Clamp((z - o.z) / size.y, 0.0f, 1.0f) * static_cast<float>(n - 1);
    // The cap keeps x0 + 1 inside the grid: at the far edge of 129 samples gx = 128 gives x0 = 127
    // and fx = 1.
    int x0 = std::min(static_cast<int>(gx), n - 2), z0 = std::min(static_cast<int>(gz), n - 2);
    float fx = gx - static_cast<float>(x0), fz = gz - static_cast<float>(z0);
    auto at = [&](int ix, int iz) {
        return heights_[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)];
    };
    float a = at(x0, z0), b = at(x0 + 1, z0), c = at(x0, z0 + 1), d = at(x0 + 1, z0 + 1);
    return o.y + (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

float Terrain::RiverDistance(float x, float z) const {
    if (riverWidth <= 0 || riverPath.size() < 2) return 1e30f;
    // riverPath is relative to the object's position, so that comes off first.
    const Vec3 p = transform().position();
    return PolylineDistance(riverPath, x - p.x, z - p.z);
}

Vec3 Terrain::NormalAt(float x, float z) const {
    // One grid step in x serves both axes. The differences span 2 * e, hence that y; flat ground
    // gives (0, 1, 0).
    const float e = size.x / static_cast<float>(resolution - 1);
    float hx = HeightAt(x + e, z) - HeightAt(x - e, z);
    float hz = HeightAt(x, z + e) - HeightAt(x, z - e);
    return Normalize(Vec3{-hx, 2 * e, -hz});
}

}  // namespace eng
