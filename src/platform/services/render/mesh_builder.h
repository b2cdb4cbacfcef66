// CPU-side mesh construction from simple parts: boxes, cylinders and cones,
// ellipsoids, capsules, limbs between two points and extruded profiles. Every
// procedural model and the generic shapes are made with this; the GPU side
// (mesh_atlas.h) uploads the result once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/services/render/mat4.h"

namespace eng {

struct MeshVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
};
static_assert(sizeof(MeshVertex) == 28, "the vertex layout in mesh_atlas.cpp relies on this");

struct MeshData {
    std::vector<MeshVertex> vertices;
    // Triangles wound so that Cross(b - a, c - a) points out of the surface;
    // in the left-handed frame that looks clockwise from outside (glFrontFace(GL_CW)).
    std::vector<uint32_t> indices;

    // Axis-aligned bounds of the vertices; zero when empty.
    void Bounds(Vec3& lo, Vec3& hi) const;
};

class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(out) {}

    // Placement applied to every following part (rigid plus uniform scale
    // keeps normals right).
    void SetTransform(const Mat4& m) { transform_ = m; }
    void ResetTransform() { transform_ = Mat4::Identity(); }
    void SetColor(Color c) { color_ = c; }

    void Box(Vec3 center, Vec3 size);
    // Along +Y from `base`; a zero top radius makes a cone. No caps on a
    // zero-radius end.
    void Cylinder(Vec3 base, float bottomRadius, float topRadius, float height, int segments = 10);
    void Ellipsoid(Vec3 center, Vec3 radii, int segments = 12, int rings = 8);
    // Standing on Y, `height` end to end including the caps.
    void Capsule(Vec3 center, float radius, float height, int segments = 12);
    // A tapered round limb from `a` to `b`.
    void Limb(Vec3 a, Vec3 b, float radiusA, float radiusB, int segments = 8);
    // A side outline extruded across X: each point is Vec2{z, y}, the slab is
    // `width` thick centred on `centerX`. Any simple polygon, either winding.
    // Without `walls` only the two faces are built (a thin leaf seen from
    // afar, whose edge would be under a pixel).
    void ExtrudeX(std::span<const Vec2> profileZY, float centerX, float width, bool walls = true);
    // A quad facing +Y, `size` X by Z.
    void PlaneY(Vec3 center, Vec2 size);

private:
    uint32_t AddVertex(Vec3 p, Vec3 n);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Body of Cylinder in a local frame given by `frame`.
    void Tube(const Mat4& frame, float r0, float r1, float height, int segments);

    MeshData& out_;
    Mat4 transform_;
    Color color_;
};

// Ear-clipping triangulation of a simple polygon; indices into `points`,
// counter-clockwise in the plane of the points. Exposed for tests.
std::vector<uint32_t> TriangulatePolygon(std::span<const Vec2> points);

}  // namespace eng
