// ModelRegistry: every model the renderer can draw, keyed by name. The game
// fills it before the renderer starts: LoadFolder reads every model
// description under assets/models/ (model_description.h), and a model that
// needs code (detail a description cannot express) is built by its own
// folder and handed in with Add. The renderer knows models only by the dense
// ids handed out here; the scene finds an id by name once and keeps it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/services/render/render_types.h"
#include "platform/services/render/rig.h"

namespace eng {

class ModelRegistry {
public:
    // Reads every "*.json" file directly in `folder`, in name order; each
    // file is one model named after the file ("boulder.json" is "boulder").
    // Stops at the first bad file, with an error naming it; a missing folder
    // is an error too.
    bool LoadFolder(const std::string& folder, std::string& error);
    // One description file; the model is named after the file. A file with
    // "lods": N also registers N coarser copies, "<name>_lod1" to "_lodN".
    bool LoadFile(const std::string& path, std::string& error);
    static std::string DetailLevelName(std::string_view model, int detail);
    // A model built elsewhere (from a description or in code). Fails when
    // the name is empty or already taken.
    bool Add(std::string name, Rig rig, std::string& error);

    // kNoModel for an unknown name.
    ModelId Find(std::string_view name) const;
    size_t Count() const { return models_.size(); }
    const std::string& Name(ModelId id) const { return models_[id].name; }
    const Rig& RigOf(ModelId id) const { return models_[id].rig; }
    // The index of a named pose of a model, or ModelPose::kByGait.
    int PoseIndex(ModelId id, std::string_view pose) const;

private:
    struct Entry {
        std::string name;
        Rig rig;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> models_;
    std::unordered_map<std::string, ModelId, Hash, std::equal_to<>> byName_;
};

}  // namespace eng
