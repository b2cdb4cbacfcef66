// Procedural scenery and objects: trees, palms, rocks, grass, bushes, the
// jeep, crates and waypoint markers. Static models are single-part rigs.
#include <cmath>

#include "platform/services/render/rig.h"

namespace eng {

namespace {

constexpr Color Rgb(float r, float g, float b) { return {r, g, b, 1}; }

// Deterministic per-vertex jitter so rocks look chipped rather than round.
float Hash(float x, float y, float z) {
    // Subtracting the floor leaves a fraction from 0 up to 1 for negative values too: -2.3 gives
    // 0.7.
    const float h = std::sin(x * 12.9898f + y * 78.233f + z * 37.719f) * 43758.5453f;
    return h - std::floor(h);
}

void BuildTree(MeshBuilder& b) {
    b.SetColor(Rgb(0.36f, 0.25f, 0.15f));
    b.Cylinder({0, 0, 0}, 0.28f, 0.16f, 3.6f, 9);
    b.Limb({0, 2.4f, 0}, {0.9f, 3.6f, 0.2f}, 0.1f, 0.05f, 6);
    b.Limb({0, 2.8f, 0}, {-0.7f, 3.9f, -0.4f}, 0.09f, 0.05f, 6);
    // Canopy as overlapping blobs in two greens for some depth.
    struct Blob { Vec3 c; Vec3 r; int shade; };
    // The first blob reaches down to y 3.1 and encloses both branch tips, at 3.6 and 3.9, so no
    // bare end pokes out.
    const Blob blobs[] = {
        {{0, 4.6f, 0}, {1.9f, 1.5f, 1.9f}, 0},     {{1.0f, 4.0f, 0.5f}, {1.3f, 1.1f, 1.3f}, 1},
        {{-1.0f, 4.2f, -0.5f}, {1.3f, 1.1f, 1.3f}, 1}, {{0.2f, 5.6f, -0.2f}, {1.2f, 1.0f, 1.2f}, 0},
        {{-0.3f, 4.1f, 1.0f}, {1.1f, 0.9f, 1.1f}, 0},
    };
    for (const Blob& blob : blobs) {
        b.SetColor(blob.shade == 0 ? Rgb(0.20f, 0.42f, 0.16f) : Rgb(0.27f, 0.50f, 0.20f));
        b.Ellipsoid(blob.c, blob.r, 10, 7);
    }
}

void BuildPalm(MeshBuilder& b) {
    // A curved trunk of ringed segments.
    Vec3 p{0, 0, 0};
    // p and r carry over from one segment to the next; after the loop p is the trunk's top, (0.9,
    // 7, 0), from which the fruit and the fronds are placed.
    float r = 0.22f;
    for (int i = 0; i < 7; ++i) {
        const float t = static_cast<float>(i + 1) / 7;
        // Height grows evenly while the sideways shift grows with the square, so the trunk bends
        // more towards the top: the fourth segment ends at about x 0.29, y 4, the last at x 0.9, y
        // 7.
        const Vec3 next{0.9f * t * t, 7.0f * t, 0};
        b.SetColor(i % 2 == 0 ? Rgb(0.55f, 0.42f, 0.27f) : Rgb(0.47f, 0.35f, 0.22f));
        // The top radius of this segment is the bottom radius of the next, so the rings meet
        // without a step.
        b.Limb(p, next, r, r * 0.92f, 8);
        p = next;
        r *= 0.92f;
    }
    b.SetColor(Rgb(0.35f, 0.25f, 0.12f));
    for (int i = 0; i < 3; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 3;
        b.Ellipsoid(p + Vec3{std::cos(a) * 0.2f, -0.2f, std::sin(a) * 0.2f}, {0.14f, 0.14f, 0.14f}, 6, 4);
    }
    // Fronds arch up and droop: two flat segments each.
    for (int i = 0; i < 9; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 9 + 0.3f;
        const Vec3 d{std::cos(a), 0, std::sin(a)};
        // From a trunk top at y 7, a frond climbs to 7.35 at 1.4 m out and drops to 6.4 at 2.8 m.
        const Vec3 mid = p + d * 1.4f + Vec3{0, 0.35f, 0};
        const Vec3 tip = p + d * 2.8f + Vec3{0, -0.6f, 0};
        b.SetColor(i % 2 == 0 ? Rgb(0.22f, 0.48f, 0.15f) : Rgb(0.30f, 0.55f, 0.18f));
        b.Ellipsoid((p + mid) * 0.5f, {0.75f, 0.12f, 0.75f}, 8, 4);
        b.Limb(p, mid, 0.16f, 0.24f, 4);
        b.Limb(mid, tip, 0.24f, 0.02f, 4);
    }
}

// Takes the mesh and not a builder, because it moves the vertices after the ellipsoids have been
// added.
void BuildRock(MeshData& mesh) {
    MeshBuilder b(mesh);
    b.SetColor(Rgb(0.50f, 0.49f, 0.46f));
    b.Ellipsoid({0, 0.35f, 0}, {0.85f, 0.6f, 0.7f}, 9, 6);
    b.SetColor(Rgb(0.42f, 0.41f, 0.39f));
    b.Ellipsoid({0.45f, 0.2f, 0.3f}, {0.45f, 0.35f, 0.4f}, 7, 5);
    for (MeshVertex& v : mesh.vertices) {
        // The jitter comes from the position, rounded to 5 cm steps, so vertices of neighbouring
        // faces that share a place move together and the surface does not crack. j runs from 0.82
        // to 1.12.
        const float j = 0.82f + 0.3f * Hash(std::round(v.position[0] * 20), std::round(v.position[1] * 20),
                                            std::round(v.position[2] * 20));
        v.position[0] *= j;
        v.position[2] *= j;
        // The large ellipsoid reaches down to -0.25; clamping at -0.1 flattens the underside just
        // below the ground.
        v.position[1] = std::max(-0.1f, v.position[1] * (0.9f + 0.2f * j));
    }
}

void BuildGrass(MeshBuilder& b) {
    for (int i = 0; i < 9; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 9;
        // Lean repeats every 3 blades and height every 4, so no two of the nine share both: blade
        // 5 leans 0.32 and stands 0.40 high.
        const float lean = 0.12f + 0.1f * static_cast<float>(i % 3);
        const Vec3 root{std::cos(a) * 0.08f, 0, std::sin(a) * 0.08f};
        const Vec3 tip{std::cos(a) * (0.08f + lean), 0.35f + 0.05f * static_cast<float>(i % 4), std::sin(a) * (0.08f + lean)};
        b.SetColor(i % 2 ? Rgb(0.35f, 0.58f, 0.2f) : Rgb(0.45f, 0.62f, 0.24f));
        b.Limb(root, tip, 0.035f, 0, 3);
    }
}

void BuildBush(MeshBuilder& b) {
    // The blobs reach down to y 0 or 10 cm below it, so the bush shows no gap at the ground.
    const Vec3 blobs[] = {{0, 0.45f, 0}, {0.45f, 0.35f, 0.1f}, {-0.4f, 0.35f, -0.15f}, {0.05f, 0.35f, 0.45f}};
    for (int i = 0; i < 4; ++i) {
        b.SetColor(i % 2 ? Rgb(0.18f, 0.38f, 0.14f) : Rgb(0.24f, 0.45f, 0.17f));
        b.Ellipsoid(blobs[i], {0.55f, 0.45f, 0.55f}, 8, 6);
    }
}

void BuildCrate(MeshBuilder& b) {
    b.SetColor(Rgb(0.62f, 0.45f, 0.25f));
    b.Box({0, 0.5f, 0}, {1, 1, 1});
    // Darker slats on the edges make it read as a wooden crate.
    b.SetColor(Rgb(0.42f, 0.29f, 0.15f));
    // Slats centred at 0.46 and 0.1 thick end at 0.51, 1 cm outside the box's faces at 0.5. Flush
    // faces would flicker against each other.
    for (float x : {-0.46f, 0.46f})
        for (float z : {-0.46f, 0.46f}) b.Box({x, 0.5f, z}, {0.1f, 1.02f, 0.1f});
    for (float y : {0.04f, 0.96f}) {
        b.Box({0, y, -0.46f}, {1.02f, 0.1f, 0.1f});
        b.Box({0, y, 0.46f}, {1.02f, 0.1f, 0.1f});
        b.Box({-0.46f, y, 0}, {0.1f, 0.1f, 1.02f});
        b.Box({0.46f, y, 0}, {0.1f, 0.1f, 1.02f});
    }
}

void BuildWaypoint(MeshBuilder& b) {
    b.SetColor(Rgb(0.9f, 0.9f, 0.9f));
    b.Cylinder({0, 0, 0}, 0.04f, 0.04f, 2.0f, 6);
    b.SetColor(Rgb(1.0f, 0.55f, 0.1f));
    // The flag runs from the pole's axis at x 0 to 0.5, and its top at 1.95 stays under the pole's
    // 2.0.
    b.Box({0.25f, 1.8f, 0}, {0.5f, 0.3f, 0.02f});
}

void BuildJeep(MeshBuilder& b) {
    const Color body = Rgb(0.36f, 0.40f, 0.22f), dark = Rgb(0.1f, 0.1f, 0.1f), metal = Rgb(0.6f, 0.6f, 0.6f);
    b.SetColor(body);
    b.Box({0, 0.85f, 0}, {1.8f, 0.55f, 3.6f});       // tub
    b.Box({0, 1.05f, 1.25f}, {1.7f, 0.3f, 1.1f});    // bonnet
    b.SetColor(dark);
    b.Box({0, 0.95f, 1.82f}, {1.3f, 0.35f, 0.05f});  // grille
    b.SetColor(Rgb(1.0f, 0.95f, 0.7f));
    for (float x : {-0.62f, 0.62f}) b.Cylinder({x, 1.0f, 1.8f}, 0.1f, 0.1f, 0.05f, 8);
    // Windscreen frame and glass.
    b.SetColor(body);
    b.Box({0, 1.5f, 0.62f}, {1.7f, 0.06f, 0.06f});
    for (float x : {-0.82f, 0.82f}) b.Box({x, 1.33f, 0.62f}, {0.06f, 0.42f, 0.06f});
    b.SetColor(Rgb(0.55f, 0.7f, 0.8f));
    // The pane is 1.58 wide and so ends at 0.79 on both sides, exactly at the inner faces of the
    // posts.
    b.Box({0, 1.32f, 0.62f}, {1.58f, 0.36f, 0.02f});
    // Seats and roll bar.
    b.SetColor(Rgb(0.2f, 0.16f, 0.12f));
    for (float x : {-0.42f, 0.42f}) {
        b.Box({x, 1.15f, -0.1f}, {0.55f, 0.12f, 0.55f});
        b.Box({x, 1.45f, -0.38f}, {0.55f, 0.55f, 0.1f});
    }
    b.SetColor(metal);
    b.Limb({-0.82f, 1.1f, -1.0f}, {-0.82f, 1.9f, -1.0f}, 0.04f, 0.04f, 6);
    b.Limb({0.82f, 1.1f, -1.0f}, {0.82f, 1.9f, -1.0f}, 0.04f, 0.04f, 6);
    b.Limb({-0.82f, 1.9f, -1.0f}, {0.82f, 1.9f, -1.0f}, 0.04f, 0.04f, 6);
    // Wheels: tyres with hubs, axles along X, plus the spare on the back.
    for (float x : {-0.88f, 0.88f})
        for (float z : {-1.2f, 1.2f}) {
            b.SetColor(dark);
            // The radius equals the axle's height, 0.42, so the tyre just touches the ground. The
            // hub below is 1 cm longer at both ends and stays visible outside the tyre.
            b.Limb({x - 0.15f, 0.42f, z}, {x + 0.15f, 0.42f, z}, 0.42f, 0.42f, 14);
            b.SetColor(metal);
            b.Limb({x - 0.16f, 0.42f, z}, {x + 0.16f, 0.42f, z}, 0.2f, 0.2f, 8);
        }
    b.SetColor(dark);
    // The spare's axle lies along Z; it starts 2 cm behind the tub, whose rear face is at z -1.8.
    b.Limb({0, 1.0f, -1.82f}, {0, 1.0f, -2.08f}, 0.38f, 0.38f, 14);
}

}  // namespace

// Builds the model in the mesh of one root part (parent -1). The part has to be added before the
// reference to its mesh is taken.
Rig BuildPropRig(ModelKind kind) {
    Rig rig;
    AddRigPart(rig, -1, {});
    MeshData& mesh = rig.parts[0].mesh;
    MeshBuilder b(mesh);
    switch (kind) {
        case ModelKind::Tree: BuildTree(b); break;
        case ModelKind::PalmTree: BuildPalm(b); break;
        case ModelKind::Rock: BuildRock(mesh); break;
        case ModelKind::GrassClump: BuildGrass(b); break;
        case ModelKind::Bush: BuildBush(b); break;
        case ModelKind::Vehicle: BuildJeep(b); break;
        case ModelKind::Waypoint: BuildWaypoint(b); break;
        // A kind without a case above becomes a crate, so a newly added ModelKind shows up as a
        // crate until it gets its own builder.
        default: BuildCrate(b); break;
    }
    return rig;
}

}  // namespace eng
