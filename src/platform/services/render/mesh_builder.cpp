/*
 * Turns simple shapes into coloured vertices and triangle indices, appended to one MeshData. Every
 * vertex passes through AddVertex, which bakes in the current transform and colour, so both must
 * be set before the shape is added. Cylinder and Limb are both Tube in different frames, and
 * ExtrudeX fills its faces with TriangulatePolygon. Faces that meet at a hard edge get their own
 * vertices, because a vertex holds only one normal.
 */
#include "platform/services/render/mesh_builder.h"

#include <cmath>

namespace eng {

namespace {

// Clamps first, so out-of-range colours can't wrap around. Rounding gives 128 for 0.5.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Shoelace sum, with j trailing one point behind i and starting at the last to close the outline.
// Positive means counter-clockwise: the square (0,0), (1,0), (1,1), (0,1) gives 1.
float SignedArea(std::span<const Vec2> p) {
    float a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
    return a * 0.5f;
}

// Twice the signed area of a, b, c: positive when c lies to the left of the line from a to b, zero
// when all three are in line.
float Cross2(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Expects a counter-clockwise triangle. Points on an edge count as inside.
bool InsideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// A frame whose Y axis runs from a to b.
Mat4 FrameAlong(Vec3 a, Vec3 b) {
    // a and b must be apart, or there is no direction to follow.
    const Vec3 y = Normalize(b - a);
    // Up is useless as a helper when the limb itself is nearly vertical, since the cross product
    // would shrink towards zero, so Right takes over.
    const Vec3 helper = std::fabs(y.y) < 0.95f ? Vec3::Up() : Vec3::Right();
    const Vec3 x = Normalize(Cross(helper, y));
    // Already unit length, as x and y are perpendicular unit vectors. This order keeps the frame
    // from mirroring, which would turn the triangles inside out.
    const Vec3 z = Cross(x, y);
    Mat4 m;
    const Vec3 cols[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m.m[c * 4] = cols[c].x;
        m.m[c * 4 + 1] = cols[c].y;
        m.m[c * 4 + 2] = cols[c].z;
    }
    m.m[12] = a.x;
    m.m[13] = a.y;
    m.m[14] = a.z;
    return m;
}

}  // namespace

void MeshData::Bounds(Vec3& lo, Vec3& hi) const {
    lo = hi = Vec3{};
    if (vertices.empty()) return;
    // Starts from a real vertex, not from zero, so a mesh far from the origin doesn't get the
    // origin pulled into its bounds.
    lo = hi = {vertices[0].position[0], vertices[0].position[1], vertices[0].position[2]};
    for (const MeshVertex& v : vertices)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v.position[i]);
            hi[i] = std::max(hi[i], v.position[i]);
        }
}

uint32_t MeshBuilder::AddVertex(Vec3 p, Vec3 n) {
    const Vec3 wp = transform_.TransformPoint(p);
    // Normals skip the translation and are renormalized to undo uniform scale. Non-uniform scale
    // would tilt them.
    const Vec3 wn = Normalize(transform_.TransformVector(n));
    MeshVertex v{{wp.x, wp.y, wp.z},
                 {wn.x, wn.y, wn.z},
                 {ToByte(color_.r), ToByte(color_.g), ToByte(color_.b), ToByte(color_.a)}};
    out_.vertices.push_back(v);
    return static_cast<uint32_t>(out_.vertices.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    out_.indices.insert(out_.indices.end(), {a, b, c});
}

// Four vertices per face, 24 in all, so that each face keeps its flat normal.
void MeshBuilder::Box(Vec3 c, Vec3 size) {
    const Vec3 h = size * 0.5f;
    // Each face: normal, and in-plane axes u, v with Cross(v, u) = normal.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        const Vec3 center = c + Scale(f.n, h);
        const Vec3 u = Scale(f.u, h), v = Scale(f.v, h);
        const uint32_t i0 = AddVertex(center - u - v, f.n);
        const uint32_t i1 = AddVertex(center + u - v, f.n);
        const uint32_t i2 = AddVertex(center + u + v, f.n);
        const uint32_t i3 = AddVertex(center - u + v, f.n);
        // From i0, the edges to i2 and i1 are 2u + 2v and 2u. Their cross product points along
        // Cross(v, u), the face normal, so changing a face's axes must keep that relation.
        AddTriangle(i0, i2, i1);
        AddTriangle(i0, i3, i2);
    }
}

// Builds along local +Y from y = 0 to `height`. The frame is nested inside the caller's transform,
// which is put back at the end so later parts aren't affected.
void MeshBuilder::Tube(const Mat4& frame, float r0, float r1, float height, int segments) {
    const Mat4 saved = transform_;
    transform_ = saved * frame;
    // Tilts the side normals to suit the taper: radius 1 shrinking to 0 over height 1 gives slope
    // 1, a normal 45 degrees upward. The minimum height avoids dividing by zero.
    const float slope = (r0 - r1) / std::max(height, 1e-4f);
    const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    // The last column repeats the first one's position, so the side loop needs no wrap-around: 8
    // segments make 9 bottom and top pairs.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float cs = std::cos(a), sn = std::sin(a);
        const Vec3 n = Normalize(Vec3{cs, slope, sn});
        AddVertex({cs * r0, 0, sn * r0}, n);
        AddVertex({cs * r1, height, sn * r1}, n);
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t b0 = first + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        AddTriangle(b0, t0, t1);
        AddTriangle(b0, t1, b1);
    }
    // Caps as fans.
    for (int cap = 0; cap < 2; ++cap) {
        const float r = cap == 0 ? r0 : r1;
        if (r <= 0) continue;
        const float y = cap == 0 ? 0 : height;
        const Vec3 n = cap == 0 ? Vec3{0, -1, 0} : Vec3{0, 1, 0};
        // Caps don't reuse the side vertices, since their normals point straight along the axis.
        const uint32_t centre = AddVertex({0, y, 0}, n);
        const uint32_t ring = static_cast<uint32_t>(out_.vertices.size());
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            AddVertex({std::cos(a) * r, y, std::sin(a) * r}, n);
        }
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = ring + i, b = ring + (i + 1) % segments;
            // The two caps face opposite ways, so their winding is opposite too.
            if (cap == 0) AddTriangle(centre, a, b);
            else AddTriangle(centre, b, a);
        }
    }
    transform_ = saved;
}

void MeshBuilder::Cylinder(Vec3 base, float bottomRadius, float topRadius, float height, int segments) {
    Tube(Mat4::Translation(base), bottomRadius, topRadius, height, segments);
}

void MeshBuilder::Limb(Vec3 a, Vec3 b, float radiusA, float radiusB, int segments) {
    Tube(FrameAlong(a, b), radiusA, radiusB, Length(b - a), segments);
}

// Rows run from the top pole to the bottom one, each with a repeated seam vertex. The defaults of
// 12 segments and 8 rings give 13 * 9 = 117 vertices and 168 triangles.
void MeshBuilder::Ellipsoid(Vec3 c, Vec3 r, int segments, int rings) {
    const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    for (int j = 0; j <= rings; ++j) {
        const float phi = kPi * static_cast<float>(j) / static_cast<float>(rings);  // 0 top
        for (int i = 0; i <= segments; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 unit{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            // Dividing by the radii gives the true surface normal; the plain sphere direction
            // would be wrong on a stretched shape. No radius may be zero.
            const Vec3 n = Normalize(Vec3{unit.x / r.x, unit.y / r.y, unit.z / r.z});
            AddVertex(c + Scale(unit, r), n);
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = first + j * row + i, b = a + 1, d = a + row, e = d + 1;
            // The rows at the poles are one point: the triangle with two
            // corners there has no area and is left out.
            if (j > 0) AddTriangle(a, b, e);
            if (j < rings - 1) AddTriangle(a, e, d);
        }
}

void MeshBuilder::Capsule(Vec3 c, float radius, float height, int segments) {
    // The straight part between the caps. If height is below twice the radius it becomes 0, and
    // the result is a sphere 2 * radius tall.
    const float body = std::max(0.0f, height - 2 * radius);
    const int half = std::max(2, segments / 4);
    const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    // With 12 segments, half is 3 and rings is 7: rows 0 to 3 form the top cap and rows 4 to 7 the
    // bottom one. Rows 3 and 4 both lie on the equator but are shifted apart by `body`, so the
    // band between them is the straight wall.
    const int rings = 2 * half + 1;  // top cap rows, then bottom cap rows
    for (int j = 0; j <= rings; ++j) {
        const bool top = j <= half;
        const float phi = top ? 0.5f * kPi * static_cast<float>(j) / static_cast<float>(half)
                              : 0.5f * kPi + 0.5f * kPi * static_cast<float>(j - half - 1) / static_cast<float>(half);
        const float yOff = top ? body * 0.5f : -body * 0.5f;
        for (int i = 0; i <= segments; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            AddVertex(c + n * radius + Vec3{0, yOff, 0}, n);
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = first + j * row + i, b = a + 1, d = a + row, e = d + 1;
            // The rows at the poles are one point: the triangle with two
            // corners there has no area and is left out.
            if (j > 0) AddTriangle(a, b, e);
            if (j < rings - 1) AddTriangle(a, e, d);
        }
}

// Single-sided: both triangles face +Y. size.y is the depth along Z.
void MeshBuilder::PlaneY(Vec3 c, Vec2 size) {
    const Vec3 n = Vec3::Up();
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    const uint32_t a = AddVertex(c + Vec3{-hx, 0, -hz}, n);
    const uint32_t b = AddVertex(c + Vec3{hx, 0, -hz}, n);
    const uint32_t d = AddVertex(c + Vec3{hx, 0, hz}, n);
    const uint32_t e = AddVertex(c + Vec3{-hx, 0, hz}, n);
    AddTriangle(a, d, b);
    AddTriangle(a, e, d);
}

void MeshBuilder::ExtrudeX(std::span<const Vec2> p, float centerX, float width, bool walls) {
    if (p.size() < 3) return;
    // These triangles are counter-clockwise whatever the profile's winding, so only the walls need
    // `ccw`.
    const std::vector<uint32_t> tris = TriangulatePolygon(p);
    const bool ccw = SignedArea(p) > 0;
    const float x0 = centerX - width * 0.5f, x1 = centerX + width * 0.5f;
    // Profile point (z, y) sits at (x, y, z). Caps face -X and +X.
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? x0 : x1;
        const Vec3 n{side == 0 ? -1.0f : 1.0f, 0, 0};
        const uint32_t base = static_cast<uint32_t>(out_.vertices.size());
        // One vertex per profile point in the same order, so base plus a triangulation index finds
        // the right vertex.
        for (Vec2 q : p) AddVertex({x, q.y, q.x}, n);
        for (size_t t = 0; t < tris.size(); t += 3) {
            // A triangle that is CCW in (z, y) has its cross product along -X.
            if (side == 1) AddTriangle(base + tris[t], base + tris[t + 2], base + tris[t + 1]);
            else AddTriangle(base + tris[t], base + tris[t + 1], base + tris[t + 2]);
        }
    }
    if (!walls) return;
    // Each edge gets a quad with its own four vertices, which keeps the corners of the outline
    // sharp.
    for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()];
        // The normal formula below holds for counter-clockwise travel, so a clockwise profile has
        // each edge reversed.
        if (!ccw) std::swap(a, b);
        // Outward normal of edge a->b of a CCW polygon in (z, y) is (dy, -dz).
        const Vec2 d = b - a;
        // For example, a bottom edge from (0, 0) to (1, 0) has d = (1, 0) and gets the normal (0,
        // -1, 0), straight down.
        const Vec3 n = Normalize(Vec3{0, -d.x, d.y});
        const uint32_t i0 = AddVertex({x0, a.y, a.x}, n), i1 = AddVertex({x0, b.y, b.x}, n);
        const uint32_t i2 = AddVertex({x1, b.y, b.x}, n), i3 = AddVertex({x1, a.y, a.x}, n);
        AddTriangle(i0, i2, i1);
        AddTriangle(i0, i3, i2);
    }
}

// Repeatedly cuts off a convex corner that has no other remaining corner inside it, until three
// are left. A simple polygon of n points normally gives n - 2 triangles. Fewer than 3 points give
// an empty result.
std::vector<uint32_t> TriangulatePolygon(std::span<const Vec2> points) {
    std::vector<uint32_t> result;
    const size_t n = points.size();
    if (n < 3) return result;
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = static_cast<uint32_t>(i);
    // Reverses the index list, not the points, so the results still refer to the caller's order.
    if (SignedArea(points) < 0) std::reverse(idx.begin(), idx.end());
    size_t guard = 0;
    // The guard caps the passes at n * n, a backstop beside the break for a pass that cuts
    // nothing.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            const uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            const Vec2 a = points[ia], b = points[ib], c = points[ic];
            // Zero is rejected as well, so a point in the middle of a straight edge is not cut off
            // as a triangle without area.
            if (Cross2(a, b, c) <= 0) continue;  // reflex corner
            bool empty = true;
            for (uint32_t k : idx)
                if (k != ia && k != ib && k != ic && InsideTriangle(points[k], a, b, c)) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            result.insert(result.end(), {ia, ib, ic});
            // Removes only the tip of the ear; its neighbours stay. Positions in idx have now
            // shifted, so the search starts again from 0.
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate input: keep what we have
    }
    // The last three corners form the final triangle. If the loop gave up early, more than three
    // remain and that area stays unfilled.
    if (idx.size() == 3) result.insert(result.end(), {idx[0], idx[1], idx[2]});
    return result;
}

}  // namespace eng
