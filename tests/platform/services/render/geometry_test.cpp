// Mesh construction, terrain meshes and the camera/light volumes: the CPU
// geometry the renderer relies on, tested without a GL context.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <cmath>
#include <vector>

#include "platform/services/render/mesh_builder.h"
#include "platform/services/render/rig.h"
#include "platform/services/render/terrain_mesh.h"
#include "platform/services/render/view_volume.h"

using namespace eng;

namespace {

Vec3 Pos(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
Vec3 Nrm(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

// Counts triangles whose winding disagrees with their vertex normals. The
// renderer culls by winding, so any such face would vanish from outside.
int CountInwardTriangles(const MeshData& mesh) {
    int bad = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
        const Vec3 face = Cross(Pos(b) - Pos(a), Pos(c) - Pos(a));
        if (Length(face) < 1e-7f) continue;  // degenerate sliver at a pole or cone tip
        if (Dot(face, Nrm(a) + Nrm(b) + Nrm(c)) <= 0) ++bad;
    }
    return bad;
}

}  // namespace

TEST(MeshBuilder, EveryPrimitiveWindsItsFacesOutward) {
    MeshData mesh;
    MeshBuilder b(mesh);
    b.Box({1, 2, 3}, {1, 2, 0.5f});
    b.Cylinder({0, 0, 0}, 0.5f, 0.2f, 1.5f);
    b.Cylinder({2, 0, 0}, 0.5f, 0.0f, 1.0f);  // cone
    b.Ellipsoid({0, 3, 0}, {1, 0.5f, 2});
    b.Capsule({0, -3, 0}, 0.4f, 2.0f);
    b.Limb({0, 0, 0}, {1, -1, 2}, 0.3f, 0.1f);
    b.PlaneY({0, 0, 0}, {2, 3});
    const std::array<Vec2, 6> lShape{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}};
    b.ExtrudeX(lShape, 0, 0.5f);
    std::array<Vec2, 6> reversed = lShape;
    std::reverse(reversed.begin(), reversed.end());
    b.ExtrudeX(reversed, 3, 0.5f);
    ASSERT_FALSE(mesh.indices.empty());
    EXPECT_EQ(CountInwardTriangles(mesh), 0);
}

TEST(MeshBuilder, TransformPlacesPartsAndRotatesNormals) {
    MeshData mesh;
    MeshBuilder b(mesh);
    b.SetTransform(Mat4::TRS({10, 0, 0}, Quat::Euler(0, 90, 0), Vec3::One()));
    b.PlaneY({0, 0, 0}, {2, 2});
    b.SetTransform(Mat4::Rotation(Quat::Euler(90, 0, 0)));  // up tips to face forward
    b.PlaneY({0, 0, 0}, {1, 1});
    Vec3 lo, hi;
    mesh.Bounds(lo, hi);
    EXPECT_NEAR(lo.x, -0.5f, 1e-4f);
    EXPECT_NEAR(hi.x, 11.0f, 1e-4f);
    EXPECT_NEAR(mesh.vertices[0].normal[1], 1.0f, 1e-5f);
    EXPECT_NEAR(mesh.vertices.back().normal[2], 1.0f, 1e-5f);
}

TEST(TriangulatePolygon, CoversConcaveOutlinesExactlyInEitherWinding) {
    const std::vector<Vec2> lShape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};  // area 3
    for (bool reverse : {false, true}) {
        std::vector<Vec2> p = lShape;
        if (reverse) std::reverse(p.begin(), p.end());
        const std::vector<uint32_t> tris = TriangulatePolygon(p);
        ASSERT_EQ(tris.size(), (p.size() - 2) * 3);
        float area = 0;
        for (size_t t = 0; t < tris.size(); t += 3) {
            const Vec2 a = p[tris[t]], b = p[tris[t + 1]], c = p[tris[t + 2]];
            const float signedArea = 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
            EXPECT_GT(signedArea, 0) << "triangles come out counter-clockwise";
            area += signedArea;
        }
        EXPECT_NEAR(area, 3.0f, 1e-5f);
    }
}

TEST(TerrainMesh, FollowsTheHeightsWithUpwardNormals) {
    // A ramp rising 1 unit per unit along X over a 4 x 4 field of 5 x 5 samples.
    std::vector<float> heights(25);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) heights[r * 5 + c] = static_cast<float>(c);
    const RenderTerrain t{5, 4, 4, {10, 2, -2}, heights.data(), 1};
    const MeshData mesh = BuildTerrainMesh(t);
    ASSERT_EQ(mesh.vertices.size(), 25u);
    // The full grid, then its coarser copy (one 4 x 4 block: four cells of
    // four triangles each, fanned round their rim's in-between vertices).
    EXPECT_EQ(mesh.indices.size(), 4u * 4u * 6u + 4u * 4u * 3u);
    EXPECT_EQ(CountInwardTriangles(mesh), 0);
    const MeshVertex& mid = mesh.vertices[2 * 5 + 2];
    EXPECT_FLOAT_EQ(mid.position[0], 12);
    EXPECT_FLOAT_EQ(mid.position[1], 4);
    EXPECT_FLOAT_EQ(mid.position[2], 0);
    // 45 degree slope facing -X.
    EXPECT_NEAR(mid.normal[0], -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(mid.normal[1], std::sqrt(0.5f), 1e-4f);

    struct Case {
        float x, z, expected;
    };
    const Case cases[] = {{12.5f, 0, 2 + 2.5f}, {10, -2, 2}, {-50, 0, 2}, {99, 99, 2 + 4}};
    for (const Case& c : cases) EXPECT_NEAR(SampleTerrainHeight(t, c.x, c.z), c.expected, 1e-4f) << c.x << "," << c.z;
}

TEST(TerrainMesh, CoarserBlocksCoverTheSameGroundAndMeetTheirNeighboursWithoutCracks) {
    // 39 cells a side: blocks of 16, 16 and a last one of 7, on rolling heights.
    const int res = 40;
    std::vector<float> heights(static_cast<size_t>(res) * res);
    for (int r = 0; r < res; ++r)
        for (int c = 0; c < res; ++c) heights[static_cast<size_t>(r * res + c)] = std::sin(0.7f * c) + std::cos(0.5f * r);
    std::vector<TerrainBlock> blocks;
    const MeshData mesh = BuildTerrainMesh({res, 39, 39, {}, heights.data(), 1}, &blocks);
    ASSERT_EQ(blocks.size(), 9u);
    EXPECT_EQ(CountInwardTriangles(mesh), 0);
    // The edges a run of triangles uses once: its outline.
    auto outline = [&mesh](uint32_t first, uint32_t count) {
        std::map<std::pair<uint32_t, uint32_t>, int> uses;
        for (uint32_t t = first; t < first + count; t += 3)
            for (int k = 0; k < 3; ++k) {
                uint32_t a = mesh.indices[t + k], b = mesh.indices[t + (k + 1) % 3];
                if (a > b) std::swap(a, b);
                ++uses[{a, b}];
            }
        std::set<std::pair<uint32_t, uint32_t>> once;
        for (const auto& [edge, n] : uses)
            if (n == 1) once.insert(edge);
        return once;
    };
    auto area = [&mesh](uint32_t first, uint32_t count) {
        float sum = 0;
        for (uint32_t t = first; t < first + count; t += 3) {
            const Vec3 a = Pos(mesh.vertices[mesh.indices[t]]), b = Pos(mesh.vertices[mesh.indices[t + 1]]);
            const Vec3 c = Pos(mesh.vertices[mesh.indices[t + 2]]);
            sum += 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
        }
        return sum;
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TerrainBlock& b = blocks[i];
        EXPECT_NEAR(area(b.coarseFirstIndex, b.coarseIndexCount), area(b.firstIndex, b.indexCount), 1e-2f) << i;
        // Every vertex of the full block's rim is on the coarse one's, so a
        // full and a coarse neighbour share each edge piece.
        EXPECT_EQ(outline(b.coarseFirstIndex, b.coarseIndexCount), outline(b.firstIndex, b.indexCount)) << i;
    }
    // 16 x 16 cells: 512 triangles in full, 160 coarse; 7 wide stays full.
    EXPECT_EQ(blocks[0].indexCount / 3, 512u);
    EXPECT_EQ(blocks[0].coarseIndexCount / 3, 160u);
    EXPECT_EQ(blocks[2].coarseIndexCount, blocks[2].indexCount);
}

TEST(TerrainMesh, DecimatesFieldsFinerThanTheCellLimit) {
    const int res = kTerrainMaxCells * 2 + 1;
    std::vector<float> heights(static_cast<size_t>(res) * res, 1.0f);
    const MeshData mesh = BuildTerrainMesh({res, 100, 100, {}, heights.data(), 0});
    const size_t side = kTerrainMaxCells + 1;
    EXPECT_EQ(mesh.vertices.size(), side * side);
    Vec3 lo, hi;
    mesh.Bounds(lo, hi);
    EXPECT_FLOAT_EQ(hi.x, 100);
    EXPECT_FLOAT_EQ(hi.z, 100);
    EXPECT_TRUE(BuildTerrainMesh({1, 1, 1, {}, heights.data(), 0}).vertices.empty());
}

TEST(ViewVolume, PerspectiveIsLeftHandedAndCullsBehindTheCamera) {
    RenderCamera cam;
    cam.position = {5, 1, 0};
    cam.rotation = Quat::Euler(0, 90, 0);  // looking along +X
    cam.nearClip = 0.5f;
    cam.farClip = 100;
    const Mat4 vp = CameraProjection(cam, 16.0f / 9.0f) * Mat4::View(cam.position, cam.rotation);
    float clip[4];
    vp.TransformClip({5.5f, 1, 0}, clip);
    EXPECT_NEAR(clip[2] / clip[3], -1, 1e-4f);  // on the near plane
    vp.TransformClip({105, 1, 0}, clip);
    EXPECT_NEAR(clip[2] / clip[3], 1, 1e-4f);
    vp.TransformClip({15, 1, 2}, clip);  // ahead and to the camera's right (-Z is left when facing +X)
    EXPECT_LT(clip[0] / clip[3], 0.0f);

    const Frustum f = Frustum::FromViewProj(vp);
    struct Case {
        Vec3 p;
        float r;
        bool visible;
    };
    const Case cases[] = {
        {{20, 1, 0}, 0.5f, true},    // straight ahead
        {{-5, 1, 0}, 1.0f, false},   // behind
        {{200, 1, 0}, 1.0f, false},  // past the far plane
        {{5.2f, 1, 0}, 0.5f, true},  // straddling the near plane
        {{20, 1, 60}, 1.0f, false},  // far off to the side
        {{20, 1, 60}, 60.0f, true},  // ...unless it is huge
    };
    for (const Case& c : cases) EXPECT_EQ(f.IsSphereVisible(c.p, c.r), c.visible) << c.p.x << "," << c.p.z;
    // The view matrix undoes the camera's placement.
    const Vec3 back = Mat4::View(cam.position, cam.rotation)
                          .TransformPoint(Mat4::TRS(cam.position, cam.rotation, Vec3::One()).TransformPoint({1, 2, 3}));
    EXPECT_NEAR(Length(back - Vec3{1, 2, 3}), 0, 1e-4f);
}

TEST(ViewVolume, ShadowVolumeCoversTheGroundAheadAndMapsItIntoTheTexture) {
    RenderCamera cam;
    cam.position = {0, 2, 0};
    const ShadowView s = ComputeShadowView(cam, {0.3f, 0.8f, -0.5f}, 60, 1024);
    for (Vec3 p : {Vec3{0, 0, 10}, Vec3{20, 0, 25}, Vec3{0, 15, 5}}) {
        EXPECT_TRUE(IsInShadowVolume(s, p, 0)) << p.x << "," << p.z;
        float clip[4];
        s.viewProj.TransformClip(p, clip);
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(clip[i] / clip[3]), 1.0f);
    }
    EXPECT_FALSE(IsInShadowVolume(s, {0, 0, -80}, 1));
    EXPECT_FALSE(IsInShadowVolume(s, {200, 0, 10}, 1));
    // A straight-down sun must not break the light basis.
    const ShadowView noon = ComputeShadowView(cam, {0, 1, 0}, 60, 1024);
    EXPECT_TRUE(IsInShadowVolume(noon, {0, 0, 10}, 0));
}
