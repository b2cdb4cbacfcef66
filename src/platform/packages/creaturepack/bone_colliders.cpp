#include "platform/packages/creaturepack/bone_colliders.h"

#include <algorithm>
#include <cmath>

#include "platform/packages/creaturepack/bone_poser.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/services/physics/collider.h"

namespace creaturepack {

namespace {

// A pose matrix holds rotations and translations only.
eng::Quat RotationOf(const eng::Mat4& m) { return eng::Quat::LookRotation(m.Column(2), m.Column(1)); }

eng::Vec3 Times(eng::Vec3 a, eng::Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

eng::Vec3 Over(eng::Vec3 a, eng::Vec3 b) {
    const auto safe = [](float v) { return std::fabs(v) > 1e-6f ? v : 1.0f; };
    return {a.x / safe(b.x), a.y / safe(b.y), a.z / safe(b.z)};
}

}  // namespace

void BoneColliders::Describe(eng::TypeBuilder<BoneColliders>& t) {
    t.field("followDistance", &BoneColliders::followDistance);
    t.field("aimAngle", &BoneColliders::aimAngle);
    t.state("bones", &BoneColliders::bones);
    t.state("pose", &BoneColliders::pose);
    t.state("posedTime", &BoneColliders::posedTime);
    t.op("Refresh", &BoneColliders::Refresh);
}

void BoneColliders::Start() { Bind(); }

void BoneColliders::OnEnable() {
    poser_ = engine().service<BonePoser>();
    if (!poser_) poser_ = &InstallBonePoser(engine());
    poser_->Add(*this);
}

void BoneColliders::OnDisable() {
    if (poser_) poser_->Remove(*this);
}

bool BoneColliders::Bind() {
    bound_ = true;
    volumes_.clear();
    rig_ = nullptr;
    bones = 0;
    const eng::Model* model = GetComponent<eng::Model>();
    if (!model) {
        engine().log().Error("BoneColliders on '" + gameObject().name() + "' has no Model to follow");
        return false;
    }
    kind_ = model->kind;
    if (!poser_) return false;
    rig_ = poser_->RigFor(model->kind);
    if (!rig_) return false;
    const std::vector<eng::RigPart>& parts = rig_->parts;
    parts_.assign(parts.size(), eng::Mat4{});
    // The rest pose the volumes were placed at.
    for (size_t i = 0; i < parts.size(); ++i) {
        const eng::Mat4 local = eng::Mat4::Translation(parts[i].pivot) * eng::Mat4::Rotation(parts[i].rest);
        parts_[i] = parts[i].parent < 0 ? local : parts_[static_cast<size_t>(parts[i].parent)] * local;
    }
    const eng::Vec3 size = model->size;
    const eng::Vec3 root = transform().position();
    reach_ = 0;
    // The children's placements as the template left them, taken once: a
    // later bind (the Model changed kind) must not read a posed placement.
    if (rest_.empty())
        for (eng::GameObject* child : transform().children())
            if (child->GetComponent<eng::Collider>())
                rest_.push_back({child, child->transform().localPosition(), child->transform().localRotation()});
    for (const RestPlace& r : rest_) {
        const eng::GameObject* child = r.object.get();
        if (!child) continue;
        const auto part =
            std::find_if(parts.begin(), parts.end(), [&](const eng::RigPart& p) { return p.name == child->name(); });
        if (part == parts.end()) continue;
        const size_t index = static_cast<size_t>(part - parts.begin());
        const eng::Mat4& rest = parts_[index];
        Volume v;
        v.object = child;
        v.part = static_cast<uint32_t>(index);
        v.offset = rest.Inverse().TransformPoint(Over(r.position, size));
        v.turn = RotationOf(rest).Inverse() * r.rotation;
        volumes_.push_back(v);
        // However the bones turn, a volume stays within its distance from
        // the root plus its own size (a fall rolls the body about a point
        // near it).
        const eng::Bounds b = child->GetComponent<eng::Collider>()->bounds();
        reach_ = std::max(reach_, eng::Length(b.center - root) + eng::Length(b.extents));
    }
    bones = static_cast<int32_t>(volumes_.size());
    clockOffset_ = eng::AnimationClockOffset(gameObject().serial());
    return true;
}

int BoneColliders::ShownPose(const eng::Model& model, float& secondsIn) {
    // The same choice the view makes (eng::Model): the state being entered
    // shows at once, not when its blend ends.
    secondsIn = -1;
    const eng::AnimatorComponent* animComp = animator_.Get(gameObject());
    if (!animComp) animComp = gameObject().GetComponentInParent<eng::AnimatorComponent>();
    if (const eng::Animator* anim = animComp ? animComp->animator() : nullptr) {
        const eng::AnimatorController& controller = anim->Controller();
        if (model.poseFrom.empty()) {
            const eng::AnimStateInfo state = anim->IsInTransition() ? anim->NextState() : anim->CurrentState();
            if (state.index >= 0) {
                const float speed = controller.States()[static_cast<size_t>(state.index)].speed;
                secondsIn = speed > 0 ? state.normalizedTime * state.lengthSeconds / speed : -1;
            }
            if (state.index != poseKey_) {
                poseKey_ = state.index;
                lookedUp_ = eng::FindPose(*rig_, state.name);
            }
            return lookedUp_;
        }
        if (param_ == -2) param_ = controller.ParamIndex(model.poseFrom);
        if (param_ < 0) return eng::ModelPose::kByGait;
        const eng::AnimParamType type = controller.Parameters()[static_cast<size_t>(param_)].type;
        int value = -1;
        if (type == eng::AnimParamType::Int) value = anim->GetInt(param_);
        else if (type == eng::AnimParamType::Bool || type == eng::AnimParamType::Trigger)
            value = anim->GetBool(param_) ? 1 : 0;
        if (value != poseKey_) {
            poseKey_ = value;
            lookedUp_ = value >= 0 && static_cast<size_t>(value) < model.poses.size()
                            ? eng::FindPose(*rig_, model.poses[static_cast<size_t>(value)])
                            : eng::ModelPose::kByGait;
        }
        return lookedUp_;
    }
    const auto* clips = clips_.Get(gameObject());
    if (!clips || !clips->enabled()) return eng::ModelPose::kByGait;
    const auto& states = clips->player().Clips();
    const int lead = clips->player().LeadIndex();
    if (lead < 0) return eng::ModelPose::kByGait;
    const int64_t key = -2 - lead;  // apart from state indices and parameter values
    if (poseKey_ != key) {
        poseKey_ = key;
        lookedUp_ = eng::FindPose(*rig_, states[static_cast<size_t>(lead)].def.name);
    }
    return lookedUp_;
}

bool BoneColliders::StillFalling() const {
    return rig_ && posedTime >= 0 && eng::MotionOf(*rig_, last_) == eng::PoseMotion::Fall &&
           eng::DeathProgress(*rig_, last_) < 1;
}

bool BoneColliders::PoseChanged() {
    if (!bound_) return true;
    const eng::Model* model = model_.Get(gameObject());
    if (!model || !rig_) return false;
    float secondsIn;
    return ShownPose(*model, secondsIn) != shown_;
}

bool BoneColliders::Wanted(eng::Vec3 eye, eng::Vec3 forward) const {
    const eng::Vec3 d = transform().position() - eye;
    const float dist2 = eng::Dot(d, d);
    const float near = followDistance + reach_;
    if (dist2 < near * near) return true;
    const float along = eng::Dot(d, forward);
    if (along <= 0) return false;
    // Within the cone round the centre line, widened by the creature's size.
    const float allowed = reach_ + along * std::tan(std::clamp(aimAngle, 0.0f, 89.0f) * eng::kDeg2Rad);
    return dist2 - along * along <= allowed * allowed;
}

void BoneColliders::Refresh() {
    if (!bound_) Bind();
    const eng::Model* model = model_.Get(gameObject());
    if (!model) return;
    if (model->kind != kind_) Bind();
    if (!rig_ || volumes_.empty()) return;

    const double now = engine().time().time;
    const uint64_t frame = engine().time().frameCount;
    eng::ModelPose p;
    p.time = static_cast<float>(now) + clockOffset_;

    // Ground speed as the view measures it: how far the body moved over game
    // time, or an agent's own velocity.
    const eng::Vec3 position = transform().position();
    const double dt = posedTime < 0 ? 0.0 : now - posedTime;
    if (posedTime < 0) {
        lastPosition_ = position;
    } else if (dt > 1e-4) {
        eng::Vec3 step = position - lastPosition_;
        step.y = 0;
        const float measured = dt < 0.5 ? eng::Length(step) / static_cast<float>(dt) : 0.0f;
        speed_ += (measured - speed_) * static_cast<float>(std::min(1.0, dt * 8.0));
        lastPosition_ = position;
    }
    p.speed = speed_;
    if (const auto* agent = agent_.Get(gameObject()); agent && agent->enabled()) {
        eng::Vec3 v = agent->velocity();
        v.y = 0;
        p.speed = eng::Length(v);
    }

    float secondsIn = -1;
    const int shown = ShownPose(*model, secondsIn);
    if (shown != shown_) {
        // Posed last frame, the change is this frame's, as the view sees it;
        // otherwise the state machine tells how long the state has run.
        const bool followed = posedTime >= 0 && posedFrame_ + 1 >= frame;
        shown_ = shown;
        poseStart_ = followed || secondsIn < 0 ? p.time : p.time - secondsIn;
    }
    p.pose = shown;
    p.poseTime = p.time - poseStart_;

    eng::PoseRig(*rig_, p, parts_);
    const eng::Vec3 size = model->size;
    for (const Volume& v : volumes_) {
        eng::GameObject* obj = v.object.get();
        if (!obj) continue;
        const eng::Mat4& m = parts_[v.part];
        eng::Transform& t = obj->transform();
        t.SetLocalPosition(Times(m.TransformPoint(v.offset), size));
        t.SetLocalRotation(RotationOf(m) * v.turn);
    }
    last_ = p;
    pose = shown;
    if (dt > 1e-4 || posedTime < 0) posedTime = static_cast<float>(now);
    posedFrame_ = frame;
}

}  // namespace creaturepack
