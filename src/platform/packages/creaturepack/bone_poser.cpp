/*
 * Holds the enrolled BoneColliders and, on each update pass, has every one record its pose inputs
 * through Note() before choosing whether its volumes are posed at once or left for the physics
 * service to request. Rigs are loaded by model kind on first request and then kept, and a kind
 * that failed to load is remembered so it is neither read nor logged again.
 */
#include "platform/packages/creaturepack/bone_poser.h"

#include <algorithm>
#include <filesystem>

#include "platform/packages/creaturepack/bone_colliders.h"
#include "platform/services/physics/physics_service.h"

namespace creaturepack {

void BonePoser::AfterUpdate(double /*dt*/) {
    posedLastFrame_ = 0;
    if (members_.empty()) return;
    const eng::GameObject* view = engine_.objects().FindWithTag("MainCamera");
    if (!view) view = engine_.objects().FindWithTag("Player");
    const eng::Vec3 eye = view ? view->transform().position() : eng::Vec3{};
    const eng::Vec3 forward = view ? view->transform().forward() : eng::Vec3{};
    for (BoneColliders* c : members_) {
        if (!c->Note()) continue;
        bool now;
        if (!onDemand_) {
            now = true;
        } else if (c->rider_) {
            // What hangs on the volumes (blood on a wound) follows them
            // where the player can see it.
            if (c->checkDress_ || c->dressed_) {
                // A dressed creature is checked again on each pass, so losing what hung on it ends
                // the per-frame posing; an undressed one is checked only once checkDress_ has been
                // set.
                c->dressed_ = c->Dressed();
                c->checkDress_ = false;
            }
            now = c->dressed_ && view && c->Wanted(eye, forward);
        } else {
            c->Attach();
            // If Attach() found a rider, posing is left to the physics service. Otherwise the
            // frame poses it when in view, when its pose index differs from the applied one, or
            // when the applied pose was a fall.
            now = c->rider_ == nullptr &&
                  ((view && c->Wanted(eye, forward)) || c->cur_.pose.pose != c->appliedPose_ || c->appliedFalling_);
        }
        if (now) {
            c->PoseNow();
            ++posedLastFrame_;
        }
    }
}

void BonePoser::SetOnDemand(bool on) {
    if (onDemand_ == on) return;
    onDemand_ = on;
    // Existing members are switched here because the pass never detaches a rider while on-demand
    // posing is off.
    for (BoneColliders* c : members_) {
        if (on) c->Attach();
        else c->Detach();
    }
}

uint64_t BonePoser::SyncCount() {
    // The lookup repeats until it succeeds, so the physics service may be added after this one.
    if (!physics_) physics_ = engine_.service<eng::PhysicsService>();
    return physics_ ? physics_->syncCount() : 0;
}

void BonePoser::PoseRidersNow(eng::Rigidbody& rb) {
    if (!physics_) physics_ = engine_.service<eng::PhysicsService>();
    if (physics_) physics_->PoseRidersNow(rb);
}

const eng::Rig* BonePoser::RigFor(const std::string& kind) {
    for (const auto& r : rigs_)
        if (r->name == kind) return &r->rig;
    if (std::find(missing_.begin(), missing_.end(), kind) != missing_.end()) return nullptr;
    // A coarser copy ("raptor_lod1") has the bones of its model's file.
    const std::filesystem::path folder = std::filesystem::path(engine_.config().assetsRoot) / "models";
    // With no raptor_lod1.json, "raptor_lod1" is cut at "_lod" to read raptor.json, but that file
    // must still register the full kind name.
    std::string file = kind;
    if (!std::filesystem::exists(folder / (file + ".json")))
        if (const size_t lod = kind.rfind("_lod"); lod != std::string::npos) file = kind.substr(0, lod);
    std::string err;
    eng::ModelRegistry models;
    if (!models.LoadFile((folder / (file + ".json")).string(), err) || models.Find(kind) == eng::kNoModel) {
        missing_.push_back(kind);
        engine_.log().Error("BoneColliders: model '" + kind + "' has no rig to pose its hit volumes with" +
                            (err.empty() ? std::string() : ": " + err));
        return nullptr;
    }
    auto entry = std::make_unique<Entry>();
    entry->name = kind;
    entry->rig = models.RigOf(models.Find(kind));
    for (eng::RigPart& part : entry->rig.parts) part.mesh = {};  // posing needs no shapes
    rigs_.push_back(std::move(entry));
    return &rigs_.back()->rig;
}

void BonePoser::Add(BoneColliders& c) {
    if (c.listed_) return;
    c.listed_ = true;
    c.listIndex_ = members_.size();
    members_.push_back(&c);
}

void BonePoser::Remove(BoneColliders& c) {
    if (!c.listed_) return;
    // The last member fills the gap: removing A from A, B, C leaves C, B, with C's index now 0.
    // Member order is therefore not kept.
    BoneColliders* last = members_.back();
    members_[c.listIndex_] = last;
    last->listIndex_ = c.listIndex_;
    members_.pop_back();
    c.listed_ = false;
}

BonePoser& InstallBonePoser(eng::Engine& engine) {
    if (BonePoser* existing = engine.service<BonePoser>()) return *existing;
    return engine.AddService(std::make_unique<BonePoser>(engine));
}

}  // namespace creaturepack
