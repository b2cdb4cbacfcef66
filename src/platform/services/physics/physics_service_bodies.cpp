// Bodies for colliders: registration, the build list, Rigidbody groups, and
// the placement copies into and out of the world around each step.
//
// Building is lazy: enabling a collider or a Rigidbody only marks it, and
// Flush() builds what is marked before the next step, query or move. That
// way a Rigidbody enabled after its colliders (or the other way round, as
// scene objects activate component by component) is built once, whole.
#include <algorithm>
#include <cmath>

#include "platform/services/physics/physics_service.h"

namespace eng {

namespace {

float DampingFromDrag(float drag) { return drag > 0 ? 1.0f - std::exp(-drag) : 0.0f; }

bool SamePose(const physics::Pose& a, const physics::Pose& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

// Riders' fields (shape, trigger flag, layer) are re-read when they move on
// their own, and otherwise this share of the Rigidbodies per step, at least
// kSweepLeast: an edit in place reaches the world within about a second.
constexpr size_t kSweepShare = 64;
constexpr size_t kSweepLeast = 4;

}  // namespace

// ---- Registration ------------------------------------------------------------

void PhysicsService::Register(Collider& c) {
    if (c.slotGeneration_) return;
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].collider = &c;
    c.slot_ = slot;
    c.slotGeneration_ = slots_[slot].generation;
    c.hasMoved_ = false;
    c.reportedError_ = false;
    SetPolled(c, true);
    MarkDirty(c);
}

void PhysicsService::Unregister(Collider& c) {
    if (!c.slotGeneration_) return;
    RemoveBody(c);
    ForgetPairsOf(c);
    if (c.dirty_) {
        std::erase(dirtyColliders_, &c);
        c.dirty_ = false;
    }
    if (Rigidbody* rb = c.rigidbody_; rb && c.riding_) {
        Transform& t = c.transform();
        if (t.listener() == static_cast<TransformListener*>(rb)) t.SetListener(nullptr);
    }
    c.riding_ = false;
    SetPolled(c, false);
    if (Rigidbody* rb = c.rigidbody_) {
        std::erase(rb->members_, &c);
        if (rb->main_ == &c) rb->main_ = nullptr;
        MarkDirty(*rb);  // another collider may take over as its shape
    }
    c.rigidbody_ = nullptr;
    c.isMain_ = false;
    ColliderSlot& s = slots_[c.slot_];
    s.collider = nullptr;
    if (++s.generation == 0) s.generation = 1;
    freeSlots_.push_back(c.slot_);
    c.slotGeneration_ = 0;
}

void PhysicsService::Register(Rigidbody& rb) {
    if (rb.registered_) return;
    rb.registered_ = true;
    rb.listIndex_ = rigidbodies_.size();
    rigidbodies_.push_back(&rb);
    // A body joins the moved list at most once a step: room for every body
    // now keeps frames that pose more creatures than any before from
    // allocating.
    if (movedGroups_.capacity() < rigidbodies_.capacity()) movedGroups_.reserve(rigidbodies_.capacity());
    rb.appliedKinematic_ = rb.isKinematic;
    MarkDirty(rb);
    // Colliders below it that moved with an outer Rigidbody, or alone, join it.
    std::vector<Collider*> below;
    rb.gameObject().GetComponentsInChildren(below);
    for (Collider* c : below) {
        if (!c->slotGeneration_) continue;
        if (Rigidbody* old = c->rigidbody_; old && old != &rb) MarkDirty(*old);
        MarkDirty(*c);
    }
}

void PhysicsService::Unregister(Rigidbody& rb) {
    if (!rb.registered_) return;
    DropRiders(rb);
    if (rb.membersMoved_) {
        std::erase(movedGroups_, &rb);
        rb.membersMoved_ = false;
    }
    for (Collider* c : rb.members_) {
        c->rigidbody_ = nullptr;
        c->isMain_ = false;
        MarkDirty(*c);
    }
    rb.members_.clear();
    rb.main_ = nullptr;
    if (rb.dirty_) {
        std::erase(dirtyRigidbodies_, &rb);
        rb.dirty_ = false;
    }
    Rigidbody* last = rigidbodies_.back();
    rigidbodies_[rb.listIndex_] = last;
    last->listIndex_ = rb.listIndex_;
    rigidbodies_.pop_back();
    rb.registered_ = false;
}

Collider* PhysicsService::ColliderOf(uint64_t userData) const {
    const uint32_t slot = static_cast<uint32_t>(userData & 0xffffffffu);
    const uint32_t generation = static_cast<uint32_t>(userData >> 32);
    if (slot >= slots_.size() || slots_[slot].generation != generation) return nullptr;
    return slots_[slot].collider;
}

// ---- Building ------------------------------------------------------------------

void PhysicsService::MarkDirty(Collider& c) {
    if (Rigidbody* rb = c.rigidbody_) {
        MarkDirty(*rb);
        return;
    }
    if (c.dirty_) return;
    c.dirty_ = true;
    dirtyColliders_.push_back(&c);
}

void PhysicsService::MarkDirty(Rigidbody& rb) {
    if (rb.dirty_ || !rb.registered_) return;
    rb.dirty_ = true;
    dirtyRigidbodies_.push_back(&rb);
}

Rigidbody* PhysicsService::FindRigidbodyFor(const Collider& c) const {
    if (c.isCharacter()) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->registered_) return rb;
    return nullptr;
}

void PhysicsService::Flush() {
    // A group rebuild may hand colliders back to the lone list and the other
    // way round; a few rounds settle it.
    for (int round = 0; round < 8 && (!dirtyColliders_.empty() || !dirtyRigidbodies_.empty()); ++round) {
        std::vector<Collider*> colliders;
        colliders.swap(dirtyColliders_);
        for (Collider* c : colliders) {
            if (!c->dirty_) continue;
            c->dirty_ = false;
            if (Rigidbody* rb = FindRigidbodyFor(*c)) MarkDirty(*rb);
            else BuildLone(*c);
        }
        std::vector<Rigidbody*> rigidbodies;
        rigidbodies.swap(dirtyRigidbodies_);
        for (Rigidbody* rb : rigidbodies) {
            if (!rb->dirty_) continue;
            rb->dirty_ = false;
            RebuildGroup(*rb);
        }
    }
}

void PhysicsService::BuildLone(Collider& c) {
    c.rigidbody_ = nullptr;
    c.isMain_ = false;
    const bool moving = c.hasMoved_ && c.canBeKinematic();
    BuildBody(c, moving ? physics::Motion::Kinematic : physics::Motion::Static, nullptr);
}

void PhysicsService::RebuildGroup(Rigidbody& rb) {
    // Keep the motion across the rebuild: a child collider enabling must not
    // stop a falling body.
    Vec3 velocity, spin;
    if (rb.main_ && rb.main_->body_) {
        velocity = world_.GetLinearVelocity(rb.main_->body_);
        spin = world_.GetAngularVelocity(rb.main_->body_);
    }
    DropRiders(rb);
    std::vector<Collider*> found;
    rb.gameObject().GetComponentsInChildren(found);
    std::vector<Collider*> members;
    for (Collider* c : found)
        if (c->slotGeneration_ && FindRigidbodyFor(*c) == &rb) members.push_back(c);
    // Old members that now belong elsewhere are built there.
    for (Collider* old : rb.members_)
        if (std::find(members.begin(), members.end(), old) == members.end()) {
            old->rigidbody_ = nullptr;
            old->isMain_ = false;
            MarkDirty(*old);
        }

    Collider* main = nullptr;
    for (Collider* c : members)
        if (&c->gameObject() == &rb.gameObject() && c->canBeDynamic()) {
            main = c;
            break;
        }
    if (main) std::iter_swap(std::find(members.begin(), members.end(), main), members.begin());
    rb.main_ = main;
    rb.members_ = members;
    rb.builtMass_ = rb.mass;
    rb.builtDrag_ = rb.drag;
    rb.builtAngularDrag_ = rb.angularDrag;
    rb.appliedKinematic_ = rb.isKinematic;

    for (Collider* c : members) {
        if (c->dirty_) {
            std::erase(dirtyColliders_, c);
            c->dirty_ = false;
        }
        c->rigidbody_ = &rb;
        c->isMain_ = c == main;
        physics::Motion motion;
        if (c == main) motion = rb.isKinematic ? physics::Motion::Kinematic : physics::Motion::Dynamic;
        else motion = c->canBeKinematic() ? physics::Motion::Kinematic : physics::Motion::Static;
        BuildBody(*c, motion, c == main ? &rb : nullptr);
    }
    for (size_t i = 0; i < members.size(); ++i)
        for (size_t j = i + 1; j < members.size(); ++j)
            if (members[i]->body_ && members[j]->body_)
                world_.IgnoreCollision(members[i]->body_, members[j]->body_, true);
    if (main && main->body_ && !rb.isKinematic) {
        world_.SetLinearVelocity(main->body_, velocity);
        world_.SetAngularVelocity(main->body_, spin);
        rb.writtenPose_ = world_.GetTransform(main->body_);
    }
    // Followers that can ride on the Rigidbody's placement do so from now on.
    Transform& root = rb.transform();
    for (Collider* c : members) {
        if (c == main || !c->body_ || !CanRide(*c, rb)) continue;
        if (!rb.group_) {
            rb.group_ = world_.CreateGroup(root.position(), root.rotation());
            rb.groupVersion_ = root.version();
            rb.groupScale_ = root.lossyScale();
        }
        if (!world_.JoinGroup(c->body_, rb.group_)) continue;
        c->riding_ = true;
        SetPolled(*c, false);
        Transform& t = c->transform();
        c->syncedVersion_ = t.localVersion();
        if (&t != &root) {
            t.SetListener(&rb);
            // Its offset worked out as every later copy does, so one pose
            // lands on the same bits however it reached the world.
            PlaceRider(*c, rb.groupScale_);
        }
    }
    if (rb.group_) {
        if (groupOwners_.size() <= rb.group_.index) groupOwners_.resize(rb.group_.index + 1, nullptr);
        groupOwners_[rb.group_.index] = &rb;
        ApplyRiderPoser(rb);
    }
}

void PhysicsService::ApplyRiderPoser(Rigidbody& rb) {
    if (!rb.group_ || rb.dirty_) return;  // handed over when the group is built
    if (!rb.riderPoser_) {
        world_.SetGroupPoser(rb.group_, nullptr);
        return;
    }
    // The poser bounds the riders' objects; their bodies sit a shape offset
    // further out, and the whole scales with the Rigidbody's object.
    const Vec3 scale = rb.groupScale_;
    const float grow = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    float offset = 0;
    for (const Collider* c : rb.members_)
        if (c->riding_) offset = std::max(offset, Length(c->BodyOffset(c->builtScale_)));
    world_.SetGroupPoser(rb.group_, this, Scale(scale, rb.riderReachCentre_), rb.riderReach_ * grow + offset);
}

void PhysicsService::PoseGroup(physics::GroupId group, bool copyBefore) {
    Rigidbody* rb = group.index < groupOwners_.size() ? groupOwners_[group.index] : nullptr;
    if (!rb || !(rb->group_ == group) || !rb->riderPoser_) return;
    rb->riderPoser_->PoseRiders(copyBefore);
    PlaceRiders(*rb);  // the world takes these as the step's start when copyBefore
    if (!copyBefore) return;
    // Back to what the last copy saw, which the world holds already: the
    // riders copied just now need no copy after this.
    members_.clear();
    for (Collider* c : rb->members_)
        if (c->riding_ && c->syncedVersion_ == c->transform().localVersion()) members_.push_back(c);
    rb->riderPoser_->PoseRiders(false);
    for (Collider* c : members_) c->syncedVersion_ = c->transform().localVersion();
    members_.clear();
}

void PhysicsService::PoseRidersNow(Rigidbody& rb) {
    if (rb.group_ && rb.riderPoser_ && !rb.dirty_) world_.PrepareGroup(rb.group_);
}

bool PhysicsService::CanRide(const Collider& c, const Rigidbody& rb) const {
    if (c.builtMotion_ != physics::Motion::Kinematic || c.isTrigger || c.isCharacter() || !c.followsRotation())
        return false;
    const Transform& t = c.transform();
    return &t == &rb.transform() || t.parent() == &rb.transform();
}

void PhysicsService::DropRiders(Rigidbody& rb) {
    for (Collider* c : rb.members_) {
        if (!c->riding_) continue;
        c->riding_ = false;
        SetPolled(*c, true);
        Transform& t = c->transform();
        if (t.listener() == static_cast<TransformListener*>(&rb)) t.SetListener(nullptr);
        // Its body is rebuilt next; until then it is polled like any other.
        c->syncedVersion_ = t.version() - 1;
    }
    if (rb.group_) {
        if (rb.group_.index < groupOwners_.size()) groupOwners_[rb.group_.index] = nullptr;
        world_.RemoveGroup(rb.group_);
        rb.group_ = {};
    }
}

void PhysicsService::SetPolled(Collider& c, bool polled) {
    if (c.polled_ == polled) return;
    c.polled_ = polled;
    if (polled) {
        c.polledIndex_ = static_cast<uint32_t>(polled_.size());
        polled_.push_back(&c);
        return;
    }
    Collider* last = polled_.back();
    polled_[c.polledIndex_] = last;
    last->polledIndex_ = c.polledIndex_;
    polled_.pop_back();
}

bool PhysicsService::BuildBody(Collider& c, physics::Motion motion, const Rigidbody* shapeOf) {
    const bool rebuilt = static_cast<bool>(c.body_);
    RemoveBody(c);
    if (c.riding_) {  // rides again only if its group takes it back
        c.riding_ = false;
        SetPolled(c, true);
    }
    GameObject& obj = c.gameObject();
    const Vec3 scale = c.bodyScale();
    const physics::Pose pose = c.BodyPose();
    c.builtKey_ = c.shapeKey();
    c.builtScale_ = scale;
    c.builtLayer_ = obj.layer();
    c.builtTrigger_ = c.isTrigger;
    c.syncedVersion_ = c.transform().version();

    physics::BodyDesc desc;
    desc.motion = motion;
    desc.position = pose.position;
    desc.rotation = pose.rotation;
    desc.isTrigger = c.isTrigger && !c.isCharacter();
    desc.layer = obj.layer();
    desc.userData = UserDataOf(c);
    if (shapeOf) {
        desc.mass = shapeOf->mass;
        desc.linearDamping = DampingFromDrag(shapeOf->drag);
        desc.angularDamping = DampingFromDrag(shapeOf->angularDrag);
    }
    std::string err;
    if (c.BuildShape(scale, desc.shape, err)) {
        std::string_view descErr = physics::PhysicsWorld::FindBodyDescError(desc);
        if (descErr.empty()) c.body_ = c.CreateBody(world_, desc);
        else err = descErr;
    }
    if (!c.body_) {
        if (!c.reportedError_)
            engine_.log().Error(c.type().name + " on '" + obj.name() +
                                "' has no body: " + (err.empty() ? std::string("the physics world refused it") : err));
        c.reportedError_ = true;
        return false;
    }
    c.reportedError_ = false;
    c.builtMotion_ = world_.GetMotion(c.body_);
    ApplyIgnores(c);
    if (rebuilt) MarkRebuilt(c);
    return true;
}

void PhysicsService::RemoveBody(Collider& c) {
    if (!c.body_) return;
    world_.RemoveBody(c.body_);
    c.body_ = {};
}

void PhysicsService::ApplyIgnores(Collider& c) {
    if (ignoredPairs_.empty()) return;
    for (uint64_t key : ignoredPairs_) {
        const uint32_t a = static_cast<uint32_t>(key >> 32), b = static_cast<uint32_t>(key);
        if (a != c.slot_ && b != c.slot_) continue;
        Collider* other = slots_[a == c.slot_ ? b : a].collider;
        if (other && other->body_) world_.IgnoreCollision(c.body_, other->body_, true);
    }
}

// ---- Placements in and out ---------------------------------------------------------

void PhysicsService::SyncRiders(Rigidbody& rb) {
    if (rb.dirty_ || !rb.group_) return;
    const Transform& root = rb.transform();
    const Vec3 rootScale = rb.groupScale_;  // the root's scale, checked every step
    for (Collider* c : rb.members_) {
        if (!c->riding_) continue;
        if (!(c->shapeKey() == c->builtKey_) || c->isTrigger != c->builtTrigger_) {
            MarkDirty(rb);
            return;
        }
        if (c->gameObject().layer() != c->builtLayer_) {
            c->builtLayer_ = c->gameObject().layer();
            world_.SetLayer(c->body_, c->builtLayer_);
        }
        const Transform& t = c->transform();
        if (&t == &root || t.localVersion() == c->syncedVersion_) continue;
        if (t.parent() != &root || !(c->bodyScale() == c->builtScale_)) {
            MarkDirty(rb);  // moved out from under the Rigidbody, or resized
            return;
        }
        PlaceRider(*c, rootScale);
    }
}

void PhysicsService::PlaceRider(Collider& c, Vec3 rootScale) {
    // Moved within the group: its offset from the root is its local
    // placement (scaled by the root) plus its shape's own offset.
    const Transform& t = c.transform();
    const Quat turn = t.localRotation();
    world_.SetGroupOffset(c.body_, Scale(rootScale, t.localPosition()) + turn * c.BodyOffset(c.builtScale_), turn);
    c.syncedVersion_ = t.localVersion();
}

void PhysicsService::PlaceRiders(Rigidbody& rb) {
    const Transform& root = rb.transform();
    for (Collider* c : rb.members_) {
        if (!c->riding_) continue;
        const Transform& t = c->transform();
        if (&t == &root || t.localVersion() == c->syncedVersion_) continue;
        // A rider moved out from under the Rigidbody or resized is rebuilt
        // at the next copy (its listener has it on the list).
        if (t.parent() != &root || !(c->bodyScale() == c->builtScale_)) continue;
        PlaceRider(*c, rb.groupScale_);
    }
}

void PhysicsService::SyncIn() {
    Flush();
    // A copy: riders placed on demand are asked again for what it sees.
    ++syncCount_;
    world_.InvalidateGroupPoses();
    // Each Rigidbody's own placement carries its riders (one placement for a
    // creature and its dozen hit volumes).
    for (Rigidbody* rb : rigidbodies_) {
        if (rb->mass != rb->builtMass_ || rb->drag != rb->builtDrag_ || rb->angularDrag != rb->builtAngularDrag_)
            MarkDirty(*rb);
        if (!rb->group_ || rb->dirty_) continue;
        const Transform& t = rb->transform();
        const uint32_t version = t.version();
        if (version == rb->groupVersion_) continue;
        if (!(t.lossyScale() == rb->groupScale_)) {
            MarkDirty(*rb);  // the riders' shapes scale with it
            continue;
        }
        rb->groupVersion_ = version;
        world_.SetGroupPose(rb->group_, t.position(), t.rotation());
    }
    // Riders placed on their own (bones posed near the view), then a share of
    // the rest, for edits of their fields.
    // By index: a poser asked for its riders meanwhile adds to the list.
    for (size_t i = 0; i < movedGroups_.size(); ++i) {
        Rigidbody* rb = movedGroups_[i];
        rb->membersMoved_ = false;
        SyncRiders(*rb);
    }
    movedGroups_.clear();
    if (const size_t n = rigidbodies_.size()) {
        for (size_t k = std::min(n, std::max(kSweepLeast, n / kSweepShare)); k > 0; --k) {
            if (sweepCursor_ >= n) sweepCursor_ = 0;
            SyncRiders(*rigidbodies_[sweepCursor_++]);
        }
    }
    for (Collider* c : polled_) {
        if (c->dirty_) continue;
        const Transform& t = c->transform();
        const bool moved = t.version() != c->syncedVersion_;
        if (!(c->shapeKey() == c->builtKey_) || (moved && !(c->bodyScale() == c->builtScale_))) {
            if (moved && !c->rigidbody_) c->hasMoved_ = true;
            MarkDirty(*c);
            continue;
        }
        if (!c->body_) continue;  // its shape is bad; reported when it was built
        if (c->gameObject().layer() != c->builtLayer_) {
            c->builtLayer_ = c->gameObject().layer();
            world_.SetLayer(c->body_, c->builtLayer_);
        }
        if (c->isTrigger != c->builtTrigger_ && !c->isCharacter()) {
            c->builtTrigger_ = c->isTrigger;
            world_.SetTrigger(c->body_, c->isTrigger);
        }
        if (!moved) continue;
        if (!c->rigidbody_ && c->builtMotion_ == physics::Motion::Static && c->canBeKinematic()) {
            // A prop that moves is kinematic from now on, so it pushes what it
            // meets and reports triggers.
            c->hasMoved_ = true;
            MarkDirty(*c);
            continue;
        }
        const physics::Pose pose = c->BodyPose();
        world_.SetTransform(c->body_, pose.position, pose.rotation);
        c->syncedVersion_ = t.version();
    }
    Flush();
    for (Rigidbody* rb : rigidbodies_) ApplyKinematic(*rb);
}

void PhysicsService::WriteBack() {
    for (Rigidbody* rb : rigidbodies_) {
        Collider* main = rb->main_;
        if (!main || !main->body_ || world_.GetMotion(main->body_) != physics::Motion::Dynamic) continue;
        const physics::Pose pose = world_.GetTransform(main->body_);
        if (SamePose(pose, rb->writtenPose_)) continue;  // asleep or resting
        rb->writtenPose_ = pose;
        Transform& t = rb->transform();
        t.SetRotation(pose.rotation);
        t.SetPosition(pose.position - pose.rotation * main->BodyOffset(main->bodyScale()));
        const uint32_t version = t.version();
        main->syncedVersion_ = version;
        // The rest of the group rides along now, not a step late.
        if (rb->group_) {
            world_.SetGroupPose(rb->group_, t.position(), t.rotation());
            rb->groupVersion_ = version;
        }
        for (Collider* m : rb->members_) {
            if (m == main || !m->body_ || m->riding_) continue;
            const physics::Pose p = m->BodyPose();
            world_.SetTransform(m->body_, p.position, p.rotation);
            m->syncedVersion_ = m->transform().version();
        }
    }
}

}  // namespace eng
