// BonePoser: the engine service behind BoneColliders. It keeps the rigs the
// volumes pose with (each model description under assets/models/ read once,
// on first use) and, after the animation service has advanced the frame's
// state machines, runs one pass over every enabled BoneColliders: each notes
// what its pose depends on this frame, and the few that are posed by the
// frame (see bone_colliders.h) are posed. The view is found once per pass
// (the object tagged "MainCamera", else the one tagged "Player"). The pass
// touches no heap once every creature has been seen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/render/model_registry.h"

namespace eng {
class PhysicsService;
class Rigidbody;
}  // namespace eng

namespace creaturepack {

class BoneColliders;

class BonePoser : public eng::EngineService {
public:
    explicit BonePoser(eng::Engine& engine) : engine_(engine) {}

    void AfterUpdate(double dt) override;

    // The rig of a model kind, or null (reported once) when it has no
    // description.
    const eng::Rig* RigFor(const std::string& kind);

    void Add(BoneColliders& c);
    void Remove(BoneColliders& c);
    size_t count() const { return members_.size(); }
    // Creatures posed by the last pass (not counting those the physics
    // service asked for).
    size_t posedLastFrame() const { return posedLastFrame_; }

    // On (the default): volumes riding on a Rigidbody are posed when the
    // physics service asks for them. Off: every creature is posed every
    // frame, and the world takes the volumes at its next copy (slower; the
    // answers are the same).
    bool onDemand() const { return onDemand_; }
    void SetOnDemand(bool on);

    // The physics service's placement copies so far (0 without one).
    uint64_t SyncCount();
    // Has the world place a Rigidbody's riders as its last copy saw them,
    // if it has not yet since that copy.
    void PoseRidersNow(eng::Rigidbody& rb);

private:
    eng::Engine& engine_;
    struct Entry {
        std::string name;
        eng::Rig rig;
    };
    std::vector<std::unique_ptr<Entry>> rigs_;  // held apart, so a rig stays put as others load
    std::vector<std::string> missing_;
    std::vector<BoneColliders*> members_;
    size_t posedLastFrame_ = 0;
    bool onDemand_ = true;
    eng::PhysicsService* physics_ = nullptr;
};

// Adds the service (once; later calls return the same one). Install it after
// the animation service so its pass sees the frame's states.
BonePoser& InstallBonePoser(eng::Engine& engine);

}  // namespace creaturepack
