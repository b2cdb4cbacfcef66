/*
 * Turns a rig and a pose into one model-space matrix per part, entirely from formulas rather than
 * stored keyframes. PoseRig asks MotionOf which motion applies and DeathProgress how far a fall
 * has got, then derives gait, lunge and breathing values that the parts share. It walks the parts
 * once, and each part multiplies its local matrix onto its parent's finished one, so parents must
 * precede children in the list; AddRigPart asserts the same order. The remaining functions look up
 * poses and shapes by name, spread animation clocks and build the primitive meshes.
 */
#include "platform/services/render/rig.h"

#include <cassert>
#include <cmath>
#include <iterator>
#include <utility>

namespace eng {

namespace {

// Eases in and out with zero slope at both ends; input outside 0..1 is clamped first. For example
// 0.25 gives 0.0625 * 2.5 = 0.156.
float SmoothStep(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}

}  // namespace

// A valid pose index wins over speed; any other index, negative or too large, falls through to the
// gait. The speed tests are strict, so exactly 4.0 still walks.
PoseMotion MotionOf(const Rig& rig, const ModelPose& pose) {
    if (pose.pose >= 0 && static_cast<size_t>(pose.pose) < rig.poses.size())
        return rig.poses[static_cast<size_t>(pose.pose)].motion;
    return pose.speed > 4.0f ? PoseMotion::Run : pose.speed > 0.3f ? PoseMotion::Walk : PoseMotion::Idle;
}

int FindPose(const Rig& rig, std::string_view name) {
    // With duplicate names the first pose wins.
    for (size_t i = 0; i < rig.poses.size(); ++i)
        if (rig.poses[i].name == name) return static_cast<int>(i);
    return ModelPose::kByGait;
}

float AnimationClockOffset(uint64_t serial) {
    // Unsigned multiplication wraps by definition, so every serial is valid. Serial 0 hashes to 0
    // and gets no offset; the modulo leaves steps of 1 ms up to 9.999 s.
    uint64_t h = serial * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return static_cast<float>(h % 10000) * 0.001f;
}

float DeathProgress(const Rig& rig, const ModelPose& pose) {
    if (MotionOf(rig, pose) != PoseMotion::Fall) return 0;
    // MotionOf returns Fall only through a valid pose index, never from speed, so this lookup
    // stays in range.
    const float seconds = rig.poses[static_cast<size_t>(pose.pose)].seconds;
    // A duration of zero or less means lying flat at once. Time past the duration clamps to 1,
    // which keeps the body down.
    return SmoothStep(seconds > 0 ? pose.poseTime / seconds : 1.0f);
}

void PoseRig(const Rig& rig, const ModelPose& pose, std::span<Mat4> out) {
    assert(out.size() >= rig.parts.size() && "PoseRig needs one matrix per part");
    const PoseMotion motion = rig.animated ? MotionOf(rig, pose) : PoseMotion::Still;
    if (motion == PoseMotion::Still) {
        for (size_t i = 0; i < rig.parts.size(); ++i) {
            const RigPart& part = rig.parts[i];
            const Mat4 local = Mat4::Translation(part.pivot) * Mat4::Rotation(part.rest);
            // The parent's entry is already in model space, so one multiplication is enough
            // however deep the chain is.
            out[i] = part.parent < 0 ? local : out[static_cast<size_t>(part.parent)] * local;
        }
        return;
    }
    const float death = DeathProgress(rig, pose);
    // A Fall at poseTime 0 still counts as alive, because its progress is 0.
    const bool alive = death <= 0;
    const bool moving = alive && (motion == PoseMotion::Walk || motion == PoseMotion::Run);
    const bool running = moving && motion == PoseMotion::Run;
    const bool attacking = alive && motion == PoseMotion::Attack;

    float speed = pose.speed;
    // A walk or run pose chosen by name may come with no speed; without this its legs would stand
    // still.
    if (moving && speed <= 0.01f) speed = running ? rig.runSpeed : rig.walkSpeed;
    // Cadence follows ground speed so the feet roughly keep pace; a run
    // lengthens the stride a little as well.
    const float stride = rig.strideLength * (running ? 1.5f : 1.0f);
    // At 1.5 m/s with a 1 m stride, 2 s of clock time is 3 full cycles.
    const float cycle = moving ? pose.time * speed / stride : 0;
    const float gait = 2 * kPi * cycle;
    // With the default rig, a 5 m/s run has a speed ratio of 3.33, clamped to 1.3, so the swing is
    // 25 * 1.5 * 1.3 = 48.75 degrees.
    const float swing =
        moving ? rig.legSwingDeg * (running ? 1.5f : 1.0f) * Clamp(speed / rig.walkSpeed, 0.5f, 1.3f) : 0;

    float lunge = 0;
    if (attacking) {
        // A negative attackPhase means none was given, so the attack repeats once per second of
        // clock time.
        const float phase = pose.attackPhase >= 0 ? pose.attackPhase : pose.time - std::floor(pose.time);
        // Half a sine: zero at phases 0 and 1 and full at 0.5, so the lunge starts and ends at
        // rest.
        lunge = std::sin(kPi * Clamp01(phase));
    }
    const float breathe = std::sin(pose.time * 1.7f);

    for (size_t i = 0; i < rig.parts.size(); ++i) {
        const RigPart& part = rig.parts[i];
        Vec3 offset;
        Quat rot;
        const float legPhase = gait + 2 * kPi * part.phase + (part.side > 0 ? kPi : 0);
        switch (part.role) {
            case PartRole::Fixed: break;
            case PartRole::Body: {
                // The absolute value gives two rises per gait cycle, one for each step.
                const float bob = moving ? std::fabs(std::sin(gait)) * 0.04f * part.weight : 0;
                offset = {0, bob, 0};
                const float lean = (running ? 6.0f : 0.0f) + 10 * lunge;
                rot = Quat::AngleAxis(lean, Vec3::Right());
                break;
            }
            case PartRole::Thigh: rot = Quat::AngleAxis(swing * std::sin(legPhase) * part.weight, Vec3::Right()); break;
            case PartRole::Shin: {
                // The lower leg folds while the foot swings forward.
                const float fold = std::max(0.0f, -std::cos(legPhase));
                rot = Quat::AngleAxis(swing * 0.9f * fold * part.weight, Vec3::Right());
                break;
            }
            case PartRole::Arm:
                // The extra half turn swings an arm against the leg of the same side and phase.
                rot =
                    Quat::AngleAxis(swing * 0.6f * std::sin(legPhase + kPi) * part.weight - 30 * lunge, Vec3::Right());
                break;
            case PartRole::Neck:
                rot = Quat::AngleAxis(2 * breathe * part.weight + 22 * lunge * part.weight + 25 * death, Vec3::Right());
                offset = Vec3{0, 0, rig.lungeReach} * lunge;
                break;
            case PartRole::Head: rot = Quat::AngleAxis(-1.5f * breathe + 8 * lunge, Vec3::Right()); break;
            case PartRole::Jaw: rot = Quat::AngleAxis(3 + 30 * lunge + 15 * death, Vec3::Right()); break;
            case PartRole::Tail: {
                // A dead tail stops swaying. Subtracting the weight from the angle below makes
                // heavier segments lag, so the sway travels along the tail.
                const float sway = (alive ? (moving ? 7.0f : 4.0f) : 0.0f) * part.weight;
                rot = Quat::AngleAxis(sway * std::sin(pose.time * (moving ? 4.0f : 1.3f) - part.weight), Vec3::Up());
                break;
            }
        }
        // The motion is applied inside the rest orientation, so its axes are the part's own, while
        // the offset is in the parent's space.
        const Mat4 local = Mat4::Translation(part.pivot + offset) * Mat4::Rotation(part.rest * rot);
        if (part.parent < 0) {
            out[i] = local;
            if (death > 0) {
                // Roll onto the right side about the ground line under the
                // body, lifted so the flank rests on the ground.
                const float angle = 90 * death;
                // Only roots take the fall; children inherit it through their parent. With a half
                // width of 0.3, the lift is 0.21 at 45 degrees and 0.3 at 90.
                const Mat4 fall = Mat4::Translation({0, rig.bodyHalfWidth * std::sin(angle * kDeg2Rad), 0}) *
                                  Mat4::Rotation(Quat::AngleAxis(-angle, Vec3::Forward()));
                out[i] = fall * local;
            }
        } else {
            assert(static_cast<size_t>(part.parent) < i && "rig parents must come first");
            out[i] = out[static_cast<size_t>(part.parent)] * local;
        }
    }
}

// Name, mesh, side, phase and weight keep their defaults, for the caller to fill in through the
// returned index. A parent of -1 passes the assertion and makes a root.
int AddRigPart(Rig& rig, int parent, Vec3 pivot, PartRole role, Quat rest) {
    assert(parent < static_cast<int>(rig.parts.size()) && "a rig part's parent must come first");
    RigPart part;
    part.parent = parent;
    part.pivot = pivot;
    part.role = role;
    part.rest = rest;
    rig.parts.push_back(std::move(part));
    return static_cast<int>(rig.parts.size()) - 1;
}

// The match is exact, and an unknown name returns Count. The assertion checks only the number of
// names, so their order must be kept in step with the enum by hand.
MeshKind MeshKindNamed(std::string_view name) {
    static constexpr std::string_view kNames[] = {"box", "sphere", "capsule", "cylinder", "plane"};
    static_assert(std::size(kNames) == static_cast<size_t>(MeshKind::Count), "one name per MeshKind");
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (kNames[i] == name) return static_cast<MeshKind>(i);
    return MeshKind::Count;
}

MeshData BuildPrimitiveMesh(MeshKind kind) {
    MeshData mesh;
    MeshBuilder b(mesh);
    switch (kind) {
        case MeshKind::Box: b.Box({}, Vec3::One()); break;
        case MeshKind::Sphere: b.Ellipsoid({}, {0.5f, 0.5f, 0.5f}, 16, 10); break;
        case MeshKind::Capsule: b.Capsule({}, 0.5f, 2.0f, 16); break;
        case MeshKind::Cylinder: b.Cylinder({0, -1, 0}, 0.5f, 0.5f, 2.0f, 16); break;
        case MeshKind::Plane: b.PlaneY({}, {10, 10}); break;
        // Count adds no geometry, so an unknown name passed on from MeshKindNamed yields an empty
        // mesh.
        case MeshKind::Count: break;
    }
    return mesh;
}

}  // namespace eng
