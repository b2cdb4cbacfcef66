// The engine: every engine-wide system (time, routines, input, preferences,
// log, random numbers, wall clock), the object store (scene objects and their
// indexes), the scene and template loader, the component lifecycle, and the
// services (physics, navigation, ...) registered by the application.
//
// A frame (Step):
//   1. a scene load asked for with LoadSceneNextFrame replaces the scene
//      (survivors are kept), before anything else of the frame
//   2. time advances (frame time = unscaled time x time scale at frame start)
//   3. input takes the changes made since the last frame (the gamepad's
//      buttons and sticks first, on their own layer)
//   4. components that have not started get Start (enabled, on an active
//      object, not being removed)
//   5. fixed steps (at most 8 a frame; time owed beyond them is dropped):
//      FixedUpdate, then each service's FixedStep (physics)
//   6. Update; then routines whose waits are over resume
//   7. services' AfterUpdate (navigation agents, animation)
//   8. LateUpdate; services' AfterLateUpdate (audio, user interface)
//   9. removals that are due happen; new Starts wait for the next frame
// Per-frame hooks run only on started components.
// Everything runs on one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/random.h"
#include "platform/core/user_settings.h"
#include "platform/core/wall_clock.h"
#include "platform/engine/component.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/object_store.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/type_registry.h"

namespace eng {

struct TimeState {
    double time = 0;  // scaled game time since start
    double unscaledTime = 0;
    double deltaTime = 0;  // scaled frame time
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
    virtual bool OnSceneLoading(const Json& /*settings*/, const std::string& /*file*/, std::string& /*err*/) {
        return true;
    }
    // The names of the "settings" sections this service reads; a section no
    // service claims is warned about (most often a misspelt name).
    virtual std::vector<std::string_view> SettingsSections() const { return {}; }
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
using ConsoleHandler = std::function<bool(const std::vector<std::string>& words, std::string_view rest, Json& out)>;

// Where the frames' time went while profiling is on (the benchmarks turn it
// on; the game never does): nanoseconds of wall time summed since the last
// reset, per phase of components and per service hook.
struct FrameProfile {
    int64_t frames = 0;
    int64_t fixedUpdateNs = 0;  // components' FixedUpdate
    int64_t updateNs = 0;       // components' Update
    int64_t routinesNs = 0;
    int64_t lateUpdateNs = 0;  // components' LateUpdate
    int64_t otherNs = 0;       // starts, removals, the loader
    // Per service in install order: FixedStep, AfterUpdate and AfterLateUpdate together.
    std::vector<std::pair<const EngineService*, int64_t>> serviceNs;
};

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
    // Off by default: no clock is read when off.
    void SetProfiling(bool on);
    const FrameProfile& profile() const { return profile_; }
    void ResetProfile();

    // ---- Systems
    Log& log() { return log_; }
    Preferences& prefs() { return prefs_; }
    // The player's settings, read from the preferences when the engine starts.
    UserSettings& settings() { return settings_; }
    const UserSettings& settings() const { return settings_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    // The game controller (gamepad.h): the window and the console set its
    // buttons and axes, and each frame start turns them into input.
    Gamepad& gamepad() { return gamepad_; }
    const Gamepad& gamepad() const { return gamepad_; }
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

    // ---- Scene objects, and the scenes and templates that make them
    ObjectStore& objects() { return objects_; }
    const ObjectStore& objects() const { return objects_; }
    SceneLoader& loader() { return loader_; }
    const SceneLoader& loader() const { return loader_; }

private:
    friend class Component;
    friend class ObjectStore;
    friend class SceneLoader;
    struct PhaseList {
        std::vector<Component*> items;
        size_t holes = 0;
    };

    // Lifecycle: the store calls these as components become active or go.
    void OnComponentEnabledChanged(Component& c);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void AddToPhases(Component& c);
    void RemoveFromPhases(Component& c);
    void RunPhase(int phase);
    void RunPendingStarts();
    void RunFixedSteps();
    void ProcessRemovals();

    EngineConfig config_;
    uint64_t instanceId_;
    Log log_;
    Preferences prefs_;
    UserSettings settings_;
    Input input_;
    Gamepad gamepad_;
    Random random_;
    WallClock clock_;
    TimeState time_;
    RoutineScheduler routines_;
    double fixedAccumulator_ = 0;

    std::unordered_map<std::type_index, EngineService*> services_;
    std::vector<std::unique_ptr<EngineService>> serviceOrder_;
    std::vector<std::pair<std::string, ConsoleHandler>> consoleCommands_;

    // ~Engine empties the store while the services still exist.
    ObjectStore objects_;
    SceneLoader loader_;

    PhaseList phases_[3];  // Update, LateUpdate, FixedUpdate
    bool profiling_ = false;
    FrameProfile profile_;
    // With profiling on, these add their time to `into` (or the service's entry).
    void RunTimed(int phase, int64_t FrameProfile::*into);
    void RunServices(void (EngineService::*hook)(double), double dt);
    std::vector<Component*> pendingStart_;
};

// ---- Template members of GameObject

namespace detail {

// Whether a component is a T depends only on its kind, so the answer of
// dynamic_cast (slow: it walks the class hierarchy and compares type names)
// is kept per kind and per T. Relaxed atomics: racing readers work out the
// same answer.
template <class T>
struct KindCast {
    static constexpr uint32_t kKinds = 512;  // more kinds than this fall back to dynamic_cast
    enum : uint8_t { kUnknown = 0, kNo = 1, kYes = 2 };
    static inline std::atomic<uint8_t> known[kKinds] = {};
};

template <class T>
T* ComponentAs(Component* c) {
    const uint32_t id = c->type().id;
    if (id >= KindCast<T>::kKinds) return dynamic_cast<T*>(c);
    const uint8_t k = KindCast<T>::known[id].load(std::memory_order_relaxed);
    if (k == KindCast<T>::kNo) return nullptr;
    if (k == KindCast<T>::kYes) {
        if constexpr (requires { static_cast<T*>(c); }) return static_cast<T*>(c);
        else return dynamic_cast<T*>(c);  // an interface beside Component: a cross cast
    }
    T* t = dynamic_cast<T*>(c);
    KindCast<T>::known[id].store(t ? KindCast<T>::kYes : KindCast<T>::kNo, std::memory_order_relaxed);
    return t;
}

}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyRequested_)
            if (T* t = detail::ComponentAs<T>(c.get())) return t;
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
            if (T* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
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
    // A kind made up here would carry a compiler-mangled name into saved
    // data, the console and templates; the kind must be registered by name.
    if (!KindInfo<T>::info)
        throw std::logic_error(std::string("AddComponent on '") + name() + "': the component kind " + typeid(T).name() +
                               " is not registered; call RegisterKind<T>(\"Name\") first");
    return static_cast<T&>(AddComponent(*KindInfo<T>::info));
}

}  // namespace eng
