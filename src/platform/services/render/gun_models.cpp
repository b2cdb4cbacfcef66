// Procedural guns for the first-person view and the armoury showcase. The
// origin is at the grip, the muzzle points along +Z and the sights are on +Y;
// profiles are (z, y) outlines extruded across X.
#include <array>

#include "platform/services/render/rig.h"

namespace eng {

namespace {

// Alpha is fixed at 1, so AddVertex stores it as byte 255 for every colour made here.
constexpr Color Rgb(float r, float g, float b) { return {r, g, b, 1}; }
constexpr Color kMetal = Rgb(0.24f, 0.24f, 0.26f);
constexpr Color kSteel = Rgb(0.52f, 0.53f, 0.56f);
constexpr Color kWood = Rgb(0.58f, 0.36f, 0.18f);
constexpr Color kPolymer = Rgb(0.28f, 0.30f, 0.26f);

// Shared by the rifle, shotgun and sniper; the pistol has its own outline. It leaves the builder's
// colour at kMetal, so a part added after it needs its own SetColor. The three callers add it
// last.
void Grip(MeshBuilder& b, Color c, float width) {
    // The top edge runs from z 0.015 to 0.055 and the bottom from -0.025 to 0.02, so the grip
    // leans back as it goes down.
    const std::array<Vec2, 4> grip{{{0.015f, -0.01f}, {0.055f, -0.01f}, {0.02f, -0.13f}, {-0.025f, -0.125f}}};
    b.SetColor(c);
    b.ExtrudeX(grip, 0, width);
    // Trigger guard.
    b.SetColor(kMetal);
    // Box takes a centre and full sizes, so this bar spans z 0.055 to 0.115 and starts level with
    // the grip's top front corner.
    b.Box({0, -0.035f, 0.085f}, {0.012f, 0.008f, 0.06f});
    b.Box({0, -0.02f, 0.078f}, {0.006f, 0.03f, 0.006f});
}

// Parts are separate closed shapes that overlap instead of sharing edges, which hides their end
// faces inside a neighbour. Moving one part means checking that it still reaches into the next.
// Colour is builder state, so parts are grouped by colour.
void BuildRifle(MeshBuilder& b) {
    b.SetColor(kMetal);
    // Spans z -0.06 to 0.3. The barrel starts at 0.28 and the stock at -0.04, so both begin inside
    // this box.
    b.Box({0, 0.03f, 0.12f}, {0.05f, 0.085f, 0.36f});
    b.Limb({0, 0.045f, 0.28f}, {0, 0.045f, 0.78f}, 0.013f, 0.013f, 8);
    // Wider than the barrel (0.02 against 0.013) and ending 0.02 beyond it, so the barrel's own
    // end cap is buried.
    b.Limb({0, 0.045f, 0.72f}, {0, 0.045f, 0.8f}, 0.02f, 0.02f, 8);  // muzzle brake
    b.Limb({0, 0.075f, 0.26f}, {0, 0.075f, 0.56f}, 0.008f, 0.008f, 6);  // gas tube
    b.Box({0, 0.1f, 0.7f}, {0.01f, 0.05f, 0.012f});   // front sight post
    b.Box({0, 0.085f, 0.0f}, {0.03f, 0.02f, 0.04f});  // rear sight
    // Curved magazine.
    const std::array<Vec2, 4> mag{{{0.12f, -0.01f}, {0.19f, -0.01f}, {0.18f, -0.2f}, {0.1f, -0.18f}}};
    b.ExtrudeX(mag, 0, 0.035f);
    b.SetColor(kWood);
    b.Box({0, 0.035f, 0.4f}, {0.058f, 0.07f, 0.2f});  // handguard
    // At 0.042 wide, the stock is narrower than the 0.05 body, so its front end stays hidden.
    const std::array<Vec2, 6> stock{{{-0.04f, 0.065f}, {-0.04f, -0.02f}, {-0.36f, -0.1f},
                                     {-0.42f, -0.1f}, {-0.42f, 0.05f}, {-0.36f, 0.055f}}};
    b.ExtrudeX(stock, 0, 0.042f);
    Grip(b, kWood, 0.036f);
}

void BuildPistol(MeshBuilder& b) {
    b.SetColor(kMetal);
    b.Box({0, 0.055f, 0.07f}, {0.032f, 0.04f, 0.2f});   // slide
    b.SetColor(kSteel);
    // At 0.033 wide against the slide's 0.032, the band stands 0.0005 proud on each side. With
    // equal widths the two surfaces would coincide and flicker.
    b.Box({0, 0.058f, 0.05f}, {0.033f, 0.03f, 0.04f});  // ejection port band
    b.SetColor(kPolymer);
    b.Box({0, 0.02f, 0.07f}, {0.028f, 0.03f, 0.19f});   // frame
    b.SetColor(kMetal);
    // The slide's front face is at 0.07 + 0.1 = 0.17, so this stub sticks out 0.005 as the muzzle.
    b.Limb({0, 0.055f, 0.17f}, {0, 0.055f, 0.175f}, 0.008f, 0.008f, 6);
    b.Box({0, 0.08f, 0.16f}, {0.006f, 0.012f, 0.008f});
    b.Box({0, 0.08f, -0.02f}, {0.022f, 0.012f, 0.008f});
    const std::array<Vec2, 4> grip{{{-0.015f, 0.01f}, {0.03f, 0.01f}, {0.012f, -0.11f}, {-0.035f, -0.1f}}};
    b.SetColor(kPolymer);
    b.ExtrudeX(grip, 0, 0.03f);
    b.SetColor(kMetal);
    b.Box({0, -0.012f, 0.05f}, {0.01f, 0.006f, 0.045f});
}

void BuildShotgun(MeshBuilder& b) {
    b.SetColor(kSteel);
    b.Box({0, 0.03f, 0.08f}, {0.055f, 0.075f, 0.26f});
    b.SetColor(kMetal);
    // The barrel centres are 0.028 apart and each radius is 0.015, so the barrels overlap by 0.002
    // and leave no gap between them.
    for (float x : {-0.014f, 0.014f}) b.Limb({x, 0.05f, 0.2f}, {x, 0.05f, 0.92f}, 0.015f, 0.015f, 8);
    b.Box({0, 0.075f, 0.9f}, {0.008f, 0.012f, 0.008f});  // bead sight
    b.Box({0, 0.068f, 0.55f}, {0.008f, 0.004f, 0.72f});  // rib
    b.SetColor(kWood);
    b.Box({0, 0.012f, 0.42f}, {0.05f, 0.045f, 0.24f});   // pump
    const std::array<Vec2, 6> stock{{{-0.04f, 0.06f}, {-0.04f, -0.02f}, {-0.4f, -0.11f},
                                     {-0.44f, -0.11f}, {-0.44f, 0.04f}, {-0.38f, 0.05f}}};
    b.ExtrudeX(stock, 0, 0.045f);
    Grip(b, kWood, 0.038f);
}

void BuildSniper(MeshBuilder& b) {
    b.SetColor(kPolymer);
    b.Box({0, 0.03f, 0.14f}, {0.055f, 0.08f, 0.42f});
    b.SetColor(kMetal);
    b.Limb({0, 0.045f, 0.34f}, {0, 0.045f, 1.12f}, 0.014f, 0.011f, 8);
    b.Limb({0, 0.045f, 1.06f}, {0, 0.045f, 1.14f}, 0.02f, 0.02f, 8);
    // Scope: tube with wider bells and two rings.
    b.Limb({0, 0.13f, -0.02f}, {0, 0.13f, 0.32f}, 0.022f, 0.022f, 10);
    // The front bell starts at z 0.28, before the tube ends at 0.32, and the rear one likewise
    // overlaps the tube's other end.
    b.Limb({0, 0.13f, 0.28f}, {0, 0.13f, 0.4f}, 0.03f, 0.035f, 10);
    b.Limb({0, 0.13f, -0.08f}, {0, 0.13f, 0.0f}, 0.03f, 0.025f, 10);
    // Spans y 0.065 to 0.115, reaching from inside the body (top at 0.07) into the tube (underside
    // at 0.108).
    b.Box({0, 0.09f, 0.05f}, {0.02f, 0.05f, 0.02f});
    b.Box({0, 0.09f, 0.24f}, {0.02f, 0.05f, 0.02f});
    b.SetColor(Rgb(0.2f, 0.35f, 0.55f));
    // A disc 0.002 thick on the front of the bell. Its radius of 0.032 is below the bell's 0.035,
    // which leaves a rim showing.
    b.Limb({0, 0.13f, 0.4f}, {0, 0.13f, 0.402f}, 0.032f, 0.032f, 10);  // lens
    b.SetColor(kSteel);
    b.Limb({0.03f, 0.05f, 0.02f}, {0.08f, 0.03f, 0.0f}, 0.008f, 0.012f, 6);  // bolt handle
    b.SetColor(kMetal);
    // Doubling x splays the legs: each goes from 0.02 off centre to 0.04 at the front end.
    for (float x : {-0.02f, 0.02f}) b.Limb({x, 0.0f, 0.62f}, {x * 2, -0.02f, 0.9f}, 0.006f, 0.006f, 5);  // folded bipod
    b.SetColor(kPolymer);
    const std::array<Vec2, 7> stock{{{-0.05f, 0.07f}, {-0.05f, -0.02f}, {-0.42f, -0.1f}, {-0.48f, -0.1f},
                                     {-0.48f, 0.06f}, {-0.32f, 0.1f}, {-0.16f, 0.1f}}};
    b.ExtrudeX(stock, 0, 0.045f);
    b.Box({0, 0.015f, 0.5f}, {0.05f, 0.05f, 0.3f});  // fore-end
    Grip(b, kPolymer, 0.038f);
}

}  // namespace

// Puts the whole gun in a single rig part. The part has to be added before the builder is made,
// because MeshBuilder keeps a reference to that part's mesh and appends straight into it.
Rig BuildGunRig(ModelKind kind) {
    Rig rig;
    AddRigPart(rig, -1, {});
    MeshBuilder b(rig.parts[0].mesh);
    switch (kind) {
        case ModelKind::Pistol: BuildPistol(b); break;
        case ModelKind::Shotgun: BuildShotgun(b); break;
        case ModelKind::Sniper: BuildSniper(b); break;
        // Any other kind gets the rifle, so the returned mesh is never left empty.
        default: BuildRifle(b); break;
    }
    return rig;
}

}  // namespace eng
