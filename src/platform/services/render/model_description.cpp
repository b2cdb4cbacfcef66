/*
 * Builds a Rig and its part meshes from a JSON model description at a chosen level of detail.
 * BuildRigFromDescription calls Build, which reads the colours first, because bones and shapes
 * look names up in that palette, then motion and poses, then every bone into a BoneDesc with its
 * list of Shapes. Rig parts are made only after all bones have been read: AddBone adds a part for
 * a bone, and another for its mirrored twin, and emits the shapes into that part's mesh through a
 * MeshBuilder. A failed check throws DescriptionError through all the readers, so none of them
 * needs to return a status.
 */
#include "platform/services/render/model_description.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

namespace {

using Json = nlohmann::json;

// Thrown inside the reader only; BuildRigFromDescription turns it into the
// error text, so every check below can stay a one-liner.
struct DescriptionError {
    std::string message;
};

// Being [[noreturn]] lets functions such as ReadColor and RoleNamed end in a call to this without
// returning a value.
[[noreturn]] void Fail(const std::string& context, const std::string& what) {
    throw DescriptionError{context + ": " + what};
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Refuses a field that is not in the list, so a misspelt optional field is reported instead of
// silently falling back to its default. The caller checks first that the value is an object.
void CheckKeys(const Json& object, const std::string& context, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : object.items()) {
        if (key == "about") continue;  // free text for the person editing the file
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            Fail(context, "unknown field " + Quoted(key));
    }
}

float Number(const Json& v, const std::string& context, std::string_view field) {
    if (!v.is_number()) Fail(context, Quoted(field) + " must be a number");
    const float f = v.get<float>();
    // Checked after the conversion: 1e39 is finite as a double but too large for a float.
    if (!std::isfinite(f)) Fail(context, Quoted(field) + " must be a finite number");
    return f;
}

// Only an absent field gives the fallback. One that is present but of the wrong type is an error.
float NumberOr(const Json& object, std::string_view field, float fallback, const std::string& context) {
    const auto it = object.find(field);
    return it == object.end() ? fallback : Number(*it, context, field);
}

// The fallback goes through the same check, so callers must pass one above 0.
float PositiveOr(const Json& object, std::string_view field, float fallback, const std::string& context) {
    const float v = NumberOr(object, field, fallback, context);
    if (v <= 0) Fail(context, Quoted(field) + " must be above 0");
    return v;
}

Vec3 Vector(const Json& v, const std::string& context, std::string_view field) {
    if (!v.is_array() || v.size() != 3) Fail(context, Quoted(field) + " must be 3 numbers [x, y, z]");
    return {Number(v[0], context, field), Number(v[1], context, field), Number(v[2], context, field)};
}

Vec3 VectorOr(const Json& object, std::string_view field, Vec3 fallback, const std::string& context) {
    const auto it = object.find(field);
    return it == object.end() ? fallback : Vector(*it, context, field);
}

// The result is a reference into `object`, so it is good only as long as the document is.
const Json& Required(const Json& object, std::string_view field, const std::string& context) {
    const auto it = object.find(field);
    if (it == object.end()) Fail(context, "missing " + Quoted(field));
    return *it;
}

int Count(const Json& object, std::string_view field, int fallback, int lo, int hi, const std::string& context) {
    const auto it = object.find(field);
    if (it == object.end()) return fallback;
    if (!it->is_number_integer() || it->get<int>() < lo || it->get<int>() > hi)
        Fail(context,
             Quoted(field) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return it->get<int>();
}

// One radius, or two for the two ends of a tapered shape.
std::pair<float, float> Radii(const Json& v, const std::string& context) {
    if (v.is_number()) {
        const float r = Number(v, context, "radius");
        if (r <= 0) Fail(context, "\"radius\" must be above 0");
        return {r, r};
    }
    if (!v.is_array() || v.size() != 2) Fail(context, "\"radius\" must be a number or two numbers [start, end]");
    const float a = Number(v[0], context, "radius"), b = Number(v[1], context, "radius");
    // Unlike the single number above, one end may be 0 here: [0.2, 0] tapers to a point.
    if (a < 0 || b < 0 || a + b <= 0) Fail(context, "\"radius\" must be 0 or more, and not both 0");
    return {a, b};
}

// Writes `out` only on success, so a failed attempt leaves the caller's colour alone.
bool ParseHex(std::string_view text, Color& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    int channels[3];
    for (int c = 0; c < 3; ++c) {
        int value = 0;
        // The two digits of channel c stand at 1 + 2c and 2 + 2c. In "#ff8000" green is at 3 and
        // 4: 8 * 16 + 0 = 128, which becomes 128 / 255, about 0.502.
        for (int k = 1 + 2 * c; k < 3 + 2 * c; ++k) {
            const char ch = text[static_cast<size_t>(k)];
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        channels[c] = value;
    }
    out = {static_cast<float>(channels[0]) / 255, static_cast<float>(channels[1]) / 255,
           static_cast<float>(channels[2]) / 255, 1};
    return true;
}

using Palette = std::unordered_map<std::string, Color>;

// "#rrggbb", [r, g, b] from 0 to 1, or (where a palette is given) a name from it.
Color ReadColor(const Json& v, const Palette* palette, const std::string& context) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        Color c;
        // Hex is tried before the palette, so a palette name that is itself a valid "#rrggbb" can
        // never be reached.
        if (ParseHex(text, c)) return c;
        // Build passes no palette while it reads "colors" itself, so one named colour cannot refer
        // to another.
        if (palette) {
            const auto it = palette->find(text);
            if (it != palette->end()) return it->second;
            Fail(context, "colour " + Quoted(text) + " is neither \"#rrggbb\" nor a name from \"colors\"");
        }
        Fail(context, "colour " + Quoted(text) + " must be \"#rrggbb\" or [r, g, b]");
    }
    if (v.is_array() && v.size() == 3) {
        Color c;
        float* channels[3] = {&c.r, &c.g, &c.b};
        for (size_t i = 0; i < 3; ++i) {
            *channels[i] = Number(v[i], context, "color");
            if (*channels[i] < 0 || *channels[i] > 1) Fail(context, "colour channels must be from 0 to 1");
        }
        return c;
    }
    Fail(context, "a colour must be \"#rrggbb\", [r, g, b] or a name from \"colors\"");
}

// The comparison is exact, upper and lower case included. A value that is not text skips the
// search and ends in the same message as an unknown name. That message repeats the names by hand,
// so a new role has to be added in both places.
PartRole RoleNamed(const Json& v, const std::string& context) {
    static constexpr std::pair<std::string_view, PartRole> kRoles[] = {
        {"fixed", PartRole::Fixed}, {"body", PartRole::Body}, {"thigh", PartRole::Thigh},
        {"shin", PartRole::Shin},   {"arm", PartRole::Arm},   {"neck", PartRole::Neck},
        {"head", PartRole::Head},   {"jaw", PartRole::Jaw},   {"tail", PartRole::Tail}};
    if (v.is_string())
        for (const auto& [name, role] : kRoles)
            if (v.get_ref<const std::string&>() == name) return role;
    Fail(context, "\"role\" must be one of fixed, body, thigh, shin, arm, neck, head, jaw, tail");
}

// Serves both forms of a pose in ReadPoses, the bare text and the "motion" field of an object. As
// with roles, the names are listed again in the message.
PoseMotion MotionNamed(const Json& v, const std::string& context) {
    static constexpr std::pair<std::string_view, PoseMotion> kMotions[] = {
        {"still", PoseMotion::Still}, {"idle", PoseMotion::Idle},     {"walk", PoseMotion::Walk},
        {"run", PoseMotion::Run},     {"attack", PoseMotion::Attack}, {"fall", PoseMotion::Fall}};
    if (v.is_string())
        for (const auto& [name, motion] : kMotions)
            if (v.get_ref<const std::string&>() == name) return motion;
    Fail(context, "\"motion\" must be one of still, idle, walk, run, attack, fall");
}

// A placement for the shapes that are not aligned with their bone.
struct Frame {
    Vec3 at;
    Vec3 rotate;  // Euler degrees, as Quat::Euler
};

// One struct serves all kinds, and `kind` decides which fields mean something. It is a plain
// value, so Mirrored and Coarser work on copies and the description's own shape stays intact for
// the bone's twin.
struct Shape {
    enum class Kind : uint8_t { Box, Ellipsoid, Capsule, Cylinder, Limb, Extrude, Plane } kind = Kind::Box;
    Vec3 a, b;               // box: at, size; ellipsoid: at, radii; capsule/cylinder/plane: at; limb: from, to
    float r0 = 0, r1 = 0;    // radii (cylinder bottom/top, limb from/to, capsule r0)
    float height = 0;        // capsule, cylinder
    float width = 0, x = 0;  // extrude
    bool walls = true;       // extrude: its edge walls (dropped from thin ones at low detail)
    Vec2 planeSize;
    std::vector<Vec2> profile;
    int segments = 0, rings = 0;
    Color color;
    // Adds the reflection across x = 0 to the same part. A bone's "mirror" is different: it names
    // a second part.
    bool mirror = false;
    int repeat = 1;
    Vec3 step;
    std::optional<Frame> frame;
};

// Reads the fields common to all shapes, then branches on the kind. Each branch hands its own
// fields to `allow`, so a "height" on a box is refused. An absent "at" means the bone's origin.
Shape ReadShape(const Json& j, const Palette& palette, Color boneColor, const std::string& context) {
    if (!j.is_object()) Fail(context, "a shape must be an object");
    const Json& kindJson = Required(j, "shape", context);
    // A "shape" that is not text becomes empty, shows as (?) in messages and, if nothing else
    // fails first, ends in the last branch below.
    const std::string kind = kindJson.is_string() ? kindJson.get<std::string>() : "";
    const std::string ctx = context + " (" + (kind.empty() ? "?" : kind) + ")";
    Shape s;
    s.color = j.contains("color") ? ReadColor(j["color"], &palette, ctx) : boneColor;
    if (j.contains("mirror")) {
        if (!j["mirror"].is_boolean()) Fail(ctx, "\"mirror\" must be true or false");
        s.mirror = j["mirror"].get<bool>();
    }
    s.repeat = Count(j, "repeat", 1, 1, 256, ctx);
    s.step = VectorOr(j, "step", {}, ctx);
    if (j.contains("frame")) {
        const Json& f = j["frame"];
        if (!f.is_object()) Fail(ctx, "\"frame\" must be an object {\"at\": [...], \"rotate\": [...]}");
        CheckKeys(f, ctx + " frame", {"at", "rotate"});
        s.frame = Frame{VectorOr(f, "at", {}, ctx + " frame"), VectorOr(f, "rotate", {}, ctx + " frame")};
    }
    // Must list every field read above, or a valid one would be refused as unknown.
    const auto common = {"shape", "color", "mirror", "repeat", "step", "frame"};
    auto allow = [&](std::initializer_list<std::string_view> own) {
        for (const auto& [key, value] : j.items()) {
            if (key == "about" || std::find(common.begin(), common.end(), key) != common.end()) continue;
            if (std::find(own.begin(), own.end(), key) == own.end())
                Fail(ctx, "unknown field " + Quoted(key) + " for a " + kind);
        }
    };
    auto positive = [&](std::string_view field) {
        const float v = Number(Required(j, field, ctx), ctx, field);
        if (v <= 0) Fail(ctx, Quoted(field) + " must be above 0");
        return v;
    };
    auto positiveVec = [&](std::string_view field) {
        const Vec3 v = Vector(Required(j, field, ctx), ctx, field);
        if (v.x <= 0 || v.y <= 0 || v.z <= 0) Fail(ctx, Quoted(field) + " must be above 0 on every axis");
        return v;
    };
    if (kind == "box") {
        allow({"at", "size"});
        s.kind = Shape::Kind::Box;
        s.a = VectorOr(j, "at", {}, ctx);
        s.b = positiveVec("size");
    } else if (kind == "ellipsoid" || kind == "sphere") {
        s.kind = Shape::Kind::Ellipsoid;
        s.a = VectorOr(j, "at", {}, ctx);
        // A sphere is stored as an ellipsoid with three equal radii, so the later steps need no
        // case for it.
        if (kind == "sphere") {
            allow({"at", "radius", "segments", "rings"});
            const float r = positive("radius");
            s.b = {r, r, r};
        } else {
            allow({"at", "radii", "segments", "rings"});
            s.b = positiveVec("radii");
        }
        s.segments = Count(j, "segments", 12, 3, 64, ctx);
        s.rings = Count(j, "rings", 8, 2, 64, ctx);
    } else if (kind == "capsule") {
        allow({"at", "radius", "height", "segments"});
        s.kind = Shape::Kind::Capsule;
        s.a = VectorOr(j, "at", {}, ctx);
        s.r0 = positive("radius");
        s.height = positive("height");
        // The minimum of 4 is also the floor Coarser uses for a capsule, so change the two
        // together.
        s.segments = Count(j, "segments", 12, 4, 64, ctx);
    } else if (kind == "cylinder" || kind == "cone") {
        allow({"at", "radius", "height", "segments"});
        s.kind = Shape::Kind::Cylinder;
        s.a = VectorOr(j, "at", {}, ctx);
        // A cone is a cylinder whose top radius is 0. Its "radius" must be a single number, while
        // a cylinder also takes [bottom, top].
        if (kind == "cone") {
            s.r0 = positive("radius");
            s.r1 = 0;
        } else {
            std::tie(s.r0, s.r1) = Radii(Required(j, "radius", ctx), ctx);
        }
        s.height = positive("height");
        s.segments = Count(j, "segments", 10, 3, 64, ctx);
    } else if (kind == "limb") {
        allow({"from", "to", "radius", "segments"});
        s.kind = Shape::Kind::Limb;
        s.a = Vector(Required(j, "from", ctx), ctx, "from");
        s.b = Vector(Required(j, "to", ctx), ctx, "to");
        // The limit is on the squared length, so it stands for a distance of 1e-6. Points closer
        // than that would give the limb no usable direction.
        if (LengthSquared(s.b - s.a) < 1e-12f) Fail(ctx, "\"from\" and \"to\" must differ");
        std::tie(s.r0, s.r1) = Radii(Required(j, "radius", ctx), ctx);
        s.segments = Count(j, "segments", 8, 3, 64, ctx);
    } else if (kind == "extrude") {
        allow({"profile", "x", "width"});
        s.kind = Shape::Kind::Extrude;
        const Json& p = Required(j, "profile", ctx);
        if (!p.is_array() || p.size() < 3) Fail(ctx, "\"profile\" must list at least 3 points [z, y]");
        for (const Json& point : p) {
            if (!point.is_array() || point.size() != 2) Fail(ctx, "each \"profile\" point must be [z, y]");
            // The first number is z and goes into Vec2::x; the second is y. EmitOnce relies on
            // this order when it shifts the outline.
            s.profile.push_back({Number(point[0], ctx, "profile"), Number(point[1], ctx, "profile")});
        }
        s.x = NumberOr(j, "x", 0, ctx);
        s.width = positive("width");
    } else if (kind == "plane") {
        allow({"at", "size"});
        s.kind = Shape::Kind::Plane;
        s.a = VectorOr(j, "at", {}, ctx);
        const Json& size = Required(j, "size", ctx);
        if (!size.is_array() || size.size() != 2) Fail(ctx, "\"size\" must be 2 numbers [x, z]");
        // The second number is the extent along z, although it is held in planeSize.y.
        s.planeSize = {Number(size[0], ctx, "size"), Number(size[1], ctx, "size")};
        if (s.planeSize.x <= 0 || s.planeSize.y <= 0) Fail(ctx, "\"size\" must be above 0");
    } else {
        Fail(ctx, "\"shape\" must be one of box, ellipsoid, sphere, capsule, cylinder, cone, limb, extrude, plane");
    }
    return s;
}

Vec3 MirrorX(Vec3 v) { return {-v.x, v.y, v.z}; }
// A rotation seen in a mirror across the YZ plane keeps its X angle and
// turns the others the other way.
Vec3 MirrorEuler(Vec3 e) { return {e.x, -e.y, -e.z}; }

// `b` is reflected only for a limb, where it is a point. For a box or an ellipsoid it holds a size
// or radii, which must stay positive. An extruded outline lies in the YZ plane, so only its `x`
// changes sign. Mirroring twice gives the first shape back.
Shape Mirrored(Shape s) {
    s.a = MirrorX(s.a);
    if (s.kind == Shape::Kind::Limb) s.b = MirrorX(s.b);
    s.x = -s.x;
    s.step = MirrorX(s.step);
    if (s.frame) s.frame = Frame{MirrorX(s.frame->at), MirrorEuler(s.frame->rotate)};
    return s;
}

void EmitOnce(MeshBuilder& b, const Shape& s, Vec3 offset) {
    // The rotation applies before the translation, so the shape turns about the frame's own
    // origin. The offset is added to the shape's coordinates inside the frame, so repeats step
    // along the rotated axes.
    if (s.frame) b.SetTransform(Mat4::Translation(s.frame->at) * Mat4::Rotation(Quat::Euler(s.frame->rotate)));
    b.SetColor(s.color);
    switch (s.kind) {
        case Shape::Kind::Box: b.Box(s.a + offset, s.b); break;
        case Shape::Kind::Ellipsoid: b.Ellipsoid(s.a + offset, s.b, s.segments, s.rings); break;
        case Shape::Kind::Capsule: b.Capsule(s.a + offset, s.r0, s.height, s.segments); break;
        case Shape::Kind::Cylinder: b.Cylinder(s.a + offset, s.r0, s.r1, s.height, s.segments); break;
        case Shape::Kind::Limb: b.Limb(s.a + offset, s.b + offset, s.r0, s.r1, s.segments); break;
        case Shape::Kind::Extrude: {
            // Shifts a copy, since the next repeat must start from the unshifted outline. An
            // offset of {0.1, 0.2, 0.3} adds 0.3 to each point's z and 0.2 to its y, and the 0.1
            // goes to the x position below.
            std::vector<Vec2> profile = s.profile;
            for (Vec2& p : profile) p = p + Vec2{offset.z, offset.y};
            b.ExtrudeX(profile, s.x + offset.x, s.width, s.walls);
            break;
        }
        case Shape::Kind::Plane: b.PlaneY(s.a + offset, s.planeSize); break;
    }
    // Without this, a following shape that has no frame would inherit this one's.
    b.ResetTransform();
}

void Emit(MeshBuilder& b, const Shape& s) {
    for (int i = 0; i < s.repeat; ++i) {
        const Vec3 offset = s.step * static_cast<float>(i);
        EmitOnce(b, s, offset);
        if (s.mirror) {
            const Shape m = Mirrored(s);
            EmitOnce(b, m, m.step * static_cast<float>(i));
        }
    }
}

// Deterministic per-vertex jitter so rocks look chipped rather than round.
float Hash(float x, float y, float z) {
    // The fractional part of a large sine product, between 0 and 1. It depends on the arguments
    // alone, so a model comes out the same on each build.
    const float h = std::sin(x * 12.9898f + y * 78.233f + z * 37.719f) * 43758.5453f;
    return h - std::floor(h);
}

// Scales each vertex out or in by up to `amount` (0.3 reads as chipped
// stone); never pushes one more than 0.1 below the bone's origin, so a
// roughened prop does not sink into the ground it stands on.
void Roughen(MeshData& mesh, float amount) {
    for (MeshVertex& v : mesh.vertices) {
        // For an amount of 0.3, j runs from 0.82 to 1.12. Positions are rounded to steps of 0.05
        // before hashing, so vertices that share a place, as at the seam between two faces, get
        // the same j and move together instead of opening a gap.
        const float j = 1 - 0.6f * amount +
                        amount * Hash(std::round(v.position[0] * 20), std::round(v.position[1] * 20),
                                      std::round(v.position[2] * 20));
        v.position[0] *= j;
        v.position[2] *= j;
        // Height varies far less than x and z: for j from 0.82 to 1.12 the factor goes only from
        // 1.064 to 1.124. The limit also lifts vertices that were already lower than -0.1.
        v.position[1] = std::max(-0.1f, v.position[1] * (0.9f + 0.2f * j));
    }
}

// One bone as read, before any part exists. `parent` counts descriptions, not rig parts, because
// each twin shifts the part numbers after it; Build translates between the two. An empty `twin`
// means the bone has none.
struct BoneDesc {
    std::string name, twin;
    int parent = -1;            // index into the descriptions
    bool parentIsTwin = false;  // the parent named is that bone's mirrored twin
    Vec3 at, rotate;
    PartRole role = PartRole::Fixed;
    float side = 0, phase = 0, weight = 1, roughen = 0;
    std::vector<Shape> shapes;
};

// Drops the profile's points one at a time, each time the one whose
// triangle with its neighbours is smallest (the least of the outline lost),
// until `keep` are left.
void SimplifyProfile(std::vector<Vec2>& p, size_t keep) {
    auto area = [&p](size_t i) {
        // The outline is closed, so the first point's neighbour is the last. Adding p.size()
        // before subtracting keeps the unsigned index from wrapping at i = 0. The result is twice
        // the triangle's area, which is enough for comparing.
        const Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
        return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    };
    while (p.size() > keep) {
        size_t least = 0;
        // Searched afresh after each removal, since the removed point's neighbours now form other
        // triangles. On a tie the earlier point goes, and the remaining ones keep their order.
        for (size_t i = 1; i < p.size(); ++i)
            if (area(i) < area(least)) least = i;
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(least));
    }
}

// The profile's largest extent.
float ProfileExtent(const std::vector<Vec2>& p) {
    // Needs at least one point. ReadShape demands 3, and Coarser never leaves fewer.
    Vec2 lo = p[0], hi = p[0];
    for (Vec2 q : p) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    return std::max(hi.x - lo.x, hi.y - lo.y);
}

// A slab thinner than this share of its outline is a leaf: from as far as
// its coarser copies are drawn its edge is under a pixel.
constexpr float kLeafThickness = 0.05f;

// A coarser copy of a shape for a lower level of detail: each level halves
// the segments and rings (down to each shape's least); an extruded outline
// loses a quarter of its points a level (down to four), and a leaf its edge.
Shape Coarser(Shape s, int detail) {
    const int minSegments = s.kind == Shape::Kind::Capsule ? 4 : 3;
    // With 12 segments, level 1 gives 6 and level 2 gives 3, or 4 for a capsule.
    s.segments = std::max(minSegments, s.segments >> detail);
    s.rings = std::max(2, s.rings >> detail);
    if (s.kind == Shape::Kind::Extrude && detail > 0) {
        const size_t n = s.profile.size();
        // An outline of 12 points keeps 9 at level 1 and 6 at level 2. One of 5 would fall to 3 at
        // level 2 but is held at 4, and a triangle stays whole. The subtraction is unsigned, so
        // `detail` must not exceed 4.
        SimplifyProfile(s.profile, std::max<size_t>(std::min<size_t>(n, 4), n - n * static_cast<size_t>(detail) / 4));
        // Measured on the simplified outline: one that is 0.4 across loses its walls when it is
        // thinner than 0.02.
        if (s.width < kLeafThickness * ProfileExtent(s.profile)) s.walls = false;
    }
    return s;
}

// The shape's largest extent in metres: the lowest detail drops teeth,
// claws and pupils.
float Extent(const Shape& s) {
    switch (s.kind) {
        case Shape::Kind::Box: return std::max({s.b.x, s.b.y, s.b.z});
        // `b` holds radii here, so the extent is twice the largest.
        case Shape::Kind::Ellipsoid: return 2 * std::max({s.b.x, s.b.y, s.b.z});
        case Shape::Kind::Capsule: return std::max(2 * s.r0, s.height);
        case Shape::Kind::Cylinder: return std::max({2 * s.r0, 2 * s.r1, s.height});
        case Shape::Kind::Limb: return std::max(Length(s.b - s.a), 2 * std::max(s.r0, s.r1));
        // A fixed value well above kSmallestAtLowDetail, so an extrude is never dropped for its
        // size, however small its outline is.
        case Shape::Kind::Extrude: return 1;
        case Shape::Kind::Plane: return std::max(s.planeSize.x, s.planeSize.y);
    }
    return 1;
}
constexpr float kSmallestAtLowDetail = 0.05f;  // metres

// Adds one part for the bone or, when `mirrored`, for its twin. `parent` is an index into
// rig.parts, with -1 for none. Position, rest rotation, side and shapes must all be reflected
// together, or the twin would not match its original; phase and weight are the same for both.
void AddBone(Rig& rig, const BoneDesc& d, int parent, bool mirrored, int detail) {
    const Quat rest = Quat::Euler(mirrored ? MirrorEuler(d.rotate) : d.rotate);
    const int index = AddRigPart(rig, parent, mirrored ? MirrorX(d.at) : d.at, d.role, rest);
    // This reference holds because no other part is added before the function returns.
    RigPart& part = rig.parts[static_cast<size_t>(index)];
    part.name = mirrored ? d.twin : d.name;
    part.side = mirrored ? -d.side : d.side;
    part.phase = d.phase;
    part.weight = d.weight;
    MeshBuilder b(part.mesh);
    // A bone keeps its largest shape even at the lowest detail, so nothing
    // that carries a colour of its own (an eye) vanishes.
    size_t largest = 0;
    // Compares the shapes at full detail, and the first wins a tie. A bone without shapes passes
    // both loops untouched and remains as a joint with an empty mesh.
    for (size_t k = 1; k < d.shapes.size(); ++k)
        if (Extent(d.shapes[k]) > Extent(d.shapes[largest])) largest = k;
    for (size_t k = 0; k < d.shapes.size(); ++k) {
        const Shape& s = d.shapes[k];
        // A sphere of radius 0.02 has an extent of 0.04 and is skipped from level 2 on, unless it
        // is the bone's largest shape.
        if (detail >= 2 && k != largest && Extent(s) < kSmallestAtLowDetail) continue;
        const Shape coarse = detail > 0 ? Coarser(s, detail) : s;
        // For a shape that has `mirror` set, Emit reflects the already reflected shape back, so a
        // twin also gets both sides.
        Emit(b, mirrored ? Mirrored(coarse) : coarse);
    }
    // Runs after all shapes are in the mesh, so they are jittered together. A twin's vertices have
    // the opposite x and so hash differently, which means a roughened pair is not an exact mirror
    // image.
    if (d.roughen > 0) Roughen(part.mesh, d.roughen);
}

// The rig's present values serve as fallbacks, so a field left out keeps the default of Rig.
// Stride and the two speeds must be above 0; the other three may be 0 or negative.
void ReadMotion(const Json& m, Rig& rig, const std::string& context) {
    if (!m.is_object()) Fail(context, "\"motion\" must be an object");
    CheckKeys(m, context, {"stride", "legSwing", "walkSpeed", "runSpeed", "lungeReach", "bodyHalfWidth"});
    rig.strideLength = PositiveOr(m, "stride", rig.strideLength, context);
    rig.legSwingDeg = NumberOr(m, "legSwing", rig.legSwingDeg, context);
    rig.walkSpeed = PositiveOr(m, "walkSpeed", rig.walkSpeed, context);
    rig.runSpeed = PositiveOr(m, "runSpeed", rig.runSpeed, context);
    rig.lungeReach = NumberOr(m, "lungeReach", rig.lungeReach, context);
    rig.bodyHalfWidth = NumberOr(m, "bodyHalfWidth", rig.bodyHalfWidth, context);
}

void ReadPoses(const Json& p, Rig& rig, const std::string& context) {
    if (!p.is_object()) Fail(context, "\"poses\" must be an object of pose names");
    // The JSON library keeps object keys sorted, so rig.poses ends up in order of name, not in the
    // order written in the file.
    for (const auto& [name, value] : p.items()) {
        const std::string ctx = context + " " + Quoted(name);
        RigPose pose;
        pose.name = name;
        if (value.is_string()) {
            pose.motion = MotionNamed(value, ctx);
        } else if (value.is_object()) {
            CheckKeys(value, ctx, {"motion", "seconds"});
            pose.motion = MotionNamed(Required(value, "motion", ctx), ctx);
            pose.seconds = PositiveOr(value, "seconds", pose.seconds, ctx);
        } else {
            Fail(ctx, "a pose must be a motion name or {\"motion\": ..., \"seconds\": ...}");
        }
        rig.poses.push_back(std::move(pose));
    }
}

// Only checks "lods" and stores nothing: Build makes the level it is asked for, whatever the
// number here, and DetailLevelsOf reads the count. Call it only when the field exists, because
// operator[] on a const object must not be given a missing key.
void DetailLevels(const Json& doc, const std::string& where) {
    const Json& l = doc["lods"];
    if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > kMaxDetailLevel)
        Fail(where, "\"lods\" must be a whole number from 0 to " + std::to_string(kMaxDetailLevel));
}

Rig Build(const Json& doc, const std::string& where, int detail) {
    if (!doc.is_object()) Fail(where, "a model description must be a JSON object");
    CheckKeys(doc, where, {"colors", "motion", "poses", "lods", "bones"});
    if (doc.contains("lods")) DetailLevels(doc, where);
    Palette palette;
    if (doc.contains("colors")) {
        const Json& colors = doc["colors"];
        if (!colors.is_object()) Fail(where, "\"colors\" must be an object of names and colours");
        for (const auto& [name, value] : colors.items())
            palette[name] = ReadColor(value, nullptr, where + ": colour " + Quoted(name));
    }
    Rig rig;
    if (doc.contains("motion")) {
        // The presence of the field is enough, so an empty "motion" object marks the rig as
        // animated and keeps the default values. "poses" below does the same.
        rig.animated = true;
        ReadMotion(doc["motion"], rig, where + ": motion");
    }
    if (doc.contains("poses")) {
        rig.animated = true;
        ReadPoses(doc["poses"], rig, where + ": pose");
    }

    const Json& bones = Required(doc, "bones", where);
    if (!bones.is_array() || bones.empty()) Fail(where, "\"bones\" must list at least one bone");
    std::vector<BoneDesc> descs;
    struct NamedBone {
        int desc;
        bool twin;
    };
    std::unordered_map<std::string, NamedBone> byName;  // every bone name, twins included
    for (size_t i = 0; i < bones.size(); ++i) {
        const Json& j = bones[i];
        // Names the bone by its index until its name is known to be valid; later messages use the
        // name.
        std::string ctx = where + ": bone " + std::to_string(i);
        if (!j.is_object()) Fail(ctx, "a bone must be an object");
        const Json& nameJson = Required(j, "name", ctx);
        if (!nameJson.is_string() || nameJson.get_ref<const std::string&>().empty())
            Fail(ctx, "\"name\" must be a non-empty text");
        BoneDesc d;
        d.name = nameJson.get<std::string>();
        ctx = where + ": bone " + Quoted(d.name);
        CheckKeys(j, ctx,
                  {"name", "parent", "mirror", "at", "rotate", "role", "side", "phase", "weight", "roughen", "color",
                   "shapes"});
        if (j.contains("parent")) {
            const Json& parent = j["parent"];
            // Holds only the bones read so far, so a later bone, or the bone itself, is refused as
            // parent. This keeps parents ahead of their children and rules out cycles.
            const auto it = parent.is_string() ? byName.find(parent.get<std::string>()) : byName.end();
            if (it == byName.end())
                Fail(ctx, "\"parent\" must name a bone listed before this one" +
                              (parent.is_string() ? std::string(" (no ") + Quoted(parent.get<std::string>()) + ")"
                                                  : std::string()));
            d.parent = it->second.desc;
            d.parentIsTwin = it->second.twin;
        }
        if (j.contains("mirror")) {
            if (!j["mirror"].is_string() || j["mirror"].get_ref<const std::string&>().empty())
                Fail(ctx, "\"mirror\" must be the name of the mirrored twin bone");
            d.twin = j["mirror"].get<std::string>();
        }
        d.at = VectorOr(j, "at", {}, ctx);
        d.rotate = VectorOr(j, "rotate", {}, ctx);
        if (j.contains("role")) d.role = RoleNamed(j["role"], ctx);
        d.side = NumberOr(j, "side", 0, ctx);
        d.phase = NumberOr(j, "phase", 0, ctx);
        d.weight = NumberOr(j, "weight", 1, ctx);
        d.roughen = NumberOr(j, "roughen", 0, ctx);
        if (d.roughen < 0 || d.roughen > 1) Fail(ctx, "\"roughen\" must be from 0 to 1");
        const Color boneColor = j.contains("color") ? ReadColor(j["color"], &palette, ctx) : Color::White();
        if (j.contains("shapes")) {
            const Json& shapes = j["shapes"];
            if (!shapes.is_array()) Fail(ctx, "\"shapes\" must be a list");
            for (size_t k = 0; k < shapes.size(); ++k)
                d.shapes.push_back(ReadShape(shapes[k], palette, boneColor, ctx + " shape " + std::to_string(k)));
        }
        // Originals and twins share one set of names, so a bone whose "mirror" repeats its own
        // name is refused as well.
        for (const std::string* n : {&d.name, &d.twin}) {
            if (n->empty()) continue;
            // descs.size() is the index this bone is about to get, so the names must be entered
            // before the push_back below, which also moves them out of `d`.
            if (!byName.emplace(*n, NamedBone{static_cast<int>(descs.size()), n == &d.twin}).second)
                Fail(ctx, "bone name " + Quoted(*n) + " is used twice");
        }
        descs.push_back(std::move(d));
    }

    // Parts in description order, each twin right after its original so that
    // parents always come before their children.
    size_t partCount = 0;
    for (const BoneDesc& d : descs) partCount += d.twin.empty() ? 1 : 2;
    rig.parts.reserve(partCount);
    // These map a description's index to its part. If the first bone has a twin and the second has
    // none, the first gets parts 0 and 1 and the second gets part 2. In twinPartOf, -1 means no
    // twin.
    std::vector<int> partOf(descs.size()), twinPartOf(descs.size(), -1);
    for (size_t i = 0; i < descs.size(); ++i) {
        const BoneDesc& d = descs[i];
        int parent = -1, twinParent = -1;
        // Say an arm is part 1 and its twin part 2. A hand that names the arm hangs on 1 and its
        // own twin on 2; one that names the arm's twin gets them the other way round. If the
        // parent has no twin, both hang on the same part.
        if (d.parent >= 0) {
            const size_t p = static_cast<size_t>(d.parent);
            parent = d.parentIsTwin ? twinPartOf[p] : partOf[p];
            // A twin hangs on the other side of its parent where the parent has two sides.
            twinParent = twinPartOf[p] < 0 ? parent : d.parentIsTwin ? partOf[p] : twinPartOf[p];
        }
        AddBone(rig, d, parent, false, detail);
        // AddBone returns nothing, so the index is taken from the end of the list. It has to be
        // read before the twin is added.
        partOf[i] = static_cast<int>(rig.parts.size()) - 1;
        if (!d.twin.empty()) {
            AddBone(rig, d, twinParent, true, detail);
            twinPartOf[i] = static_cast<int>(rig.parts.size()) - 1;
        }
    }
    return rig;
}

}  // namespace

// The lenient counterpart of DetailLevels, for use without building a rig. It reports no error: a
// missing field or a value such as 2.5 gives 0, and a whole number outside the range moves to the
// nearest limit.
int DetailLevelsOf(const nlohmann::json& description) {
    if (!description.is_object() || !description.contains("lods")) return 0;
    const nlohmann::json& l = description["lods"];
    return l.is_number_integer() ? std::clamp(l.get<int>(), 0, kMaxDetailLevel) : 0;
}

// `out` is cleared first, and Build returns its rig by value, so a failure leaves an empty Rig
// rather than a half-built one. `error` is written only on failure. A `detail` out of range is
// moved to the nearest valid level, which Coarser depends on, as it shifts by that number.
bool BuildRigFromDescription(const nlohmann::json& description, const std::string& where, Rig& out, std::string& error,
                             int detail) {
    out = Rig{};
    try {
        out = Build(description, where, std::clamp(detail, 0, kMaxDetailLevel));
        return true;
    } catch (const DescriptionError& e) {
        error = e.message;
        return false;
    }
}

}  // namespace eng
