// Animator: the run-time state of one animation state machine (one per
// animated object), driven by a shared AnimatorController. Game code sets
// parameters; Update advances the single layer (layer 0), fires transitions and
// reports states being left so the engine can call the behaviours attached to
// them (e.g. "AnimationFinish").
//
// Update does not allocate. Parameters can be addressed by index
// (ParamIndex once, then the index overloads) or by name (a short linear scan).
//
// Timing rules:
// - Normalized time is cycles played: 1.5 is one and a half cycles. It keeps
//   growing past 1 for non-looping states as well (they hold their last pose).
// - During a blend the current state stays the source; NextState() is the
//   target. The source is "left" (listener called) when the blend completes.
// - At most one transition starts per Update; none start during a blend.
//
// A frame in which nothing can fire costs little: conditions are pure
// functions of the parameter values, so the transitions are only tried again
// once a value or the state has changed. Until then, the only ones that can
// still fire are those whose conditions held last time and that wait for
// their exit time; only their exit times are checked. Horde scenes step
// thousands of machines a frame, most of them holding one state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/anim/animator_controller.h"

namespace eng {

struct AnimStateInfo {
    int index = -1;  // -1: none (NextState outside a blend)
    std::string_view name;
    std::string_view clip;
    float normalizedTime = 0;
    float lengthSeconds = 0;
    bool loop = false;
};

class Animator {
public:
    // Called when a state that has behaviours attached is left.
    using StateExitListener = std::function<void(std::string_view state, std::span<const std::string> behaviours)>;

    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController& Controller() const { return *controller_; }

    // Parameters. Setters return false (and change nothing) when the name or
    // index is unknown or the parameter is of another type; getters then
    // return 0 / false.
    int ParamIndex(std::string_view name) const { return controller_->ParamIndex(name); }
    bool SetInt(int index, int value);
    bool SetFloat(int index, float value);
    bool SetBool(int index, bool value);
    bool SetTrigger(int index);
    bool ResetTrigger(int index);
    int GetInt(int index) const;
    float GetFloat(int index) const;
    bool GetBool(int index) const;  // bool or trigger (set and not yet consumed)

    bool SetInt(std::string_view name, int value) { return SetInt(ParamIndex(name), value); }
    bool SetFloat(std::string_view name, float value) { return SetFloat(ParamIndex(name), value); }
    bool SetBool(std::string_view name, bool value) { return SetBool(ParamIndex(name), value); }
    bool SetTrigger(std::string_view name) { return SetTrigger(ParamIndex(name)); }
    bool ResetTrigger(std::string_view name) { return ResetTrigger(ParamIndex(name)); }
    int GetInt(std::string_view name) const { return GetInt(ParamIndex(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(ParamIndex(name)); }
    bool GetBool(std::string_view name) const { return GetBool(ParamIndex(name)); }

    // Advances by `dtSeconds` of scaled game time (negative counts as 0).
    void Update(float dtSeconds);

    AnimStateInfo CurrentState() const;
    AnimStateInfo NextState() const;
    bool IsInTransition() const { return next_.state >= 0; }
    // Blend progress 0..1 towards NextState(); 0 outside a blend.
    float TransitionProgress() const;

    // Back to the default state and default parameter values; no exit calls.
    void Reset();

    void SetStateExitListener(StateExitListener listener) { onExit_ = std::move(listener); }

private:
    struct Slot {
        int state = -1;
        float time = 0;      // normalized
        float prevTime = 0;  // normalized, before this Update's advance
    };
    // Parameters live inline up to this many (the dinosaur, deer and NPC
    // machines use one or two); more go to the heap once, when the machine is made.
    static constexpr size_t kInlineParams = 8;

    bool IsParam(int index, AnimParamType type) const;
    // A parameter's value as raw bits: an int, a float, or 0 / 1 for bools
    // and triggers; its type says which.
    uint32_t Bits(int index) const {
        const auto i = static_cast<size_t>(index);
        return paramCount_ <= kInlineParams ? inline_[i] : overflow_[i];
    }
    void Store(int index, uint32_t bits);
    void Advance(Slot& slot, float dt) const;
    void TryTransitions();
    bool ConditionsHold(const AnimTransitionDef& t) const;
    bool ExitTimeReached(const AnimTransitionDef& t) const;
    void Begin(const AnimTransitionDef& t);
    void CompleteTransition();
    void NotifyExit(int state);
    AnimStateInfo Info(const Slot& slot) const;

    // What every Update touches comes first, in as few cache lines as can be.
    std::shared_ptr<const AnimatorController> controller_;
    Slot current_;
    Slot next_;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
    // Candidates (bit k: Candidates(current state)[k]) whose conditions held at
    // the last full try and that only wait for their exit time.
    uint64_t waiting_ = 0;
    // A value or the state changed since the last full try.
    bool retry_ = true;
    uint32_t paramCount_ = 0;
    std::array<uint32_t, kInlineParams> inline_{};
    std::vector<uint32_t> overflow_;  // all values, when there are more than kInlineParams
    StateExitListener onExit_;
};

}  // namespace eng
