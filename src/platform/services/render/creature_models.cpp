// Procedural creatures: biped dinosaurs (raptor, T-rex), quadrupeds
// (triceratops, deer) and humanoids (NPC soldier, hostile lizard-man). Each is
// a rig of rigid parts (rig.h) facing +Z with its feet at y = 0; proportions
// are in metres. Silhouettes matter more than detail: a player must tell the
// kinds apart at a glance from across a clearing.
#include <cmath>

#include "platform/services/render/rig.h"

namespace eng {

namespace {

constexpr Color Rgb(float r, float g, float b) { return {r, g, b, 1}; }

// A positive angle tips +Z down and leans +Y towards +Z, so a hunched torso takes a positive pitch
// and a raised chest a negative one.
Quat Pitch(float deg) { return Quat::AngleAxis(deg, Vec3::Right()); }

// The angle is relative to the frame the result is used in, not to the ground. The raptor's neck,
// Dir(58, 0.5), comes out at about {0, 0.424, 0.265}.
Vec3 Dir(float upDeg, float len) {  // forward and up by an angle above the horizontal
    return {0, std::sin(upDeg * kDeg2Rad) * len, std::cos(upDeg * kDeg2Rad) * len};
}

// Proportions that BuildBiped turns into a rig. Joints and decorations are placed at fractions of
// these values, so one change moves whatever hangs on it. The shapes start from {}, so a length
// left unset is zero and flattens its part, and an unset flag is false.
struct BipedShape {
    float hip;                    // hip pivot height
    float bodyLen, bodyRadX, bodyRadY;
    float bodyPitch;              // degrees, negative raises the chest
    float neckLen, neckRad, neckUpDeg;
    Vec3 headRad;
    float armLen, armRad;
    float tailLen, tailRad;
    float legRad;
    Color skin, belly, stripe, claw;
    bool sickleClaw;
    bool bigTeeth;
};

// Plants `count` pairs of cones at -x and x, spaced evenly from z0 to z1 with both ends included.
// The builder is left on the tooth colour, so a caller that goes on drawing must set its own.
void AddTeeth(MeshBuilder& b, float x, float y, float z0, float z1, float len, int count, bool down) {
    b.SetColor(Rgb(0.95f, 0.93f, 0.85f));
    for (int i = 0; i < count; ++i) {
        // The max avoids dividing by zero for a single pair, which then sits at z0. With a count
        // of 5 the gaps are a quarter of the row.
        const float z = z0 + (z1 - z0) * static_cast<float>(i) / static_cast<float>(std::max(1, count - 1));
        for (float sx : {-x, x}) {
            const Vec3 root{sx, y, z};
            b.Limb(root, root + Vec3{0, down ? -len : len, 0}, len * 0.35f, 0, 4);
        }
    }
}

// Adds parents before children, because AddRigPart takes the parent's index, and gives each
// child's pivot in its parent's frame. The joints hold together because the child's pivot is the
// very point where the parent's limb ends (neckEnd, knee, the end of a tail segment); moving one
// without the other opens a gap.
Rig BuildBiped(const BipedShape& s) {
    Rig rig;
    // Body, neck, head, jaw, three tail segments, four leg parts and two arms make 13 parts, which
    // fit the reserve. Parts are kept as indices rather than references, so they would stay valid
    // even if the list grew.
    rig.parts.reserve(16);
    rig.animated = true;
    rig.bodyHalfWidth = s.bodyRadX * 0.9f;
    // Stride and speeds grow with hip height: a hip at 0.95 gives a stride of 1.52 and a run of
    // 4.75, a hip at 2.6 gives 4.16 and 13.
    rig.strideLength = s.hip * 1.6f;
    rig.walkSpeed = s.hip * 1.4f;
    rig.runSpeed = s.hip * 5.0f;
    rig.lungeReach = s.neckLen * 0.35f;

    const int body = AddRigPart(rig, -1, {0, s.hip, 0}, PartRole::Body, Pitch(s.bodyPitch));
    {
        MeshBuilder b(rig.parts[body].mesh);
        b.SetColor(s.skin);
        b.Ellipsoid({0, 0, s.bodyLen * 0.1f}, {s.bodyRadX, s.bodyRadY, s.bodyLen * 0.5f}, 14, 9);
        b.SetColor(s.belly);
        // The centre is 0.32 body radii down and the vertical radius is 0.72, so the belly reaches
        // 1.04 radii down and shows just below the skin, while its upper half stays hidden inside.
        b.Ellipsoid({0, -s.bodyRadY * 0.32f, s.bodyLen * 0.12f},
                    {s.bodyRadX * 0.86f, s.bodyRadY * 0.72f, s.bodyLen * 0.42f}, 12, 8);
        // Darker stripes across the back read as skin pattern at a distance.
        b.SetColor(s.stripe);
        // The stripes sit at -0.25, -0.07, 0.11 and 0.29 of the body length. Their tops reach 0.78
        // + 0.25 = 1.03 body radii, just above the highest point of the back, so they break
        // through the skin.
        for (int i = 0; i < 4; ++i) {
            const float z = s.bodyLen * (-0.25f + 0.18f * static_cast<float>(i));
            b.Ellipsoid({0, s.bodyRadY * 0.78f, z}, {s.bodyRadX * 0.75f, s.bodyRadY * 0.25f, s.bodyLen * 0.05f}, 8, 5);
        }
    }
    rig.parts[body].weight = 1;

    // Neck and head. The head is levelled against the body pitch.
    const Vec3 neckEnd = Dir(s.neckUpDeg, s.neckLen);
    // The neck has no rotation of its own and so inherits the body pitch: the raptor's 58 degrees
    // become 54 above the horizontal, and the T-rex's 35 become 49.
    const int neck = AddRigPart(rig, body, {0, s.bodyRadY * 0.3f, s.bodyLen * 0.5f}, PartRole::Neck);
    {
        MeshBuilder b(rig.parts[neck].mesh);
        b.SetColor(s.skin);
        // The limb starts a little below and behind the pivot, which buries its thick end in the
        // chest.
        b.Limb({0, -s.neckRad * 0.3f, -s.neckRad * 0.6f}, neckEnd, s.neckRad * 1.15f, s.neckRad * 0.8f, 10);
        b.SetColor(s.belly);
        b.Limb({0, -s.neckRad * 0.55f, -s.neckRad * 0.3f}, neckEnd + Vec3{0, -s.neckRad * 0.4f, 0},
               s.neckRad * 0.8f, s.neckRad * 0.55f, 8);
    }
    const Vec3 h = s.headRad;
    // Undoing the body pitch and adding 8 leaves the head 8 degrees nose down at rest whatever the
    // body does: the T-rex gets 14 + 8 = 22 here against -14 on its body. This relies on the neck
    // adding no rotation.
    const int head = AddRigPart(rig, neck, neckEnd, PartRole::Head, Pitch(-s.bodyPitch + 8));
    {
        MeshBuilder b(rig.parts[head].mesh);
        b.SetColor(s.skin);
        b.Ellipsoid({0, h.y * 0.1f, h.z * 0.55f}, {h.x, h.y * 0.85f, h.z * 0.75f}, 12, 8);
        // Upper jaw and snout: a box tapering to the nose.
        b.Box({0, -h.y * 0.05f, h.z * 1.05f}, {h.x * 1.3f, h.y * 0.75f, h.z * 0.9f});
        b.Ellipsoid({0, -h.y * 0.05f, h.z * 1.5f}, {h.x * 0.62f, h.y * 0.38f, h.z * 0.2f}, 8, 5);
        // Brow ridges and eyes.
        b.SetColor(s.stripe);
        b.Box({0, h.y * 0.62f, h.z * 0.55f}, {h.x * 1.6f, h.y * 0.18f, h.z * 0.5f});
        b.SetColor(Rgb(0.95f, 0.75f, 0.1f));
        // All three radii come from the head's height, so the eyes stay round on a long, narrow
        // head, where scaling by h itself would stretch them.
        b.Ellipsoid({-h.x * 0.86f, h.y * 0.38f, h.z * 0.58f}, Vec3{0.22f, 0.22f, 0.22f} * h.y, 6, 4);
        b.Ellipsoid({h.x * 0.86f, h.y * 0.38f, h.z * 0.58f}, Vec3{0.22f, 0.22f, 0.22f} * h.y, 6, 4);
        b.SetColor(Rgb(0.05f, 0.05f, 0.05f));
        b.Ellipsoid({-h.x * 0.95f, h.y * 0.38f, h.z * 0.62f}, Vec3{0.1f, 0.12f, 0.1f} * h.y, 5, 4);
        b.Ellipsoid({h.x * 0.95f, h.y * 0.38f, h.z * 0.62f}, Vec3{0.1f, 0.12f, 0.1f} * h.y, 5, 4);
        // Big teeth are longer but fewer: five pairs of 0.3 head heights instead of six pairs of
        // 0.18. They are rooted at the same height as the jaw's pivot below.
        AddTeeth(b, h.x * 0.55f, -h.y * 0.42f, h.z * 0.7f, h.z * 1.45f, h.y * (s.bigTeeth ? 0.3f : 0.18f),
                 s.bigTeeth ? 5 : 6, true);
    }
    const int jaw = AddRigPart(rig, head, {0, -h.y * 0.42f, h.z * 0.35f}, PartRole::Jaw);
    {
        MeshBuilder b(rig.parts[jaw].mesh);
        b.SetColor(s.belly);
        b.Box({0, -h.y * 0.16f, h.z * 0.62f}, {h.x * 1.1f, h.y * 0.3f, h.z * 1.2f});
        b.SetColor(Rgb(0.55f, 0.12f, 0.12f));
        b.Box({0, -h.y * 0.01f, h.z * 0.62f}, {h.x * 0.8f, h.y * 0.04f, h.z * 1.05f});
        // These positions are in the jaw's frame. Its pivot is at 0.35 head lengths, so 0.35 to
        // 1.1 here is 0.7 to 1.45 on the head, the same stretch as the upper row. The half width
        // of 0.45 against 0.55 sets the lower teeth inside the upper ones.
        AddTeeth(b, h.x * 0.45f, 0, h.z * 0.35f, h.z * 1.1f, h.y * (s.bigTeeth ? 0.22f : 0.14f),
                 s.bigTeeth ? 4 : 5, false);
    }

    // Tail in three segments so the sway travels along it.
    int parent = body;
    // The body's rear end lies at -0.4 of its length, so a pivot at -0.35 keeps the root of the
    // tail buried.
    Vec3 pivot{0, s.bodyRadY * 0.15f, -s.bodyLen * 0.35f};
    float radius = s.tailRad;
    for (int i = 0; i < 3; ++i) {
        // The shares 0.38, 0.34 and 0.28 add up to 1, so the segments together span tailLen front
        // to back; change one only along with another.
        const float segLen = s.tailLen * (i == 0 ? 0.38f : (i == 1 ? 0.34f : 0.28f));
        // The end radius of one segment is the start radius of the next, which keeps the taper
        // smooth. The raptor goes from 0.16 to 0.099, 0.062 and finally 0.005.
        const float endRadius = i == 2 ? radius * 0.08f : radius * 0.62f;
        const int seg = AddRigPart(rig, parent, pivot, PartRole::Tail);
        // The weights rise from 1.0 at the root through 1.8 to 2.6 at the tip.
        rig.parts[seg].weight = 1.0f + 0.8f * static_cast<float>(i);
        const Vec3 end{0, -segLen * (i == 0 ? 0.12f : 0.02f), -segLen};
        {
            MeshBuilder b(rig.parts[seg].mesh);
            b.SetColor(s.skin);
            // Starting a tenth of the segment ahead of the pivot overlaps the part before it, so a
            // bend in the tail does not open a gap.
            b.Limb({0, 0, segLen * 0.1f}, end, radius, endRadius, 10);
            b.SetColor(s.stripe);
            b.Limb({0, radius * 0.55f, segLen * 0.05f}, end + Vec3{0, endRadius * 0.5f, 0}, radius * 0.45f,
                   endRadius * 0.4f, 6);
        }
        parent = seg;
        pivot = end;
        radius = endRadius;
    }

    // Legs: a heavy thigh, a shin slanting back and a long foot forward, the
    // bird-like stance of theropods. The rest rotation keeps them vertical
    // whatever the body pitch.
    const float legTop = s.hip - s.bodyRadY * 0.15f;
    // The shares add up to 1, so thigh, shin and foot together drop by the height of the hip joint
    // and the toes meet the ground. For the raptor legTop is about 0.91, split into 0.382, 0.327
    // and 0.2.
    const float thighLen = legTop * 0.42f, shinLen = legTop * 0.36f, footLen = legTop * 0.22f;
    for (float side : {-1.0f, 1.0f}) {
        const int thigh = AddRigPart(rig, body, {side * s.bodyRadX * 0.72f, -s.bodyRadY * 0.15f, 0},
                                     PartRole::Thigh, Pitch(-s.bodyPitch));
        rig.parts[thigh].side = side;
        // The knee goes forward, the ankle back and the toes forward again. For the raptor that is
        // 0.107 - 0.147 + 0.060, which leaves the toes only 0.02 in front of the hip joint, so the
        // body stands over its feet.
        const Vec3 knee{0, -thighLen, thighLen * 0.28f};
        {
            MeshBuilder b(rig.parts[thigh].mesh);
            b.SetColor(s.skin);
            b.Ellipsoid({side * s.legRad * 0.2f, -thighLen * 0.3f, thighLen * 0.05f},
                        {s.legRad * 1.25f, thighLen * 0.5f, s.legRad * 1.6f}, 10, 7);
            b.Limb({0, 0, 0}, knee, s.legRad, s.legRad * 0.7f, 8);
        }
        const int shin = AddRigPart(rig, thigh, knee, PartRole::Shin);
        rig.parts[shin].side = side;
        {
            MeshBuilder b(rig.parts[shin].mesh);
            const Vec3 ankle{0, -shinLen, -shinLen * 0.45f};
            // The foot has no part of its own: it is drawn into the shin's mesh and turns with it,
            // so the ankle cannot bend.
            const Vec3 toe{0, -shinLen - footLen, -shinLen * 0.45f + footLen * 0.3f};
            b.SetColor(s.skin);
            b.Limb({0, 0, 0}, ankle, s.legRad * 0.7f, s.legRad * 0.45f, 8);
            b.Limb(ankle, toe, s.legRad * 0.45f, s.legRad * 0.38f, 8);
            b.SetColor(s.stripe);
            const float toeLen = footLen * 0.9f;
            // Three toes fan out in the ground plane at 25 degrees to either side of straight
            // ahead, sloping down slightly from the foot to their tips.
            for (float a : {-25.0f, 0.0f, 25.0f}) {
                const Vec3 d{std::sin(a * kDeg2Rad) * toeLen, 0, std::cos(a * kDeg2Rad) * toeLen};
                b.Limb(toe + Vec3{0, s.legRad * 0.25f, 0}, toe + d + Vec3{0, s.legRad * 0.05f, 0}, s.legRad * 0.3f,
                       s.legRad * 0.12f, 6);
            }
            b.SetColor(s.claw);
            // An extra raised claw, curving up and forward from the foot by fractions of its
            // length; of the two bipeds only the raptor asks for it.
            if (s.sickleClaw)
                b.Limb(toe + Vec3{0, s.legRad * 0.5f, 0}, toe + Vec3{0, footLen * 0.45f, footLen * 0.35f},
                       s.legRad * 0.18f, 0, 5);
        }
    }

    for (float side : {-1.0f, 1.0f}) {
        // The opposite pitch makes the arm hang from the vertical rather than from the tilted
        // body, as with the thighs. The shoulder itself still moves with the body's tilt, because
        // its pivot is in the body's frame.
        const int arm = AddRigPart(rig, body, {side * s.bodyRadX * 0.75f, -s.bodyRadY * 0.2f, s.bodyLen * 0.4f},
                                   PartRole::Arm, Pitch(-s.bodyPitch));
        rig.parts[arm].side = side;
        rig.parts[arm].weight = 0.5f;
        MeshBuilder b(rig.parts[arm].mesh);
        const Vec3 elbow{side * s.armRad * 0.5f, -s.armLen * 0.5f, s.armLen * 0.1f};
        const Vec3 hand{side * s.armRad * 0.5f, -s.armLen * 0.7f, s.armLen * 0.55f};
        b.SetColor(s.skin);
        b.Limb({0, 0, 0}, elbow, s.armRad, s.armRad * 0.8f, 6);
        b.Limb(elbow, hand, s.armRad * 0.8f, s.armRad * 0.6f, 6);
        b.SetColor(s.claw);
        for (float dx : {-0.5f, 0.5f})
            b.Limb(hand + Vec3{dx * s.armRad, 0, 0}, hand + Vec3{dx * s.armRad, -s.armLen * 0.2f, s.armLen * 0.18f},
                   s.armRad * 0.3f, 0, 4);
    }
    return rig;
}

Rig BuildRaptor() {
    // bigTeeth is left at the false that {} gives it, so the raptor gets the short teeth.
    BipedShape s{};
    s.hip = 0.95f;
    s.bodyLen = 1.05f;
    s.bodyRadX = 0.22f;
    s.bodyRadY = 0.27f;
    s.bodyPitch = 4;
    s.neckLen = 0.5f;
    s.neckRad = 0.1f;
    s.neckUpDeg = 58;
    s.headRad = {0.11f, 0.12f, 0.22f};
    s.armLen = 0.45f;
    s.armRad = 0.045f;
    s.tailLen = 1.5f;
    s.tailRad = 0.16f;
    s.legRad = 0.085f;
    s.skin = Rgb(0.62f, 0.52f, 0.30f);
    s.belly = Rgb(0.82f, 0.76f, 0.58f);
    s.stripe = Rgb(0.33f, 0.22f, 0.12f);
    s.claw = Rgb(0.15f, 0.12f, 0.1f);
    s.sickleClaw = true;
    return BuildBiped(s);
}

Rig BuildTRex() {
    BipedShape s{};
    s.hip = 2.6f;
    s.bodyLen = 3.4f;
    s.bodyRadX = 0.8f;
    s.bodyRadY = 0.95f;
    // Raises the chest by 14 degrees. Thighs, arms and head cancel this in BuildBiped; neck and
    // tail do not, so the tail slopes down further behind.
    s.bodyPitch = -14;
    s.neckLen = 0.95f;
    s.neckRad = 0.5f;
    s.neckUpDeg = 35;
    s.headRad = {0.48f, 0.62f, 0.78f};
    s.armLen = 0.6f;
    s.armRad = 0.09f;
    s.tailLen = 4.6f;
    s.tailRad = 0.7f;
    s.legRad = 0.32f;
    s.skin = Rgb(0.30f, 0.36f, 0.20f);
    s.belly = Rgb(0.62f, 0.58f, 0.40f);
    s.stripe = Rgb(0.18f, 0.22f, 0.12f);
    s.claw = Rgb(0.12f, 0.1f, 0.08f);
    s.sickleClaw = false;
    s.bigTeeth = true;
    return BuildBiped(s);
}

// frontY and rearY count downwards from the body centre, so a larger value lowers the joint and
// shortens the leg.
struct QuadShape {
    float bodyY, bodyLen, bodyRadX, bodyRadY;
    float frontY, rearY;        // leg pivot heights below the body centre
    float legRad;
    float tailLen, tailRad;
    Color skin, belly, dark, hoof;
};

// Body and four legs; legs at diagonal corners move together.
Rig BuildQuadrupedBody(const QuadShape& s, int& bodyOut) {
    Rig rig;
    rig.parts.reserve(24);
    rig.animated = true;
    rig.bodyHalfWidth = s.bodyRadX * 0.95f;
    // Stride and speeds derived from body height are starting values that both callers replace
    // with their own; bodyHalfWidth is kept by both.
    rig.strideLength = s.bodyY * 1.4f;
    rig.walkSpeed = s.bodyY * 1.3f;
    rig.runSpeed = s.bodyY * 6.0f;
    rig.legSwingDeg = 22;
    const int body = AddRigPart(rig, -1, {0, s.bodyY, 0}, PartRole::Body);
    {
        MeshBuilder b(rig.parts[body].mesh);
        b.SetColor(s.skin);
        b.Ellipsoid({}, {s.bodyRadX, s.bodyRadY, s.bodyLen * 0.5f}, 14, 9);
        b.SetColor(s.belly);
        b.Ellipsoid({0, -s.bodyRadY * 0.35f, 0}, {s.bodyRadX * 0.85f, s.bodyRadY * 0.7f, s.bodyLen * 0.42f}, 12, 8);
    }
    struct Leg { float z, top, phase; };
    // The front pair has phase 0.5 and the rear pair 0. The left and right legs of a pair share
    // their phase and differ only in `side`, so the diagonal gait depends on both values being
    // set.
    const Leg legs[2] = {{s.bodyLen * 0.33f, s.frontY, 0.5f}, {-s.bodyLen * 0.32f, s.rearY, 0.0f}};
    for (const Leg& leg : legs)
        for (float side : {-1.0f, 1.0f}) {
            // Measuring from the ground lets front and rear joints sit at different heights while
            // all feet end at y = 0. The triceratops has front legs of 1.75 - 0.35 = 1.4 and rear
            // legs of 1.5.
            const float length = s.bodyY - leg.top;  // pivot height above ground
            // The lower half is taken as the remainder, so the two still add up to the full length
            // if the share of the upper one is changed.
            const float upper = length * 0.5f, lower = length - upper;
            const int thigh = AddRigPart(rig, body, {side * s.bodyRadX * 0.62f, leg.top * -1.0f, leg.z},
                                         PartRole::Thigh);
            rig.parts[thigh].side = side;
            rig.parts[thigh].phase = leg.phase;
            {
                MeshBuilder b(rig.parts[thigh].mesh);
                b.SetColor(s.skin);
                b.Ellipsoid({0, -upper * 0.2f, 0}, {s.legRad * 1.4f, upper * 0.45f, s.legRad * 1.8f}, 8, 6);
                b.Limb({0, 0, 0}, {0, -upper, 0}, s.legRad, s.legRad * 0.8f, 8);
            }
            const int shin = AddRigPart(rig, thigh, {0, -upper, 0}, PartRole::Shin);
            rig.parts[shin].side = side;
            // The shin repeats the phase and side of its thigh, so both joints of a leg carry the
            // same gait data.
            rig.parts[shin].phase = leg.phase;
            rig.parts[shin].weight = 0.7f;
            {
                MeshBuilder b(rig.parts[shin].mesh);
                b.SetColor(s.skin);
                // The leg stops at 0.9 of its length and the hoof below takes over at ground
                // level, which is -lower in this frame.
                b.Limb({0, 0, 0}, {0, -lower * 0.9f, 0}, s.legRad * 0.8f, s.legRad * 0.75f, 8);
                b.SetColor(s.hoof);
                b.Cylinder({0, -lower, s.legRad * 0.15f}, s.legRad * 1.05f, s.legRad * 0.85f, lower * 0.12f, 8);
            }
        }
    // The caller needs the body's index to hang its own neck and tail on it.
    bodyOut = body;
    return rig;
}

Rig BuildTriceratops() {
    QuadShape s{};
    s.bodyY = 1.75f;
    s.bodyLen = 3.4f;
    s.bodyRadX = 0.95f;
    s.bodyRadY = 0.9f;
    s.frontY = 0.35f;
    s.rearY = 0.25f;
    s.legRad = 0.26f;
    s.skin = Rgb(0.50f, 0.44f, 0.33f);
    s.belly = Rgb(0.70f, 0.64f, 0.50f);
    s.dark = Rgb(0.30f, 0.25f, 0.18f);
    s.hoof = Rgb(0.22f, 0.2f, 0.17f);
    int body = 0;
    Rig rig = BuildQuadrupedBody(s, body);
    // Replaces the values derived from body height, which would make this heavy animal run at 1.75
    // * 6 = 10.5. The leg swing of 22 degrees is left as it was.
    rig.strideLength = 2.2f;
    rig.walkSpeed = 1.8f;
    rig.runSpeed = 6;
    rig.lungeReach = 0.6f;  // a charge with the horns

    const int neck = AddRigPart(rig, body, {0, 0.0f, s.bodyLen * 0.42f}, PartRole::Neck);
    rig.parts[neck].weight = 0.6f;
    {
        MeshBuilder b(rig.parts[neck].mesh);
        b.SetColor(s.skin);
        // Begins 0.3 behind the pivot, inside the body, and ends exactly where the head is
        // attached.
        b.Limb({0, 0, -0.3f}, {0, 0.05f, 0.5f}, 0.62f, 0.52f, 10);
    }
    const int head = AddRigPart(rig, neck, {0, 0.05f, 0.5f}, PartRole::Head, Pitch(8));
    {
        MeshBuilder b(rig.parts[head].mesh);
        b.SetColor(s.skin);
        b.Ellipsoid({0, 0, 0.5f}, {0.48f, 0.5f, 0.75f}, 12, 8);
        // Parrot beak.
        b.SetColor(s.dark);
        b.Limb({0, -0.05f, 1.0f}, {0, -0.3f, 1.45f}, 0.24f, 0.04f, 8);
        // The frill: a wide shield tilted back over the neck, with a
        // contrasting rim and knobs round the edge.
        const Mat4 frill = Mat4::Translation({0, 0.35f, 0.15f}) * Mat4::Rotation(Pitch(-35));
        // Until ResetTransform, positions are in the frill's own frame, where the shield stands
        // upright and flat in z; the transform supplies the tilt of 35 degrees and the offset on
        // the head.
        b.SetTransform(frill);
        b.SetColor(Rgb(0.78f, 0.40f, 0.22f));
        b.Ellipsoid({0, 0.6f, 0}, {1.15f, 1.0f, 0.12f}, 16, 6);
        b.SetColor(Rgb(0.92f, 0.74f, 0.38f));
        // Shifted forward by 0.05 at the same thickness, this smaller panel stands out in front
        // (0.17 against 0.12) and stays sunk at the back (0.07 against 0.12). The larger ellipsoid
        // remains visible around it as the rim.
        b.Ellipsoid({0, 0.55f, 0.05f}, {0.8f, 0.7f, 0.12f}, 14, 5);
        b.SetColor(s.dark);
        // Nine knobs, both ends included, run from -18 to 198 degrees in steps of 27, so the row
        // reaches a little below the horizontal on each side; i = 4 is the top at 90. The radii
        // 1.12 and 0.97 are just inside the shield's 1.15 and 1.0, which roots the knobs in it.
        for (int i = 0; i <= 8; ++i) {
            const float a = kPi * (-0.1f + 1.2f * static_cast<float>(i) / 8);
            const Vec3 rim{std::cos(a) * 1.12f, 0.6f + std::sin(a) * 0.97f, 0};
            // The factor 1.12 pushes the tip away from the frame's origin, not from the shield's
            // centre at y = 0.6, so it also lifts it. The -0.06 takes most of that back at centre
            // height: 0.6 * 1.12 - 0.06 = 0.612.
            b.Limb(rim, rim * 1.12f + Vec3{0, -0.06f, 0}, 0.09f, 0, 5);
        }
        // The horns and eyes are given in head coordinates; without the reset they would be tilted
        // and shifted with the frill.
        b.ResetTransform();
        // Two long brow horns forward and up, and a short nose horn.
        b.SetColor(Rgb(0.92f, 0.88f, 0.75f));
        // The tips lie at 1.5 times the x of the roots, 0.42 against 0.28, so the horns spread as
        // they rise.
        for (float side : {-0.28f, 0.28f}) b.Limb({side, 0.38f, 0.55f}, {side * 1.5f, 0.95f, 1.55f}, 0.12f, 0.0f, 8);
        b.Limb({0, 0.2f, 1.1f}, {0, 0.55f, 1.35f}, 0.1f, 0.0f, 8);
        b.SetColor(Rgb(0.05f, 0.05f, 0.05f));
        for (float side : {-0.44f, 0.44f}) b.Ellipsoid({side, 0.2f, 0.62f}, {0.06f, 0.07f, 0.07f}, 5, 4);
    }
    const int jaw = AddRigPart(rig, head, {0, -0.3f, 0.5f}, PartRole::Jaw);
    {
        MeshBuilder b(rig.parts[jaw].mesh);
        b.SetColor(s.belly);
        b.Box({0, -0.08f, 0.35f}, {0.62f, 0.2f, 0.8f});
    }
    int parent = body;
    Vec3 pivot{0, 0.1f, -s.bodyLen * 0.45f};
    float radius = 0.55f;
    // Both segments use the same offset, so the tail drops 0.7 over a length of 2.4. Starting at
    // 1.75 + 0.1 = 1.85 above the ground, its tip rests at 1.15.
    for (int i = 0; i < 2; ++i) {
        const int seg = AddRigPart(rig, parent, pivot, PartRole::Tail);
        rig.parts[seg].weight = 1.0f + static_cast<float>(i);
        const Vec3 end{0, -0.35f, -1.2f};
        const float endRadius = i == 0 ? 0.3f : 0.03f;
        {
            MeshBuilder b(rig.parts[seg].mesh);
            b.SetColor(s.skin);
            b.Limb({0, 0, 0.2f}, end, radius, endRadius, 10);
        }
        parent = seg;
        pivot = end;
        radius = endRadius;
    }
    return rig;
}

Rig BuildDeer() {
    QuadShape s{};
    s.bodyY = 0.98f;
    s.bodyLen = 1.15f;
    s.bodyRadX = 0.2f;
    s.bodyRadY = 0.24f;
    s.frontY = 0.1f;
    s.rearY = 0.08f;
    s.legRad = 0.045f;
    s.skin = Rgb(0.58f, 0.38f, 0.20f);
    s.belly = Rgb(0.86f, 0.78f, 0.66f);
    s.dark = Rgb(0.25f, 0.16f, 0.1f);
    s.hoof = Rgb(0.1f, 0.08f, 0.06f);
    int body = 0;
    Rig rig = BuildQuadrupedBody(s, body);
    // The only builder here that sets this flag; the other rigs keep its default.
    rig.deerDeath = true;
    rig.legSwingDeg = 28;
    // These replace the values from the shared body builder: at a body height of 0.98 the run
    // speed would have been 5.88, and the stride 1.37.
    rig.strideLength = 1.1f;
    rig.walkSpeed = 1.3f;
    rig.runSpeed = 7;

    const int neck = AddRigPart(rig, body, {0, 0.1f, s.bodyLen * 0.4f}, PartRole::Neck);
    rig.parts[neck].weight = 0.5f;
    // Used both as the end of the neck limb and as the head's pivot, so the two stay joined when
    // the neck is reshaped.
    const Vec3 neckEnd{0, 0.48f, 0.22f};
    {
        MeshBuilder b(rig.parts[neck].mesh);
        b.SetColor(s.skin);
        b.Limb({0, -0.05f, -0.05f}, neckEnd, 0.11f, 0.065f, 10);
        b.SetColor(s.belly);
        b.Limb({0, -0.06f, 0.04f}, neckEnd + Vec3{0, -0.05f, 0.02f}, 0.07f, 0.04f, 6);
    }
    const int head = AddRigPart(rig, neck, neckEnd, PartRole::Head);
    {
        MeshBuilder b(rig.parts[head].mesh);
        b.SetColor(s.skin);
        b.Ellipsoid({0, 0.02f, 0.04f}, {0.075f, 0.085f, 0.11f}, 10, 7);
        b.Limb({0, 0.0f, 0.08f}, {0, -0.07f, 0.27f}, 0.065f, 0.035f, 8);
        b.SetColor(Rgb(0.05f, 0.04f, 0.04f));
        b.Ellipsoid({0, -0.07f, 0.275f}, {0.03f, 0.025f, 0.02f}, 6, 4);
        for (float side : {-1.0f, 1.0f}) b.Ellipsoid({side * 0.07f, 0.04f, 0.08f}, {0.015f, 0.018f, 0.018f}, 5, 4);
        // Ears, swept out and back.
        b.SetColor(s.skin);
        for (float side : {-1.0f, 1.0f})
            b.Limb({side * 0.05f, 0.08f, 0.0f}, {side * 0.17f, 0.14f, -0.05f}, 0.03f, 0.012f, 6);
        // Antlers: a beam up and out on each side with three tines forward.
        b.SetColor(Rgb(0.80f, 0.70f, 0.52f));
        // Multiplying x by `side` mirrors the antler. Everything goes into the head's mesh, so the
        // antlers move with the head and need no parts of their own.
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 base{side * 0.035f, 0.1f, 0.02f};
            const Vec3 mid{side * 0.14f, 0.3f, -0.04f};
            const Vec3 tip{side * 0.2f, 0.5f, 0.04f};
            b.Limb(base, mid, 0.018f, 0.014f, 5);
            b.Limb(mid, tip, 0.014f, 0.006f, 5);
            // Each tine is rooted on the beam by interpolation: this one 35% of the way from base
            // to mid, at about {0.072, 0.17, 0} for side 1. The next starts at mid and the last
            // 55% of the way from mid to tip, so the tines follow when the beam is moved.
            b.Limb(base + (mid - base) * 0.35f, base + (mid - base) * 0.35f + Vec3{side * 0.02f, 0.06f, 0.12f},
                   0.011f, 0.004f, 4);
            b.Limb(mid, mid + Vec3{side * 0.02f, 0.13f, 0.1f}, 0.011f, 0.004f, 4);
            b.Limb(mid + (tip - mid) * 0.55f, mid + (tip - mid) * 0.55f + Vec3{-side * 0.03f, 0.12f, 0.07f}, 0.009f,
                   0.003f, 4);
        }
    }
    const int tail = AddRigPart(rig, body, {0, 0.12f, -s.bodyLen * 0.48f}, PartRole::Tail);
    {
        MeshBuilder b(rig.parts[tail].mesh);
        b.SetColor(Rgb(0.95f, 0.93f, 0.9f));
        b.Ellipsoid({0, -0.03f, -0.04f}, {0.045f, 0.07f, 0.04f}, 6, 4);
    }
    return rig;
}

// Filled by position in BuildCreatureRig, so the order of the fields matters there. The helmet
// colour is needed even with helmetOn false, because a reptile's dorsal spines are drawn in it.
struct HumanoidShape {
    float scale;
    float hunch;            // forward lean of the torso, degrees
    Color skin, shirt, trousers, boots, helmet;
    bool helmetOn;
    bool reptile;           // snout, tail and claws instead of a face and a rifle
};

// Builds soldier and lizard-man from one set of human proportions multiplied by `scale`. Either
// way there are nine parts: the reptile has a tail where the soldier has a rifle.
Rig BuildHumanoid(const HumanoidShape& s) {
    Rig rig;
    rig.parts.reserve(16);
    rig.animated = true;
    rig.bodyHalfWidth = 0.18f * s.scale;
    rig.strideLength = 1.4f * s.scale;
    // Unlike the stride, the speeds are not multiplied by the scale, so both kinds walk and run
    // equally fast.
    rig.walkSpeed = 1.5f;
    rig.runSpeed = 4.5f;
    rig.legSwingDeg = 28;
    const float k = s.scale;
    const int hips = AddRigPart(rig, -1, {0, 0.95f * k, 0}, PartRole::Body);
    {
        MeshBuilder b(rig.parts[hips].mesh);
        b.SetColor(s.trousers);
        b.Box({0, 0, 0}, Vec3{0.34f, 0.2f, 0.2f} * k);
        // Torso on the hips, leaning forward when hunched.
        b.SetTransform(Mat4::Rotation(Pitch(s.hunch)));
        // The lean is baked into this mesh and not given to the hips as a rotation, so the legs
        // attached to the hips stay upright. In return, whatever is attached to the torso has to
        // turn its pivot by the same angle: the head, the shoulders and the rifle below.
        b.SetColor(s.shirt);
        b.Box({0, 0.36f * k, 0}, Vec3{0.42f, 0.55f, 0.24f} * k);
        b.Box({0, 0.22f * k, 0.02f * k}, Vec3{0.38f, 0.12f, 0.25f} * k);  // belt line
        if (!s.reptile) {
            b.SetColor(Rgb(0.25f, 0.22f, 0.15f));
            b.Box({0, 0.42f * k, 0.13f * k}, Vec3{0.3f, 0.18f, 0.04f} * k);  // chest pouches
        } else {
            b.SetColor(s.helmet);
            for (int i = 0; i < 4; ++i)  // dorsal spines
                b.Limb(Vec3{0, (0.2f + 0.14f * static_cast<float>(i)) * k, -0.11f * k},
                       Vec3{0, (0.26f + 0.14f * static_cast<float>(i)) * k, -0.24f * k}, 0.04f * k, 0, 4);
        }
    }
    // For the lizard-man, 0.7 * 1.05 = 0.735 leaning by 22 degrees puts the neck at about y 0.68,
    // z 0.28. Only the position leans; the head part has no rotation and keeps looking straight
    // ahead.
    const Vec3 neckTop = Mat4::Rotation(Pitch(s.hunch)).TransformPoint(Vec3{0, 0.7f * k, 0});
    const int head = AddRigPart(rig, hips, neckTop, PartRole::Head);
    {
        MeshBuilder b(rig.parts[head].mesh);
        b.SetColor(s.skin);
        // The throat reaches below the pivot into the torso, so no gap shows when the head turns.
        b.Limb({0, -0.08f * k, 0}, {0, 0.04f * k, 0}, 0.06f * k, 0.06f * k, 6);
        if (s.reptile) {
            b.Ellipsoid(Vec3{0, 0.12f, 0.02f} * k, Vec3{0.11f, 0.11f, 0.13f} * k, 10, 7);
            b.Limb(Vec3{0, 0.1f, 0.06f} * k, Vec3{0, 0.06f, 0.28f} * k, 0.08f * k, 0.045f * k, 8);
            b.SetColor(Rgb(0.9f, 0.1f, 0.05f));  // glowing eyes make it read as hostile
            for (float side : {-1.0f, 1.0f}) b.Ellipsoid(Vec3{side * 0.08f, 0.16f, 0.1f} * k, Vec3{0.025f, 0.02f, 0.02f} * k, 5, 4);
        } else {
            b.Ellipsoid(Vec3{0, 0.14f, 0} * k, Vec3{0.1f, 0.12f, 0.11f} * k, 10, 7);
            b.SetColor(Rgb(0.1f, 0.08f, 0.06f));
            for (float side : {-1.0f, 1.0f}) b.Ellipsoid(Vec3{side * 0.04f, 0.16f, 0.1f} * k, Vec3{0.015f, 0.015f, 0.01f} * k, 4, 3);
        }
        if (s.helmetOn) {
            b.SetColor(s.helmet);
            b.Ellipsoid(Vec3{0, 0.2f, 0} * k, Vec3{0.13f, 0.08f, 0.14f} * k, 10, 5);
            b.Box(Vec3{0, 0.17f, 0.1f} * k, Vec3{0.24f, 0.02f, 0.08f} * k);
        }
    }
    if (s.reptile) {
        const int tail = AddRigPart(rig, hips, Vec3{0, -0.02f, -0.1f} * k, PartRole::Tail);
        rig.parts[tail].weight = 1.5f;
        MeshBuilder b(rig.parts[tail].mesh);
        b.SetColor(s.skin);
        // The tip hangs 0.77 below the hips, which are at 0.95, so it clears the ground by 0.18
        // times the scale.
        b.Limb({0, 0, 0}, Vec3{0, -0.75f, -0.65f} * k, 0.1f * k, 0.01f * k, 8);
    }
    for (float side : {-1.0f, 1.0f}) {
        // Leaning the shoulder with the torso keeps the arm attached to the drawn chest; with an
        // upright pivot a hunched figure's arms would start behind it.
        const Vec3 shoulder = Mat4::Rotation(Pitch(s.hunch)).TransformPoint(Vec3{side * 0.26f * k, 0.58f * k, 0});
        const int arm = AddRigPart(rig, hips, shoulder, PartRole::Arm);
        rig.parts[arm].side = side;
        // The soldier's arms get a small weight because the rifle does not follow them, so a wide
        // swing would take the hands off it.
        rig.parts[arm].weight = s.reptile ? 1.0f : 0.3f;
        MeshBuilder b(rig.parts[arm].mesh);
        // A soldier holds the rifle across the chest; the lizard-man's long
        // arms hang forward, claws out.
        const Vec3 elbow = s.reptile ? Vec3{side * 0.05f, -0.32f, 0.1f} * k : Vec3{side * 0.02f, -0.28f, 0.05f} * k;
        // Measured from the shoulder, not from the elbow. The soldier's two hands differ because
        // both reach inwards from shoulders at 0.26 to either side: they end at x 0.18 and -0.14,
        // with the rifle between them.
        const Vec3 hand = s.reptile ? Vec3{side * 0.02f, -0.6f, 0.26f} * k
                                    : Vec3{side > 0 ? -0.08f : 0.12f, -0.3f, 0.32f} * k;
        b.SetColor(s.shirt);
        b.Limb({0, 0, 0}, elbow, 0.06f * k, 0.05f * k, 6);
        b.SetColor(s.reptile ? s.skin : s.shirt);
        b.Limb(elbow, hand, 0.05f * k, 0.04f * k, 6);
        b.SetColor(s.skin);
        b.Ellipsoid(hand, Vec3{0.045f, 0.05f, 0.05f} * k, 6, 4);
        if (s.reptile) {
            b.SetColor(Rgb(0.9f, 0.88f, 0.8f));
            for (float dx : {-0.03f, 0.0f, 0.03f})
                b.Limb(hand + Vec3{dx, -0.03f, 0.02f} * k, hand + Vec3{dx, -0.12f, 0.1f} * k, 0.012f * k, 0, 4);
        }
    }
    if (!s.reptile) {
        // The rifle held at the ready, fixed to the hips so it moves with the
        // body but not with the arm swing.
        const int gun = AddRigPart(rig, hips, Mat4::Rotation(Pitch(s.hunch)).TransformPoint(Vec3{0.04f, 0.3f, 0.32f} * k),
                                   PartRole::Fixed, Quat::AngleAxis(-8, Vec3::Up()));
        // Only the rifle's mounting point follows the torso's lean. Its own rotation is a turn of
        // 8 degrees about the vertical, so the barrel stays level.
        MeshBuilder b(rig.parts[gun].mesh);
        b.SetColor(Rgb(0.12f, 0.12f, 0.13f));
        b.Box({0, 0, 0.1f}, Vec3{0.05f, 0.09f, 0.5f} * k);
        b.Limb(Vec3{0, 0.02f, 0.3f} * k, Vec3{0, 0.02f, 0.68f} * k, 0.015f * k, 0.015f * k, 6);
        b.Box(Vec3{0, -0.1f, 0.15f} * k, Vec3{0.035f, 0.14f, 0.06f} * k);
        b.SetColor(Rgb(0.35f, 0.22f, 0.12f));
        b.Box(Vec3{0, -0.03f, -0.25f} * k, Vec3{0.045f, 0.11f, 0.28f} * k);
    }
    for (float side : {-1.0f, 1.0f}) {
        // The heights have to add up to the ground: 0.95 at the hips, less 0.05 to the joint, 0.44
        // to the knee and 0.42 to the boot, leaves the boot's box at 0.04. Changing a limb length
        // means changing the hip height too.
        const int thigh = AddRigPart(rig, hips, Vec3{side * 0.1f, -0.05f, 0} * k, PartRole::Thigh);
        rig.parts[thigh].side = side;
        {
            MeshBuilder b(rig.parts[thigh].mesh);
            b.SetColor(s.trousers);
            b.Limb({0, 0, 0}, Vec3{0, -0.44f, 0.01f} * k, 0.085f * k, 0.065f * k, 8);
        }
        // The knee pivot repeats the end point of the thigh limb above; the two must be edited
        // together.
        const int shin = AddRigPart(rig, thigh, Vec3{0, -0.44f, 0.01f} * k, PartRole::Shin);
        rig.parts[shin].side = side;
        MeshBuilder b(rig.parts[shin].mesh);
        b.SetColor(s.trousers);
        b.Limb({0, 0, 0}, Vec3{0, -0.38f, -0.01f} * k, 0.065f * k, 0.05f * k, 8);
        b.SetColor(s.boots);
        b.Box(Vec3{0, -0.42f, 0.04f} * k, Vec3{0.1f, 0.09f, 0.24f} * k);
    }
    return rig;
}

}  // namespace

// Builds a new rig on each call and returns it by value; nothing is cached here.
Rig BuildCreatureRig(ModelKind kind) {
    switch (kind) {
        case ModelKind::Raptor: return BuildRaptor();
        case ModelKind::TRex: return BuildTRex();
        case ModelKind::Triceratops: return BuildTriceratops();
        case ModelKind::Deer: return BuildDeer();
        // Scale 1.05 and a 22 degree hunch, then skin, shirt, trousers, boots and helmet colours.
        // The helmet itself is off, so its colour goes to the spines.
        case ModelKind::EnemyCreature:
            return BuildHumanoid({1.05f, 22, Rgb(0.33f, 0.45f, 0.26f), Rgb(0.36f, 0.3f, 0.22f),
                                  Rgb(0.3f, 0.26f, 0.18f), Rgb(0.2f, 0.28f, 0.15f), Rgb(0.55f, 0.2f, 0.12f), false,
                                  true});
        // Any kind without a case of its own gets the soldier, so a newly added creature looks
        // like one until it is given a case here.
        default:
            return BuildHumanoid({1.0f, 4, Rgb(0.85f, 0.66f, 0.5f), Rgb(0.32f, 0.38f, 0.22f),
                                  Rgb(0.26f, 0.3f, 0.2f), Rgb(0.12f, 0.1f, 0.08f), Rgb(0.25f, 0.3f, 0.18f), true,
                                  false});
    }
}

}  // namespace eng
