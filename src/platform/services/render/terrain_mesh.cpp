#include "platform/services/render/terrain_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eng {

namespace {

float At(const RenderTerrain& t, int col, int row) {
    col = Clamp(col, 0, t.resolution - 1);
    row = Clamp(row, 0, t.resolution - 1);
    return t.heights[static_cast<size_t>(row) * static_cast<size_t>(t.resolution) + static_cast<size_t>(col)];
}

// Appends the triangle (a, b, c) of grid vertices, wound to face up as the
// full grid's are.
void AddUpTriangle(MeshData& mesh, int n, uint32_t a, uint32_t b, uint32_t c) {
    const auto col = [n](uint32_t v) { return static_cast<int>(v) % n; };
    const auto row = [n](uint32_t v) { return static_cast<int>(v) / n; };
    const int turn = (col(b) - col(a)) * (row(c) - row(a)) - (row(b) - row(a)) * (col(c) - col(a));
    if (turn > 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A block `rows` x `cols` cells from (br, bc) at half the resolution. Each
// coarse cell on the block's rim keeps the in-between vertex of its rim side
// (fanned from its far corner), so the block's edge is the same line of
// vertices a full neighbour has and nothing cracks open between them. A
// block of odd or few cells stays full.
void AddCoarseBlock(MeshData& mesh, int n, int br, int bc, int rows, int cols) {
    const auto at = [n](int r, int c) { return static_cast<uint32_t>(r * n + c); };
    if (rows % 2 != 0 || cols % 2 != 0 || rows < 4 || cols < 4) {
        for (int r = br; r < br + rows; ++r)
            for (int c = bc; c < bc + cols; ++c) {
                AddUpTriangle(mesh, n, at(r, c), at(r + 1, c), at(r + 1, c + 1));
                AddUpTriangle(mesh, n, at(r, c), at(r + 1, c + 1), at(r, c + 1));
            }
        return;
    }
    for (int i = 0; i < rows / 2; ++i)
        for (int j = 0; j < cols / 2; ++j) {
            const int r = br + 2 * i, c = bc + 2 * j;
            const bool top = i == 0, bottom = i == rows / 2 - 1, left = j == 0, right = j == cols / 2 - 1;
            // The cell's outline, round from its first corner, with the rim's
            // in-between vertices.
            std::array<uint32_t, 8> loop{};
            size_t count = 0;
            loop[count++] = at(r, c);
            if (top) loop[count++] = at(r, c + 1);
            loop[count++] = at(r, c + 2);
            if (right) loop[count++] = at(r + 1, c + 2);
            loop[count++] = at(r + 2, c + 2);
            if (bottom) loop[count++] = at(r + 2, c + 1);
            loop[count++] = at(r + 2, c);
            if (left) loop[count++] = at(r + 1, c);
            // Fanned from the corner away from the rim (at most one side of
            // each pair is on it: a block is at least two coarse cells a side).
            const uint32_t pivot = at(top ? r + 2 : r, left ? c + 2 : c);
            size_t k = 0;
            while (loop[k] != pivot) ++k;
            for (size_t s = 1; s + 1 < count; ++s)
                AddUpTriangle(mesh, n, pivot, loop[(k + s) % count], loop[(k + s + 1) % count]);
        }
}

}  // namespace

MeshData BuildTerrainMesh(const RenderTerrain& t, std::vector<TerrainBlock>* blocks) {
    MeshData mesh;
    if (t.resolution < 2 || t.heights == nullptr) return mesh;
    const int cells = t.resolution - 1;
    const int step = (cells + kTerrainMaxCells - 1) / kTerrainMaxCells;
    const int n = cells / step + 1;  // samples per side actually used
    const float dx = t.sizeX / static_cast<float>(cells), dz = t.sizeZ / static_cast<float>(cells);
    mesh.vertices.reserve(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int col = std::min(c * step, cells), row = std::min(r * step, cells);
            const float h = At(t, col, row);
            // Central differences over the used spacing.
            const float hx = (At(t, col + step, row) - At(t, col - step, row)) / (2 * dx * static_cast<float>(step));
            const float hz = (At(t, col, row + step) - At(t, col, row - step)) / (2 * dz * static_cast<float>(step));
            const Vec3 normal = Normalize(Vec3{-hx, 1, -hz});
            MeshVertex v{
                {t.origin.x + static_cast<float>(col) * dx, t.origin.y + h, t.origin.z + static_cast<float>(row) * dz},
                {normal.x, normal.y, normal.z},
                {255, 255, 255, 255}};
            mesh.vertices.push_back(v);
        }
    mesh.indices.reserve(static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1) * 9);
    if (blocks) blocks->clear();
    for (int br = 0; br + 1 < n; br += kTerrainBlockCells)
        for (int bc = 0; bc + 1 < n; bc += kTerrainBlockCells) {
            TerrainBlock block;
            block.firstIndex = static_cast<uint32_t>(mesh.indices.size());
            Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
            for (int r = br; r + 1 < n && r < br + kTerrainBlockCells; ++r)
                for (int c = bc; c + 1 < n && c < bc + kTerrainBlockCells; ++c) {
                    const uint32_t a = static_cast<uint32_t>(r * n + c), b = a + 1;
                    const uint32_t d = a + static_cast<uint32_t>(n), e = d + 1;
                    // Outward (up) by the mesh winding rule: Cross(b - a, c - a) up.
                    mesh.indices.insert(mesh.indices.end(), {a, d, e, a, e, b});
                    for (uint32_t corner : {a, b, d, e}) {
                        const float* p = mesh.vertices[corner].position;
                        for (int k = 0; k < 3; ++k) {
                            lo[k] = std::min(lo[k], p[k]);
                            hi[k] = std::max(hi[k], p[k]);
                        }
                    }
                }
            block.indexCount = static_cast<uint32_t>(mesh.indices.size()) - block.firstIndex;
            block.center = (lo + hi) * 0.5f;
            block.radius = Length(hi - lo) * 0.5f;
            if (blocks) blocks->push_back(block);
        }
    // The coarser copies, after every full block.
    size_t k = 0;
    for (int br = 0; br + 1 < n; br += kTerrainBlockCells)
        for (int bc = 0; bc + 1 < n; bc += kTerrainBlockCells, ++k) {
            const uint32_t first = static_cast<uint32_t>(mesh.indices.size());
            AddCoarseBlock(mesh, n, br, bc, std::min(kTerrainBlockCells, n - 1 - br),
                           std::min(kTerrainBlockCells, n - 1 - bc));
            if (!blocks) continue;
            (*blocks)[k].coarseFirstIndex = first;
            (*blocks)[k].coarseIndexCount = static_cast<uint32_t>(mesh.indices.size()) - first;
        }
    return mesh;
}

float SampleTerrainHeight(const RenderTerrain& t, float x, float z) {
    if (t.resolution < 2 || t.heights == nullptr) return t.origin.y;
    const int cells = t.resolution - 1;
    const float u = Clamp((x - t.origin.x) / t.sizeX, 0.0f, 1.0f) * static_cast<float>(cells);
    const float v = Clamp((z - t.origin.z) / t.sizeZ, 0.0f, 1.0f) * static_cast<float>(cells);
    const int c0 = std::min(static_cast<int>(u), cells - 1), r0 = std::min(static_cast<int>(v), cells - 1);
    const float fu = u - static_cast<float>(c0), fv = v - static_cast<float>(r0);
    const float h0 = At(t, c0, r0) + (At(t, c0 + 1, r0) - At(t, c0, r0)) * fu;
    const float h1 = At(t, c0, r0 + 1) + (At(t, c0 + 1, r0 + 1) - At(t, c0, r0 + 1)) * fu;
    return t.origin.y + h0 + (h1 - h0) * fv;
}

}  // namespace eng
