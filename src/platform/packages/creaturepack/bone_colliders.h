// BoneColliders: on the root of a creature whose hit volumes sit on its
// model's bones (child objects named after the bones, each with a collider,
// placed at the model's rest pose: scripts/bone-colliders writes them). It
// moves each volume with its bone's animated pose, so a shot hits what the
// view draws: the pose is the one the view shows for the object (the
// Animator's state, or the parameter the Model's `poseFrom` names, or the
// clip a ClipAnimation fades in; the object's animation clock and ground
// speed), sampled through the model's rig.
//
// Posing costs a little per creature, so the BonePoser (bone_poser.h) poses
// only what a shot can reach now: creatures within `followDistance` of the
// view, those near the centre line of the view (within `aimAngle` degrees,
// where the crosshair and the shots go), and any whose pose just changed or
// that is still falling, so a dead one lies down with its volumes wherever
// it is. The others keep their last pose and move rigidly with the body.
// Refresh() poses at once for a caller that needs the volumes exact.
//
// Children named after no bone of the rig are left alone. A model kind with
// no description under assets/models/ is reported once and left at rest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/model.h"
#include "platform/services/render/mat4.h"
#include "platform/services/render/rig.h"

namespace eng {
class AnimatorComponent;
class ClipAnimation;
class NavAgent;
}  // namespace eng

namespace creaturepack {

class BonePoser;

class BoneColliders : public eng::Component {
public:
    float followDistance = 15;  // units from the view within which the volumes follow every frame
    float aimAngle = 8;         // degrees off the view's centre line that follow too, at any distance

    // Run-time state.
    int32_t bones = 0;                       // volumes that follow a bone
    int32_t pose = eng::ModelPose::kByGait;  // the model pose the volumes show
    float posedTime = -1;                    // game time they were last posed at; -1 never

    static void Describe(eng::TypeBuilder<BoneColliders>& t);
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Poses the volumes for the current frame now.
    void Refresh();
    // The pose last applied (what the view draws for the object this frame
    // when it was posed this frame).
    const eng::ModelPose& lastPose() const { return last_; }

    // For the BonePoser's pass: whether this creature should be posed this
    // frame, seen from `eye` looking along unit `forward`.
    bool Wanted(eng::Vec3 eye, eng::Vec3 forward) const;

private:
    friend class BonePoser;
    struct Volume {
        eng::ObjectRef object;
        uint32_t part = 0;
        eng::Vec3 offset;  // the volume's place in its bone's space, at the model's size
        eng::Quat turn;    // its rotation in its bone's space
    };
    struct RestPlace {
        eng::ObjectRef object;
        eng::Vec3 position;
        eng::Quat rotation;
    };
    bool Bind();
    bool PoseChanged();
    int ShownPose(const eng::Model& model, float& secondsIn);
    bool StillFalling() const;

    // The object's own components, looked up again only when they change.
    eng::CachedComponent<eng::Model> model_;
    eng::CachedComponent<eng::AnimatorComponent> animator_;
    eng::CachedComponent<eng::ClipAnimation> clips_;
    eng::CachedComponent<eng::NavAgent> agent_;
    BonePoser* poser_ = nullptr;
    size_t listIndex_ = 0;
    bool listed_ = false;
    bool bound_ = false;
    const eng::Rig* rig_ = nullptr;
    std::string kind_;  // the Model kind the volumes were bound for
    std::vector<RestPlace> rest_;
    std::vector<Volume> volumes_;
    std::vector<eng::Mat4> parts_;  // scratch: one matrix per rig part
    float reach_ = 0;               // radius round the root that holds every volume
    float clockOffset_ = 0;
    eng::ModelPose last_;
    int shown_ = eng::ModelPose::kByGait - 1;  // pose index last seen; none at first
    float poseStart_ = 0;                      // clock value when `shown_` began
    int64_t poseKey_ = INT64_MIN;              // state index, parameter value or clip the lookup was for
    int lookedUp_ = eng::ModelPose::kByGait;
    int param_ = -2;  // index of the Model's poseFrom parameter; -2 not looked up
    eng::Vec3 lastPosition_;
    float speed_ = 0;  // smoothed ground speed, as the view measures it
    uint64_t posedFrame_ = 0;
};

}  // namespace creaturepack
