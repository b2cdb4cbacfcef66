// The engine: owns the scene objects and every engine-wide system (time,
// routines, input, preferences, log, random numbers, wall clock, scenes) and
// the services (physics, navigation, ...) registered by the application.
//
// A frame (Step):
//   1. time advances (frame time = unscaled time x time scale at frame start)
//   2. input takes the changes made since the last frame
//   3. a scene load that was begun replaces the scene
//   4. components that have not started get Start
//   5. fixed steps: FixedUpdate, then each service's FixedStep (physics)
//   6. Update; then routines whose waits are over resume
//   7. services' AfterUpdate (navigation agents, animation)
//   8. LateUpdate; services' AfterLateUpdate (audio, user interface)
//   9. removals that are due happen; new Starts wait for the next frame
// Everything runs on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/random.h"
#include "platform/core/wall_clock.h"
#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_registry.h"

namespace eng {

struct TimeState {
    double time = 0;               // scaled game time since start
    double unscaledTime = 0;
    double deltaTime = 0;          // scaled frame time
    double unscaledDeltaTime = 0;
    double smoothDeltaTime = 0;    // running average of the scaled frame time
    double fixedDeltaTime = 0.02;  // scaled seconds per physics step
    double levelLoadTime = 0;      // `time` when the current scene finished loading
    float timeScale = 1;
    int64_t frameCount = 0;
    double timeSinceLevelLoad() const { return time - levelLoadTime; }
};

// A service hooks into the frame; the application registers it. Every hook
// is called on the services in the order they were added.
class EngineService {
public:
    virtual ~EngineService() = default;
    // The scene's "settings" block (an empty object when it has none), after
    // the new scene's objects were built but before the old scene is removed;
    // a false return with `err` set stops the load.
    virtual bool OnSceneLoading(const Json& /*settings*/, const std::string& /*file*/, std::string& /*err*/) { return true; }
    // After the scene's objects exist (but before their first frame).
    virtual void OnSceneLoaded() {}
    virtual void OnSceneUnloading() {}
    virtual void FixedStep(double /*dt*/) {}
    virtual void AfterUpdate(double /*dt*/) {}
    virtual void AfterLateUpdate(double /*dt*/) {}
};

// A console command offered by a service: the words after the command name and
// the raw rest of the line in, the answer's members out (without "ok"); false
// with out["error"] set on failure. The app's console picks these up.
using ConsoleHandler =
    std::function<bool(const std::vector<std::string>& words, std::string_view rest, Json& out)>;

struct EngineConfig {
    std::string assetsRoot = "assets";
    std::string prefsPath;  // empty: the per-user default
    uint64_t seed = 1;
    bool echoLog = true;
};

class Engine {
public:
    explicit Engine(const EngineConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Frame
    void Step(double unscaledDt);
    const TimeState& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    void SetTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    void SetFixedDeltaTime(double dt) { time_.fixedDeltaTime = dt > 0 ? dt : 0.02; }

    // ---- Systems
    Log& log() { return log_; }
    Preferences& prefs() { return prefs_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    WallClock& clock() { return clock_; }
    RoutineScheduler& routines() { return routines_; }
    const EngineConfig& config() const { return config_; }
    // Unique for every engine made in this process (addresses can repeat), so
    // class-wide caches can tell whether what they hold belongs to this engine.
    uint64_t instanceId() const { return instanceId_; }

    // ---- Services, by type
    template <class S>
    S* service() const {
        auto it = services_.find(std::type_index(typeid(S)));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second);
    }
    template <class S>
    S& AddService(std::unique_ptr<S> s) {
        S& ref = *s;
        services_[std::type_index(typeid(S))] = s.get();
        serviceOrder_.push_back(std::move(s));
        return ref;
    }

    // Console commands registered by services (see ConsoleHandler).
    void AddConsoleCommand(std::string name, ConsoleHandler handler) {
        consoleCommands_.emplace_back(std::move(name), std::move(handler));
    }
    const std::vector<std::pair<std::string, ConsoleHandler>>& consoleCommands() const { return consoleCommands_; }

    // ---- Objects
    // A new empty object; active unless its parent is inactive.
    GameObject& CreateObject(std::string_view name, Transform* parent = nullptr);
    // Removes an object (and its children) at the end of this frame, or after
    // `delaySeconds` of game time. A later request never postpones an earlier one.
    void Destroy(GameObject& obj, double delaySeconds = 0);
    void Destroy(Component& c);
    void MarkSurviveLoad(GameObject& obj);
    GameObject* Get(ObjectId id) const;
    GameObject* FindBySerial(uint64_t serial) const;
    Component* GetComponent(uint32_t index, uint32_t generation) const;

    // Lookups. Tag and kind lookups are indexed; all skip inactive objects and
    // return scene (creation) order.
    GameObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    size_t CountWithTag(std::string_view tag) const;
    bool AnyWithTag(std::string_view tag) const { return FindWithTag(tag) != nullptr; }
    // First active object of that name.
    GameObject* Find(std::string_view name) const;
    // First object of that name in scene order, active or not.
    GameObject* FindAnyByName(std::string_view name) const;
    // "Parent/Child" from a root, or a name, or "#serial".
    GameObject* FindByPath(std::string_view path) const;
    Component* FindFirst(const TypeInfo& kind) const;
    void FindAll(const TypeInfo& kind, std::vector<Component*>& out) const;
    template <class T> T* FindFirst() const;
    template <class T> void FindAll(std::vector<T*>& out) const;
    template <class T> std::vector<T*> FindAll() const {
        std::vector<T*> v;
        FindAll(v);
        return v;
    }
    // Root objects in scene order (removed ones excluded).
    std::vector<GameObject*> Roots() const;
    size_t objectCount() const { return liveObjects_; }

    // ---- Templates and scenes
    // Creates a copy of a template's object tree; created and enabled steps run
    // inside the call. Null (with `err`) when the template is unknown or bad.
    GameObject* Instantiate(const TemplateRef& tpl, Vec3 position, Quat rotation, std::string* err = nullptr);
    GameObject* Instantiate(std::string_view templateName, Vec3 position, Quat rotation, std::string* err = nullptr);
    // Checks a template exists and builds; cached.
    bool ValidateTemplate(std::string_view name, std::string& err);

    // Scenes registered in assets/scenes/build.json, in build order.
    const std::vector<std::string>& sceneNames() const { return sceneNames_; }
    bool HasScene(std::string_view name) const;
    // Begins loading; the scene is replaced at the next frame start. Unknown
    // names log an error and change nothing.
    bool LoadSceneAsync(std::string_view name);
    // Loads a scene file now (tests, --scene-file). False with `err` on bad data;
    // the previous scene is then left as it was.
    bool LoadSceneFileNow(const std::string& path, std::string& err);
    bool LoadSceneNow(std::string_view name, std::string& err);
    const std::string& activeSceneName() const { return activeScene_; }
    bool isLoadingScene() const { return !pendingScene_.empty(); }
    // Builds objects from scene data into the current scene (tests and tools).
    bool AddObjectsFromJson(const Json& objects, const std::string& file, std::string& err,
                            std::vector<GameObject*>* roots = nullptr);

    // Called by Component and GameObject.
    void OnComponentEnabledChanged(Component& c);
    void OnObjectActiveChanged(GameObject& obj);
    void OnTagChanged(GameObject& obj, const std::string& oldTag);
    void OnNameChanged(GameObject& obj, const std::string& oldName);
    void AttachComponent(GameObject& obj, std::unique_ptr<Component> c, const TypeInfo& type);

    // Services iterate these for their components. The callback must not
    // activate, deactivate, add or remove components (copy the list first).
    template <class F>
    void ForEachComponent(const TypeInfo& kind, F&& f) const {
        if (kind.id < kindIndex_.size())
            for (const auto& [serial, c] : kindIndex_[kind.id]) f(c);
    }

private:
    friend class SceneBuilder;
    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 0;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        uint32_t generation = 0;
    };
    struct PhaseList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using SerialSet = std::set<std::pair<uint64_t, GameObject*>>;
    using ComponentSet = std::set<std::pair<uint64_t, Component*>>;
    // Every creature looks up "Player" every frame: the last few tags looked
    // up skip the string hash. Map nodes never move and are never erased, so
    // the cached pointers stay valid.
    const SerialSet* TagSet(std::string_view tag) const;
    struct TagCacheEntry {
        const std::string* name = nullptr;
        const SerialSet* set = nullptr;
    };
    mutable TagCacheEntry tagCache_[4];
    mutable unsigned tagCacheNext_ = 0;

    GameObject& AllocateObject(std::string_view name);
    void FreeObjectTree(GameObject& obj);  // unregistered objects only (failed builds)
    void RegisterTree(GameObject& root);   // indexes the tree and runs created/enabled steps
    void UpdateActiveState(GameObject& obj, bool parentActive);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void AddToPhases(Component& c);
    void RemoveFromPhases(Component& c);
    void RunPhase(int phase);
    void RunPendingStarts();
    void ProcessRemovals();
    void DestroyNow(GameObject& obj);
    void DestroyComponentNow(Component& c);
    void UnloadScene();
    bool ReadSceneFile(const std::string& path, Json& doc, std::string& err);
    bool BuildScene(const Json& doc, const std::string& file, std::string& err);
    bool LoadTemplateDoc(std::string_view name, const Json*& doc, std::string& err);
    void ReadBuildList();

    EngineConfig config_;
    uint64_t instanceId_;
    Log log_;
    Preferences prefs_;
    Input input_;
    Random random_;
    WallClock clock_;
    TimeState time_;
    RoutineScheduler routines_;
    double fixedAccumulator_ = 0;

    std::unordered_map<std::type_index, EngineService*> services_;
    std::vector<std::unique_ptr<EngineService>> serviceOrder_;
    std::vector<std::pair<std::string, ConsoleHandler>> consoleCommands_;

    std::vector<ObjectSlot> objects_;
    std::vector<uint32_t> freeObjects_;
    size_t liveObjects_ = 0;
    uint64_t nextSerial_ = 1;
    std::unordered_map<uint64_t, ObjectId> bySerial_;
    std::vector<GameObject*> roots_;  // registered roots in creation order, compacted lazily

    std::vector<ComponentSlot> components_;
    std::vector<uint32_t> freeComponents_;

    std::unordered_map<std::string, SerialSet, StringHash, std::equal_to<>> activeByTag_;
    std::unordered_map<std::string, SerialSet, StringHash, std::equal_to<>> allByName_;
    std::vector<ComponentSet> kindIndex_;  // by TypeInfo::id, components of active objects

    PhaseList phases_[3];  // Update, LateUpdate, FixedUpdate
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> removeAtFrameEnd_;
    std::vector<std::pair<uint32_t, uint32_t>> removeComponentsAtFrameEnd_;  // component slot, generation
    struct DelayedRemoval {
        double at;
        ObjectId id;
        bool operator>(const DelayedRemoval& o) const { return at > o.at; }
    };
    std::vector<DelayedRemoval> delayedRemovals_;  // min-heap on `at`

    std::vector<std::string> sceneNames_;
    std::string activeScene_;
    std::string pendingScene_;
    std::unordered_map<std::string, Json> templateDocs_;
    std::unordered_map<std::string, std::string> templateErrors_;
    bool inFrame_ = false;
};

// ---- Template members of GameObject and Engine

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyRequested_)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : transform_.children_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
        if (!c->destroyRequested_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* child : transform_.children_) child->GetComponentsInChildren(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T& GameObject::AddComponent() {
    const TypeInfo& type = KindInfo<T>::info ? *KindInfo<T>::info : RegisterKind<T>(typeid(T).name());
    return static_cast<T&>(AddComponent(type));
}

template <class T>
T* Engine::FindFirst() const {
    if (const TypeInfo* kind = KindInfo<T>::info) return static_cast<T*>(FindFirst(*kind));
    return nullptr;
}

template <class T>
void Engine::FindAll(std::vector<T*>& out) const {
    out.clear();
    if (const TypeInfo* kind = KindInfo<T>::info)
        ForEachComponent(*kind, [&](Component* c) { out.push_back(static_cast<T*>(c)); });
}

}  // namespace eng
