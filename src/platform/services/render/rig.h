// Models as a hierarchy of rigid parts (bones), and the procedural animation
// that poses those parts from a ModelPose. A model's named poses each pick one
// of a few generic motions (gait, lunge, fall...); which pose is shown is up
// to the caller. Pure CPU code: the renderer uploads each part's mesh once and
// draws it with the part matrix. Rigs come from model descriptions
// (model_description.h) or from code, through the ModelRegistry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/render/mat4.h"
#include "platform/services/render/mesh_builder.h"
#include "platform/services/render/render_types.h"

namespace eng {

// What a part does in the animation; everything but Fixed moves.
enum class PartRole : uint8_t { Fixed, Body, Thigh, Shin, Arm, Neck, Head, Jaw, Tail };

struct RigPart {
    std::string name;  // the bone's name (per-instance part tints find it by name)
    MeshData mesh;     // in the part's own space, origin at its pivot
    int parent = -1;   // index of an earlier part; -1 for the model root
    Vec3 pivot;        // in the parent's space (model space for roots)
    Quat rest;         // the part's rest orientation in its parent's space
    PartRole role = PartRole::Fixed;
    float side = 0;    // -1 left, +1 right; legs on opposite sides swing opposite
    float phase = 0;   // extra gait phase in cycles: 0.5 puts a front pair out of step
    float weight = 1;  // scales the motion, e.g. along a tail
};

// The generic motions a pose can play. Idle breathes and sways the tail;
// Walk and Run swing the legs at a cadence that follows the ground speed;
// Attack lunges the neck and opens the jaw; Fall rolls the body onto its
// right side over `seconds` and stays there; Still moves nothing.
enum class PoseMotion : uint8_t { Still, Idle, Walk, Run, Attack, Fall };

struct RigPose {
    std::string name;  // matched against animation state names, case-sensitive
    PoseMotion motion = PoseMotion::Idle;
    float seconds = 1;  // Fall: time to lie flat
};

struct Rig {
    std::vector<RigPart> parts;
    std::vector<RigPose> poses;
    bool animated = false;                 // false: every part stays at rest, whatever the pose
    float strideLength = 1;                // metres per gait cycle at walking pace
    float legSwingDeg = 25;                // thigh swing at a walk; a run adds half again
    float bodyHalfWidth = 0.3f;            // how far the body is lifted when it lies on its side
    float walkSpeed = 1.5f, runSpeed = 5;  // used when the pose gives no speed
    float lungeReach = 0.15f;              // metres the neck darts forward at the height of an attack
};

// Appends a part and returns its index. Reserve the parts first: a builder
// holding a previous part's mesh must not outlive a reallocation.
int AddRigPart(Rig& rig, int parent, Vec3 pivot, PartRole role = PartRole::Fixed, Quat rest = Quat::Identity());

// Fills `out` (one matrix per part, model space) for the pose. `out` must have
// rig.parts.size() entries.
void PoseRig(const Rig& rig, const ModelPose& pose, std::span<Mat4> out);

// 0 upright .. 1 lying on its side, for a pose (a Fall pose under way).
float DeathProgress(const Rig& rig, const ModelPose& pose);

// The motion a pose plays: the named pose's, or for ModelPose::kByGait a gait
// picked from the speed (run above 4 m/s, walk above 0.3 m/s, else idle).
PoseMotion MotionOf(const Rig& rig, const ModelPose& pose);

// Index of the pose called `name`, or ModelPose::kByGait when there is none.
int FindPose(const Rig& rig, std::string_view name);

// Seconds added to game time for the animation clock of the object with this
// serial (0 to 10): a stable spread, so neighbours start their cycles apart.
// The view and the bones' hit volumes both use it, so they pose alike.
float AnimationClockOffset(uint64_t serial);

// The standard generic shapes of MeshKind.
MeshData BuildPrimitiveMesh(MeshKind kind);

}  // namespace eng
