// BonePoser: the engine service behind BoneColliders. It keeps the rigs the
// volumes pose with (each model description under assets/models/ read once,
// on first use) and, after the animation service has advanced the frame's
// state machines, runs one pass over every enabled BoneColliders: it finds
// the view once (the object tagged "MainCamera", else the one tagged
// "Player") and poses the creatures BoneColliders::Wanted picks. The pass
// touches no heap once every creature has been seen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/render/model_registry.h"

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
    // Creatures posed by the last pass.
    size_t posedLastFrame() const { return posedLastFrame_; }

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
};

// Adds the service (once; later calls return the same one). Install it after
// the animation service so its pass sees the frame's states.
BonePoser& InstallBonePoser(eng::Engine& engine);

}  // namespace creaturepack
