/*
 * Fills the registry from JSON files or finished rigs and answers lookups by name. LoadFolder
 * hands its files one by one to LoadFile, which builds a Rig per detail level and passes it to
 * Add, where ids are given out. An id is a position in models_, and byName_ maps the name to that
 * position, so the two must grow together. Models added before a failure stay registered.
 */
#include "platform/services/render/model_registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/services/render/model_description.h"

namespace eng {

bool ModelRegistry::LoadFolder(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "model folder " + folder + " does not exist";
        return false;
    }
    std::vector<fs::path> files;
    // A folder that cannot be opened yields an end iterator, so only ec tells it from an empty
    // one.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    if (ec) {
        error = "cannot list model folder " + folder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting keeps ids the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (!LoadFile(file.string(), error)) return false;
    return true;
}

bool ModelRegistry::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    const std::string name = std::filesystem::path(path).stem().string();
    // With "lods" 2, boulder.json gives boulder, boulder_lod1 and boulder_lod2.
    for (int detail = 0; detail <= DetailLevelsOf(doc); ++detail) {
        Rig rig;
        if (!BuildRigFromDescription(doc, path, rig, error, detail)) return false;
        if (!Add(detail == 0 ? name : DetailLevelName(name, detail), std::move(rig), error)) {
            error = path + ": " + error;
            return false;
        }
    }
    return true;
}

bool ModelRegistry::Add(std::string name, Rig rig, std::string& error) {
    if (name.empty()) {
        error = "a model needs a name";
        return false;
    }
    if (rig.parts.empty()) {
        error = "model \"" + name + "\" has no parts";
        return false;
    }
    const ModelId id = static_cast<ModelId>(models_.size());
    // The name is tested before models_ grows, so a duplicate changes neither container.
    if (!byName_.emplace(name, id).second) {
        error = "model \"" + name + "\" is already registered";
        return false;
    }
    models_.push_back({std::move(name), std::move(rig)});
    return true;
}

std::string ModelRegistry::DetailLevelName(std::string_view model, int detail) {
    return std::string(model) + "_lod" + std::to_string(detail);
}

ModelId ModelRegistry::Find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? kNoModel : it->second;
}

int ModelRegistry::PoseIndex(ModelId id, std::string_view pose) const {
    // kNoModel is the largest id value, so it fails this bound and gives kByGait.
    return id < models_.size() ? FindPose(models_[id].rig, pose) : ModelPose::kByGait;
}

}  // namespace eng
