// Procedural models as a hierarchy of rigid parts, and the procedural
// animation that poses those parts from a ModelPose. Pure CPU code: the
// renderer uploads each part's mesh once and draws it with the part matrix.
#pragma once

#include <span>
#include <vector>

#include "platform/services/render/mat4.h"
#include "platform/services/render/mesh_builder.h"
#include "platform/services/render/render_types.h"

namespace eng {

// What a part does in the animation; everything but Fixed moves.
enum class PartRole : uint8_t { Fixed, Body, Thigh, Shin, Arm, Neck, Head, Jaw, Tail };

struct RigPart {
    MeshData mesh;       // in the part's own space, origin at its pivot
    int parent = -1;     // index of an earlier part; -1 for the model root
    Vec3 pivot;          // in the parent's space (model space for roots)
    Quat rest;           // the part's rest orientation in its parent's space
    PartRole role = PartRole::Fixed;
    float side = 0;      // -1 left, +1 right; legs on opposite sides swing opposite
    float phase = 0;     // extra gait phase in cycles: 0.5 puts a front pair out of step
    float weight = 1;    // scales the motion, e.g. along a tail
};

struct Rig {
    std::vector<RigPart> parts;
    bool animated = false;
    bool deerDeath = false;    // animState 3 means lying dead, not attacking
    float strideLength = 1;    // metres per gait cycle at walking pace
    float legSwingDeg = 25;    // thigh swing at a walk; a run adds half again
    float bodyHalfWidth = 0.3f;  // how far the body is lifted when it lies on its side
    float walkSpeed = 1.5f, runSpeed = 5;  // used when the pose gives no speed
    float lungeReach = 0.15f;  // metres the neck darts forward at the height of an attack
};

// Appends a part and returns its index. Reserve the parts first: a builder
// holding a previous part's mesh must not outlive a reallocation.
int AddRigPart(Rig& rig, int parent, Vec3 pivot, PartRole role = PartRole::Fixed,
               Quat rest = Quat::Identity());

// Fills `out` (one matrix per part, model space) for the pose. `out` must have
// rig.parts.size() entries.
void PoseRig(const Rig& rig, const ModelPose& pose, std::span<Mat4> out);

// 0 upright .. 1 lying on its side, for a pose (dead, or a deer's animState 3).
float DeathProgress(const Rig& rig, const ModelPose& pose);

// The procedural model of a kind, built in code from simple parts.
Rig BuildModelRig(ModelKind kind);
// The standard generic shapes of MeshKind.
MeshData BuildPrimitiveMesh(MeshKind kind);

// Builders by family (creature_models.cpp, prop_models.cpp, gun_models.cpp).
Rig BuildCreatureRig(ModelKind kind);
Rig BuildPropRig(ModelKind kind);
Rig BuildGunRig(ModelKind kind);

}  // namespace eng
