// The "Animator" component: one animation state machine on a scene object.
// Scene data names the machine by asset ("controller": "dinosaur" reads
// assets/anim/dinosaur.json); the AnimationService loads each asset once,
// checks that every state behaviour it names is registered, and advances every
// enabled Animator by the scaled frame time after Update, so game code sets
// parameters in Update and sees the result from the next frame on.
//
// Parameter names are those of the asset; a name the asset does not declare
// (or of another type) changes nothing and is logged once per component and
// name, so a typo shows up without flooding the log every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/anim/animator.h"
#include "platform/services/anim/state_behaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

// A state machine asset by name. Loading it from data loads the asset through
// the AnimationService (cached), so bad state machine data is a scene error.
struct AnimatorControllerRef {
    std::string name;
    std::shared_ptr<const AnimatorController> asset;
    bool empty() const { return name.empty(); }
};

template <>
struct Codec<AnimatorControllerRef> {
    static constexpr const char* kType = "animController";
    static Json Save(const AnimatorControllerRef& r) { return r.name.empty() ? Json() : Json(r.name); }
    static bool Load(const Json& j, AnimatorControllerRef& out, CodecContext& ctx, std::string& err);
};

class AnimatorComponent : public Component {
    // What a frame's step reads comes first in the block, next to the
    // machine's own stepping state (which Animator keeps at its front): a
    // horde's pass touches two cache lines per animator, and not its object.
    bool live_ = false;        // between OnEnable and OnDisable: active and enabled
    bool hasRuntime_ = false;  // runtime_ holds a machine
    bool exitedAny_ = false;   // this Step's advance left a state with behaviours (see exited_)
    std::optional<Animator> runtime_;

public:
    AnimatorControllerRef controller;

    static void Describe(TypeBuilder<AnimatorComponent>& t);
    void Awake() override;
    void OnEnable() override { live_ = true; }
    void OnDisable() override { live_ = false; }

    // Replaces the state machine (back to its default state and parameters).
    // False, with the reason in `err` and in the log, when the asset cannot be
    // loaded; the old machine then stays.
    bool SetController(std::string_view assetName, std::string* err = nullptr);
    bool hasController() const { return hasRuntime_; }

    // Parameters, by the names declared in the asset.
    void SetInteger(const std::string& name, int value);
    void SetBool(const std::string& name, bool value);
    void SetFloat(const std::string& name, float value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    int GetInteger(const std::string& name) const;
    bool GetBool(const std::string& name) const;  // a trigger reads true while set
    float GetFloat(const std::string& name) const;

    // Layer 0. Empty / 0 without a controller.
    std::string currentState() const;
    float normalizedTime() const;  // cycles played in the current state
    bool IsInState(const std::string& state) const;
    bool isInTransition() const { return runtime_ && runtime_->IsInTransition(); }

    // The renderer and the console read the machine directly; null without a controller.
    const Animator* animator() const { return hasRuntime_ ? &*runtime_ : nullptr; }

    // The instance of a behaviour attached by the controller; null when none is.
    template <class T>
    T* GetBehaviour() const {
        for (const auto& [name, b] : behaviours_)
            if (T* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // Called by the AnimationService once per frame: advances the machine by
    // `dt` scaled seconds, then tells the behaviours of the states it left.
    // Stands still while isActiveAndEnabled() is false; the engine's
    // OnEnable / OnDisable keep that answer here, so the object is not read.
    void Advance(float dt) {
        if (live_ && hasRuntime_) Step(dt);
    }
    // Asks for the memory Advance reads, a few animators ahead of the pass.
    void PrefetchAdvance() const {
        __builtin_prefetch(&live_);
        __builtin_prefetch(reinterpret_cast<const char*>(&live_) + 64);
    }

private:
    // TypeBuilder::op takes non-const members only; these forward to the getters.
    int OpGetInteger(const std::string& n) { return GetInteger(n); }
    bool OpGetBool(const std::string& n) { return GetBool(n); }
    float OpGetFloat(const std::string& n) { return GetFloat(n); }
    bool OpIsInState(const std::string& s) { return IsInState(s); }

    bool Build(std::string* err);
    void Step(float dt);
    Animator* Runtime(std::string_view param);
    void WarnOnce(std::string_view param, const char* problem) const;

    std::vector<std::pair<std::string, std::unique_ptr<StateBehaviour>>> behaviours_;
    // States left during one Step; names point into the controller, which
    // Step keeps alive while it dispatches.
    std::vector<std::pair<std::string_view, std::span<const std::string>>> exited_;
    std::vector<std::pair<std::string, std::unique_ptr<StateBehaviour>>> retired_;
    bool dispatching_ = false;
    uint32_t buildCount_ = 0;  // a rebuild during dispatch ends it
    mutable std::vector<std::string> warned_;
};

}  // namespace eng
