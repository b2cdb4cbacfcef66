// Builds object trees from scene and template data (used by the scene
// loader; not for components).
//
// Building happens in two passes over objects that are not yet part of the
// scene: first every object and component is created with its defaults, then
// fields are set (so references may point forwards). Only when both passes
// succeed are the objects registered and their created/enabled steps run; on
// any error the half-built objects are freed silently and nothing of them runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/type_registry.h"

namespace eng {

class Engine;
class ObjectStore;
class SceneLoader;

class SceneBuilder {
public:
    SceneBuilder(Engine& engine, std::string file);

    // Builds one object description (and its children) under `parent`.
    GameObject* Build(const Json& j, GameObject* parent, const std::string& parentPath);

    // Second pass: field values, now that every object of the build exists.
    bool ApplyFields();

    void AddRoot(GameObject* o) { roots_.push_back(o); }

    // Both passes over a list of root objects; on failure everything built is
    // freed and `err` names the problem.
    bool BuildAll(const Json& objects, std::string& err);
    const std::vector<GameObject*>& roots() const { return roots_; }
    const std::string& error() const { return error_; }

    // Frees everything built so far (on failure).
    void Abandon();

private:
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string path;
        GameObject* scope;  // template instance root, or null for scene scope
        std::string file;   // where the values are written, for errors
    };

    static std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

    static GameObject* FindInTree(GameObject* root, std::string_view path);

    // Within a template, paths are relative to the instance root ("." is the
    // root itself); in a scene, paths start at one of the scene's roots.
    static GameObject* ResolveInBuild(std::string_view path, GameObject* scope, const std::vector<GameObject*>& roots);

    bool ApplyObjectKeys(const Json& j, GameObject& obj, const std::string& path);

    GameObject* BuildTemplateInstance(const Json& j, GameObject* parent, const std::string& parentPath);

    // "fields": {"Kind": {...}, "Child/Path:Kind": {...}} sets fields of the
    // first component of that kind on the instance root or a descendant; it
    // is applied after the template's own values, so it wins. References in
    // it read like the rest of the file it is written in (scene paths in a
    // scene, the outer template's in a template).
    bool OverrideFields(const Json& fields, GameObject& root, const std::string& path);

    GameObject* BuildScoped(const Json& doc, GameObject* parent, const std::string& parentPath);

    GameObject* Fail(const std::string& path, const std::string& kind, const std::string& field,
                     const std::string& msg);

public:
    // `name` starts the chain of templates being built, so a template that
    // includes itself is caught at its first nested use.
    GameObject* BuildTemplateRoot(const Json& doc, const std::string& name) {
        templateChain_.push_back(name);
        GameObject* root = BuildScoped(doc, nullptr, "");
        templateChain_.pop_back();
        return root;
    }

private:
    Engine& engine_;
    ObjectStore& store_;
    SceneLoader& loader_;
    std::string file_;
    std::string error_;
    GameObject* scopeRoot_ = nullptr;
    std::vector<GameObject*> created_;
    std::vector<GameObject*> roots_;
    std::vector<PendingFields> pendingFields_;
    std::vector<std::string> templateChain_;  // templates being built, outermost first
};

}  // namespace eng
