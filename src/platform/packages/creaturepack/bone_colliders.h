// BoneColliders: on the root of a creature whose hit volumes sit on its
// model's bones (child objects named after the bones, each with a collider,
// placed at the model's rest pose: scripts/bone-colliders writes them). It
// moves each volume with its bone's animated pose, so a shot hits what the
// view draws: the pose is the one the view shows for the object (the
// Animator's state, or the parameter the Model's `poseFrom` names, or the
// clip a ClipAnimation fades in; the object's animation clock and ground
// speed), sampled through the model's rig.
//
// Posing costs a little per creature, and nothing can tell a pose nobody
// looks at, so the volumes are posed on demand. Every frame the BonePoser
// (bone_poser.h) only notes what the pose depends on (which pose shows and
// since when, the ground speed); the volumes ride on the creature's
// kinematic Rigidbody (eng::RiderPoser), and the physics service asks for
// them the first time after each placement copy that a ray, a sphere cast,
// a trigger or a dynamic body reaches the creature. They are then posed as
// the frame the copy saw, exactly as if they had been posed every frame.
// A creature with something hung on a volume (blood on a wound) within
// `followDistance` of the view or near the centre line of the view (within
// `aimAngle` degrees) is posed every frame, so what hangs on it follows the
// drawn pose; so is one without a Rigidbody, as before, in that cone or
// while its pose changes or it falls. Refresh() poses at once.
//
// Children named after no bone of the rig are left alone. A model kind with
// no description under assets/models/ is reported once and left at rest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/model.h"
#include "platform/services/physics/rigidbody.h"
#include "platform/services/render/mat4.h"
#include "platform/services/render/rig.h"

namespace eng {
class AnimatorComponent;
class ClipAnimation;
class NavAgent;
}  // namespace eng

namespace creaturepack {

class BonePoser;

class BoneColliders : public eng::Component, private eng::RiderPoser {
public:
    float followDistance = 15;  // units from the view within which dressed volumes follow every frame
    float aimAngle = 8;         // degrees off the view's centre line that follow too, at any distance

    // Run-time state.
    int32_t bones = 0;                       // volumes that follow a bone
    int32_t pose = eng::ModelPose::kByGait;  // the model pose the volumes show
    float posedTime = -1;                    // game time of the frame they were last posed for; -1 never

    static void Describe(eng::TypeBuilder<BoneColliders>& t);
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Poses the volumes' objects for the current frame now (the physics
    // world takes them at its next placement copy).
    void Refresh();
    // The pose the volumes show as of this frame (what the view draws for
    // the object), whether or not anything has asked for them yet.
    const eng::ModelPose& lastPose() const { return cur_.pose; }
    // Whether the volumes wait for the physics service to ask for them
    // (they ride on a Rigidbody) rather than being posed by the frame.
    bool posedOnDemand() const { return rider_ != nullptr; }

    // Whether this creature is within the view's cone, seen from `eye`
    // looking along unit `forward`.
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
    // What one frame's pose is worked out from.
    struct Noted {
        eng::ModelPose pose;
        float gameTime = -1;  // the frame's game time; -1 none noted
        uint64_t sync = 0;    // the physics service's copy count when noted
        uint64_t frame = 0;
    };
    // Where the volumes can be while upright, falling or lying down.
    enum class Reach : uint8_t { None, Upright, Falling, Lying };

    bool Bind();
    int ShownPose(const eng::Model& model, float& secondsIn);
    // The frame's bookkeeping (the BonePoser's pass); false when there is
    // nothing to pose.
    bool Note();
    // The frame's pose on the volumes' objects now, the world's copy kept
    // right until its next placement copy.
    void PoseNow();
    void Apply(const Noted& n);
    // What the physics service's last placement copy saw, and the one
    // before it; null when unknown.
    const Noted* Seen() const;
    const Noted* SeenBefore() const;
    void PoseRiders(bool copyBefore) override;
    void Attach();
    void Detach();
    Reach ReachOf(const Noted& n) const;
    void UpdateReach();
    bool Dressed() const;
    uint64_t SyncCount() const;

    // The object's own components, looked up again only when they change.
    eng::CachedComponent<eng::Model> model_;
    eng::CachedComponent<eng::AnimatorComponent> animator_;
    eng::CachedComponent<eng::ClipAnimation> clips_;
    eng::CachedComponent<eng::NavAgent> agent_;
    eng::CachedComponent<eng::Rigidbody> body_;
    BonePoser* poser_ = nullptr;
    eng::Rigidbody* rider_ = nullptr;  // the Rigidbody asking for the volumes, while attached
    size_t listIndex_ = 0;
    bool listed_ = false;
    bool bound_ = false;
    bool dressed_ = false;     // something hangs on a volume: posed every frame in the view's cone
    bool checkDress_ = false;  // posed on demand since the last look at what hangs on the volumes
    Reach reachKind_ = Reach::None;
    const eng::Rig* rig_ = nullptr;
    std::string kind_;  // the Model kind the volumes were bound for
    eng::Vec3 size_;    // the Model size they were bound for
    std::vector<RestPlace> rest_;
    std::vector<Volume> volumes_;
    std::vector<eng::Mat4> parts_;  // scratch: one matrix per rig part
    float reach_ = 0;               // radius round the root that holds every volume
    // Bounds of the volumes' origins in the root's space, whatever the rig
    // does: within boneReach_ of the first root bone's pivot as it stands
    // (upright, or as a fall leaves it) and, while falling, within
    // fallReach_ of fallCentre_.
    float boneReach_ = 0, fallReach_ = 0;
    eng::Vec3 uprightCentre_, lyingCentre_, fallCentre_;
    float clockOffset_ = 0;
    Noted cur_;                                // this frame's (or the last noted)
    Noted seen_;                               // the last one a placement copy saw, while cur_ is newer
    int shown_ = eng::ModelPose::kByGait - 1;  // pose index last seen; none at first
    float poseStart_ = 0;                      // clock value when `shown_` began
    int64_t poseKey_ = INT64_MIN;              // state index, parameter value or clip the lookup was for
    int lookedUp_ = eng::ModelPose::kByGait;
    int param_ = -2;  // index of the Model's poseFrom parameter; -2 not looked up
    eng::Vec3 lastPosition_;
    float speed_ = 0;        // smoothed ground speed, as the view measures it
    double speedTime_ = -1;  // game time the speed was last measured at
    uint64_t notedFrame_ = 0;
    uint64_t appliedFrame_ = 0;  // the noted frame the volumes' objects hold; 0 the rest pose
    int appliedPose_ = eng::ModelPose::kByGait - 1;
    bool appliedFalling_ = false;
};

}  // namespace creaturepack
