// Scenes and templates from JSON (assets/scenes/*.json, assets/templates/*.json;
// docs/scene-format.md describes both).
//
// The build list (assets/scenes/build.json) names the scenes that may be
// loaded by name. A load builds the new scene's objects and lets the services
// check its settings before the old scene goes, so bad data leaves the old
// scene running. Templates are read once and cached, with the result of their
// first check.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/type_registry.h"

namespace eng {

class Engine;
class GameObject;

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine);
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // ---- Scenes
    // Scenes registered in assets/scenes/build.json, in build order.
    const std::vector<std::string>& sceneNames() const { return sceneNames_; }
    bool HasScene(std::string_view name) const;
    // Asks for a scene to replace the current one at the start of the next
    // frame (the current frame runs to its end). Unknown names log an error and
    // change nothing.
    bool LoadSceneNextFrame(std::string_view name);
    bool isSceneLoadPending() const { return !pendingScene_.empty(); }
    // Loads now (tests, --scene-file). False with `err` on bad data; the
    // previous scene is then left as it was.
    bool LoadSceneNow(std::string_view name, std::string& err);
    bool LoadSceneFileNow(const std::string& path, std::string& err);
    const std::string& activeSceneName() const { return activeScene_; }
    // Builds objects from scene data into the current scene (tests and tools).
    bool AddObjects(const Json& objects, const std::string& file, std::string& err,
                    std::vector<GameObject*>* roots = nullptr);

    // ---- Templates
    // Creates a copy of a template's object tree; created and enabled steps run
    // inside the call. Null (with `err`) when the template is unknown or bad.
    GameObject* Instantiate(const TemplateRef& tpl, Vec3 position, Quat rotation, std::string* err = nullptr);
    GameObject* Instantiate(std::string_view templateName, Vec3 position, Quat rotation, std::string* err = nullptr);
    // Checks a template exists and builds; cached.
    bool ValidateTemplate(std::string_view name, std::string& err);

private:
    friend class Engine;
    friend class SceneBuilder;

    // The engine calls this at the start of a frame.
    void RunPendingLoad();
    void UnloadScene();
    void ReadBuildList();
    // A "settings" section no service reads is most often a misspelt name.
    void WarnUnknownSettings(const Json& settings, const std::string& path);
    bool LoadTemplateDoc(std::string_view name, const Json*& doc, std::string& err);

    Engine& engine_;
    std::vector<std::string> sceneNames_;
    std::string activeScene_;
    std::string pendingScene_;
    std::unordered_map<std::string, Json> templateDocs_;
    std::unordered_map<std::string, std::string> templateErrors_;
};

}  // namespace eng
