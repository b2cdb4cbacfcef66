#include "platform/packages/creaturepack/bone_colliders.h"

#include <algorithm>
#include <cmath>

#include "platform/packages/creaturepack/bone_poser.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/services/physics/collider.h"
#include "platform/services/physics/physics_service.h"

namespace creaturepack {

namespace {

// A pose matrix holds rotations and translations only.
eng::Quat RotationOf(const eng::Mat4& m) { return eng::Quat::LookRotation(m.Column(2), m.Column(1)); }

eng::Vec3 Times(eng::Vec3 a, eng::Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

float MaxAbs(eng::Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// How far a bone's own motion moves its pivot in its parent's space (the
// body's bob, the neck's lunge); its turns move nothing at the pivot.
float PivotShift(const eng::Rig& rig, const eng::RigPart& part) {
    switch (part.role) {
        case eng::PartRole::Body: return std::fabs(0.04f * part.weight);
        case eng::PartRole::Neck: return std::fabs(rig.lungeReach);
        default: return 0;
    }
}

// Where a fall `progress` (0..1) of the way through carries a point of the
// model's space: rolled onto the right side about the ground line, lifted.
eng::Vec3 Fallen(const eng::Rig& rig, float progress, eng::Vec3 p) {
    const float angle = 90 * progress;
    return eng::Vec3{0, rig.bodyHalfWidth * std::sin(angle * eng::kDeg2Rad), 0} +
           eng::Quat::AngleAxis(-angle, eng::Vec3::Forward()) * p;
}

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
    if (bound_) Attach();
}

void BoneColliders::OnDisable() {
    Detach();
    if (poser_) poser_->Remove(*this);
}

uint64_t BoneColliders::SyncCount() const { return poser_ ? poser_->SyncCount() : 0; }

bool BoneColliders::Bind() {
    bound_ = true;
    Detach();
    volumes_.clear();
    rig_ = nullptr;
    bones = 0;
    cur_ = {};
    seen_ = {};
    appliedFrame_ = 0;
    const eng::Model* model = GetComponent<eng::Model>();
    if (!model) {
        engine().log().Error("BoneColliders on '" + gameObject().name() + "' has no Model to follow");
        return false;
    }
    kind_ = model->kind;
    size_ = model->size;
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

    // Bounds on where the rig can take the volumes' objects, for finding the
    // creature before it is posed. A bone's pivot moves with its parent's
    // placement, its own shift and its parent's turn, so its distance from
    // the first root bone's pivot is at most the sum along the chain of the
    // pivots' lengths and shifts; a fall carries the whole rig rigidly.
    eng::Vec3 anchor;
    for (const eng::RigPart& p : parts)
        if (p.parent < 0) {
            anchor = p.pivot;
            break;
        }
    std::vector<float> chain(parts.size(), 0.0f);
    for (size_t i = 0; i < parts.size(); ++i) {
        const eng::RigPart& p = parts[i];
        chain[i] = (p.parent < 0 ? eng::Length(p.pivot - anchor)
                                 : chain[static_cast<size_t>(p.parent)] + eng::Length(p.pivot)) +
                   PivotShift(*rig_, p);
    }
    float reach = 0;
    for (const Volume& v : volumes_) reach = std::max(reach, chain[v.part] + eng::Length(v.offset));
    const float grow = MaxAbs(size);
    boneReach_ = reach * grow;
    uprightCentre_ = Times(anchor, size);
    lyingCentre_ = Times(Fallen(*rig_, 1, anchor), size);
    // Falling, the anchor sweeps an arc: a sphere round its samples, widened
    // by the step between them, holds the whole of it.
    constexpr int kSteps = 32;
    eng::Vec3 lo = anchor, hi = anchor;
    float step = 0;
    eng::Vec3 last = anchor;
    for (int k = 1; k <= kSteps; ++k) {
        const eng::Vec3 c = Fallen(*rig_, static_cast<float>(k) / kSteps, anchor);
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        step = std::max(step, eng::Length(c - last));
        last = c;
    }
    const eng::Vec3 mid = (lo + hi) * 0.5f;
    float sweep = 0;
    for (int k = 0; k <= kSteps; ++k)
        sweep = std::max(sweep, eng::Length(Fallen(*rig_, static_cast<float>(k) / kSteps, anchor) - mid));
    fallCentre_ = Times(mid, size);
    fallReach_ = boneReach_ + (sweep + step) * grow;
    Attach();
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

bool BoneColliders::Note() {
    if (!bound_) Bind();
    const eng::Model* model = model_.Get(gameObject());
    if (!model) return false;
    if (model->kind != kind_ || !(model->size == size_)) Bind();
    if (rider_ && body_.Get(gameObject()) != rider_) rider_ = nullptr;  // the Rigidbody went
    if (!rig_ || volumes_.empty()) return false;

    const double now = engine().time().time;
    const uint64_t frame = engine().time().frameCount;
    if (cur_.gameTime >= 0 && notedFrame_ == frame) return true;
    const uint64_t sync = SyncCount();
    if (cur_.gameTime >= 0 && cur_.sync < sync) seen_ = cur_;  // a copy saw it: keep it for requests until the next

    eng::ModelPose p;
    p.time = static_cast<float>(now) + clockOffset_;
    // Ground speed as the view measures it: how far the body moved over game
    // time, or an agent's own velocity.
    const eng::Vec3 position = transform().position();
    const double dt = speedTime_ < 0 ? 0.0 : now - speedTime_;
    if (speedTime_ < 0) {
        lastPosition_ = position;
        speedTime_ = now;
    } else if (dt > 1e-4) {
        eng::Vec3 step = position - lastPosition_;
        step.y = 0;
        const float measured = dt < 0.5 ? eng::Length(step) / static_cast<float>(dt) : 0.0f;
        speed_ += (measured - speed_) * static_cast<float>(std::min(1.0, dt * 8.0));
        lastPosition_ = position;
        speedTime_ = now;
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
        // Noted last frame, the change is this frame's, as the view sees it;
        // otherwise the state machine tells how long the state has run.
        const bool followed = cur_.gameTime >= 0 && notedFrame_ + 1 >= frame;
        shown_ = shown;
        poseStart_ = followed || secondsIn < 0 ? p.time : p.time - secondsIn;
    }
    p.pose = shown;
    p.poseTime = p.time - poseStart_;

    cur_.pose = p;
    cur_.gameTime = static_cast<float>(now);
    cur_.sync = sync;
    cur_.frame = frame;
    notedFrame_ = frame;
    pose = shown;
    if (rider_) UpdateReach();
    return true;
}

const BoneColliders::Noted* BoneColliders::Seen() const {
    if (cur_.gameTime >= 0 && cur_.sync < SyncCount()) return &cur_;
    return seen_.gameTime >= 0 ? &seen_ : nullptr;
}

void BoneColliders::Apply(const Noted& n) {
    eng::PoseRig(*rig_, n.pose, parts_);
    for (const Volume& v : volumes_) {
        eng::GameObject* obj = v.object.get();
        if (!obj) continue;
        const eng::Mat4& m = parts_[v.part];
        eng::Transform& t = obj->transform();
        t.SetLocalPosition(Times(m.TransformPoint(v.offset), size_));
        t.SetLocalRotation(RotationOf(m) * v.turn);
    }
    posedTime = n.gameTime;
    appliedFrame_ = n.frame;
    appliedPose_ = n.pose.pose;
    appliedFalling_ = eng::MotionOf(*rig_, n.pose) == eng::PoseMotion::Fall && eng::DeathProgress(*rig_, n.pose) < 1;
}

void BoneColliders::PoseNow() {
    if (!rig_ || cur_.gameTime < 0) return;
    // The world keeps what its last copy saw until the next one takes these.
    if (rider_ && poser_) poser_->PoseRidersNow(*rider_);
    if (appliedFrame_ != cur_.frame) Apply(cur_);
}

const BoneColliders::Noted* BoneColliders::SeenBefore() const {
    const uint64_t count = SyncCount();
    if (cur_.gameTime < 0 || count == 0) return nullptr;
    if (cur_.sync + 1 < count) return &cur_;  // both copies saw it
    // The last copy was the first to see cur_: the one before saw seen_.
    if (cur_.sync + 1 == count && seen_.gameTime >= 0) return &seen_;
    return nullptr;
}

void BoneColliders::PoseRiders(bool copyBefore) {
    const Noted* seen = copyBefore ? SeenBefore() : Seen();
    if (!seen || !rig_) return;
    checkDress_ = true;
    if (appliedFrame_ != seen->frame) Apply(*seen);
}

void BoneColliders::Refresh() {
    if (Note()) PoseNow();
}

BoneColliders::Reach BoneColliders::ReachOf(const Noted& n) const {
    if (!rig_->animated) return Reach::Upright;
    const float death = eng::DeathProgress(*rig_, n.pose);
    return death <= 0 ? Reach::Upright : death >= 1 ? Reach::Lying : Reach::Falling;
}

void BoneColliders::UpdateReach() {
    // Upright unless a fall is shown (the common case, told without the
    // fall's progress).
    const auto falls = [this](const Noted* n) {
        return n && n->pose.pose >= 0 && static_cast<size_t>(n->pose.pose) < rig_->poses.size() &&
               rig_->poses[static_cast<size_t>(n->pose.pose)].motion == eng::PoseMotion::Fall;
    };
    const Noted* seen = Seen();
    if (reachKind_ == Reach::Upright && !falls(&cur_) && !falls(seen)) return;
    // The volumes may show what the last copy saw or, after the next, this
    // frame's pose: the bound holds both.
    Reach k = ReachOf(cur_);
    if ((seen ? ReachOf(*seen) : Reach::Upright) != k) k = Reach::Falling;
    if (k == reachKind_ || !rider_) return;
    reachKind_ = k;
    switch (k) {
        case Reach::Lying: rider_->SetRiderPoser(this, lyingCentre_, boneReach_); break;
        case Reach::Falling: rider_->SetRiderPoser(this, fallCentre_, fallReach_); break;
        default: rider_->SetRiderPoser(this, uprightCentre_, boneReach_); break;
    }
}

void BoneColliders::Attach() {
    if (rider_ || !poser_ || !poser_->onDemand() || !rig_ || volumes_.empty()) return;
    eng::Rigidbody* rb = body_.Get(gameObject());
    if (!rb) return;
    rider_ = rb;
    reachKind_ = Reach::None;
    UpdateReach();
}

void BoneColliders::Detach() {
    if (!rider_) return;
    if (eng::Rigidbody* rb = body_.Get(gameObject()); rb == rider_ && rb->riderPoser() == this)
        rb->SetRiderPoser(nullptr);
    rider_ = nullptr;
    reachKind_ = Reach::None;
}

bool BoneColliders::Dressed() const {
    for (const Volume& v : volumes_)
        if (const eng::GameObject* obj = v.object.get(); obj && obj->transform().childCount() > 0) return true;
    return false;
}

}  // namespace creaturepack
