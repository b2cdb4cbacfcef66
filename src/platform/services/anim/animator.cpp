/*
 * Runs one state machine over parameters kept as raw 32-bit cells. Update moves the clocks,
 * finishes a blend that is due, then looks for a transition to start. Begin fills next_, and
 * CompleteTransition moves it into current_ and reports the state that was left. The search is
 * governed by retry_, which asks for a full pass, and waiting_, which marks the candidates lacking
 * only their exit time. Code that changes a value or the current state must set retry_, or a
 * transition that has become possible could be missed.
 */
#include "platform/services/anim/animator.h"

#include <bit>
#include <cassert>
#include <cmath>

#include "platform/core/math.h"

namespace eng {

Animator::Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {
    assert(controller_ && "Animator needs a controller; load one with AnimatorController::LoadFile");
    paramCount_ = static_cast<uint32_t>(controller_->Parameters().size());
    // Has to come before Reset, which writes the defaults into the storage the count selects.
    // Eight parameters stay inline; with nine, all nine live in the vector.
    if (paramCount_ > kInlineParams) overflow_.resize(paramCount_);
    Reset();
}

// The exit listener stays installed. A running blend is dropped, and retry_ makes the next Update
// try every candidate of the default state.
void Animator::Reset() {
    const auto& params = controller_->Parameters();
    uint32_t* cells = paramCount_ <= kInlineParams ? inline_.data() : overflow_.data();
    for (size_t i = 0; i < params.size(); ++i) {
        switch (params[i].type) {
            case AnimParamType::Int: cells[i] = std::bit_cast<uint32_t>(params[i].defaultInt); break;
            case AnimParamType::Float: cells[i] = std::bit_cast<uint32_t>(params[i].defaultFloat); break;
            case AnimParamType::Bool: cells[i] = params[i].defaultBool ? 1 : 0; break;
            case AnimParamType::Trigger: cells[i] = 0; break;
        }
    }
    current_ = {controller_->DefaultState(), 0, 0};
    next_ = {};
    blendElapsed_ = blendDuration_ = 0;
    waiting_ = 0;
    retry_ = true;
}

// ---- Parameters -----------------------------------------------------------

bool Animator::IsParam(int index, AnimParamType type) const {
    // The range is tested first, so the array lookup only happens for a valid index.
    return index >= 0 && static_cast<uint32_t>(index) < paramCount_ &&
           controller_->Parameters()[static_cast<size_t>(index)].type == type;
}

// Does no checking of its own: the setters call IsParam first, and Begin passes indices taken from
// the controller's conditions.
void Animator::Store(int index, uint32_t bits) {
    const auto i = static_cast<size_t>(index);
    uint32_t& cell = paramCount_ <= kInlineParams ? inline_[i] : overflow_[i];
    // Equal bits give every condition the same answer; anything else (even
    // 0.0 over -0.0) counts as a change.
    if (cell == bits) return;
    cell = bits;
    retry_ = true;
}

bool Animator::SetInt(int index, int value) {
    if (!IsParam(index, AnimParamType::Int)) return false;
    Store(index, std::bit_cast<uint32_t>(value));
    return true;
}

bool Animator::SetFloat(int index, float value) {
    if (!IsParam(index, AnimParamType::Float)) return false;
    Store(index, std::bit_cast<uint32_t>(value));
    return true;
}

bool Animator::SetBool(int index, bool value) {
    if (!IsParam(index, AnimParamType::Bool)) return false;
    Store(index, value ? 1 : 0);
    return true;
}

// The trigger stays set until a transition that tests it begins or ResetTrigger clears it. One set
// during a blend is therefore still there when the blend ends.
bool Animator::SetTrigger(int index) {
    if (!IsParam(index, AnimParamType::Trigger)) return false;
    Store(index, 1);
    return true;
}

bool Animator::ResetTrigger(int index) {
    if (!IsParam(index, AnimParamType::Trigger)) return false;
    Store(index, 0);
    return true;
}

int Animator::GetInt(int index) const {
    return IsParam(index, AnimParamType::Int) ? std::bit_cast<int>(Bits(index)) : 0;
}

float Animator::GetFloat(int index) const {
    return IsParam(index, AnimParamType::Float) ? std::bit_cast<float>(Bits(index)) : 0.0f;
}

bool Animator::GetBool(int index) const {
    return (IsParam(index, AnimParamType::Bool) || IsParam(index, AnimParamType::Trigger)) && Bits(index) != 0;
}

// ---- Stepping -------------------------------------------------------------

void Animator::Advance(Slot& slot, float dt) const {
    // Time is counted in cycles: at speed 1 in a state 2 seconds long, a step of 0.5 seconds adds
    // 0.25.
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(slot.state)];
    slot.prevTime = slot.time;
    slot.time += dt * s.speed / s.lengthSeconds;
}

namespace {

template <class T>
bool Compare(AnimConditionMode mode, T v, T threshold) {
    switch (mode) {
        case AnimConditionMode::Equals: return v == threshold;
        case AnimConditionMode::NotEquals: return v != threshold;
        case AnimConditionMode::Greater: return v > threshold;
        case AnimConditionMode::Less: return v < threshold;
        // If and IfNot never get here, since ConditionsHold answers them from the raw bits.
        default: return false;
    }
}

}  // namespace

// All conditions must hold. An empty list gives true, so such a transition depends on its exit
// time alone.
bool Animator::ConditionsHold(const AnimTransitionDef& t) const {
    for (const AnimCondition& c : t.conditions) {
        const uint32_t bits = Bits(c.param);
        bool ok = false;
        if (c.mode == AnimConditionMode::If) ok = bits != 0;
        else if (c.mode == AnimConditionMode::IfNot) ok = bits == 0;
        else if (controller_->Parameters()[static_cast<size_t>(c.param)].type == AnimParamType::Int)
            ok = Compare(c.mode, std::bit_cast<int>(bits), c.intThreshold);
        else
            ok = Compare(c.mode, std::bit_cast<float>(bits), c.threshold);
        if (!ok) return false;
    }
    return true;
}

// For a looping state with exit time 0.75, a step from 1.7 to 1.8 passes the point: floor(1.05) is
// 1 and floor(0.95) is 0. The next step to 1.9 gives 1 on both sides and does not. Conditions that
// come true just after the point thus wait for the next cycle. A non-looping state keeps offering
// the exit once it is past the point.
bool Animator::ExitTimeReached(const AnimTransitionDef& t) const {
    if (!t.hasExitTime) return true;
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(current_.state)];
    if (current_.time < t.exitTime) return false;
    if (!s.loop) return true;
    // A looping state offers the exit once per cycle, as it passes the point.
    return std::floor(current_.time - t.exitTime) > std::floor(current_.prevTime - t.exitTime);
}

void Animator::Update(float dtSeconds) {
    // Written so that NaN becomes 0 as well as negative steps.
    float dt = dtSeconds > 0 ? dtSeconds : 0;
    Advance(current_, dt);
    if (IsInTransition()) {
        Advance(next_, dt);
        blendElapsed_ += dt;
        if (blendElapsed_ < blendDuration_) return;
        // There is no return after this, so the new current state may start its own transition in
        // the same Update.
        CompleteTransition();
    }
    if (retry_ || waiting_ != 0) TryTransitions();
}

// The first candidate whose conditions hold and whose exit time has come
// starts. Between full tries no value and no state changed, so every
// condition gives the answer it gave then: a candidate that failed on its
// conditions fails again, and one without an exit time whose conditions held
// would have started then. What is left are the `waiting_` ones, in the same
// order, and only their exit times can have changed.
void Animator::TryTransitions() {
    const auto& transitions = controller_->Transitions();
    const std::span<const int> candidates = controller_->Candidates(current_.state);
    if (!retry_) {
        // w &= w - 1 clears the lowest set bit, and countr_zero finds it. A mask of binary 1010
        // visits candidate 1, then 3, which keeps the candidates' order of priority.
        for (uint64_t w = waiting_; w != 0; w &= w - 1) {
            const AnimTransitionDef& t = transitions[static_cast<size_t>(candidates[std::countr_zero(w)])];
            if (ExitTimeReached(t)) {
                Begin(t);
                return;
            }
        }
        return;
    }
    // Gathered in a local and stored only if nothing started. Begin resets waiting_ itself and may
    // already have changed the state, and then these bits would index the wrong candidate list.
    uint64_t waiting = 0;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const AnimTransitionDef& t = transitions[static_cast<size_t>(candidates[k])];
        if (!ConditionsHold(t)) continue;
        if (ExitTimeReached(t)) {
            Begin(t);
            return;
        }
        if (k < 64) waiting |= uint64_t{1} << k;
    }
    waiting_ = waiting;
    // A state with more candidates than the mask holds is tried in full every frame.
    retry_ = candidates.size() > 64;
}

void Animator::Begin(const AnimTransitionDef& t) {
    // Consumes only the triggers this transition tests; others stay set for later transitions.
    // This happens before any exit call, so a listener that sets a trigger again does not lose it.
    for (const AnimCondition& c : t.conditions)
        if (controller_->Parameters()[static_cast<size_t>(c.param)].type == AnimParamType::Trigger)
            Store(c.param, 0);
    next_ = {t.to, 0, 0};
    waiting_ = 0;
    retry_ = true;
    blendElapsed_ = 0;
    blendDuration_ = t.durationSeconds;
    // Without a blend the state changes right here, so the exit listener runs inside Begin and
    // IsInTransition is never seen as true for this change.
    if (blendDuration_ <= 0) CompleteTransition();
}

void Animator::CompleteTransition() {
    // Saved first because the next line overwrites the state that NotifyExit must report.
    int left = current_.state;
    // The target keeps the time it gathered during the blend and does not restart: after 0.2
    // seconds at speed 1 in a state 1 second long, it carries on from 0.2.
    current_ = next_;
    next_ = {};
    blendElapsed_ = blendDuration_ = 0;
    waiting_ = 0;
    retry_ = true;
    // Last, so a listener that reads or writes this animator sees the new state.
    NotifyExit(left);
}

void Animator::NotifyExit(int state) {
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(state)];
    if (!s.behaviours.empty() && onExit_) onExit_(s.name, std::span<const std::string>(s.behaviours));
}

// ---- Queries --------------------------------------------------------------

AnimStateInfo Animator::Info(const Slot& slot) const {
    // An empty slot gives the default info with index -1. Otherwise the text views point into the
    // controller's data and must not outlive it.
    if (slot.state < 0) return {};
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(slot.state)];
    return {slot.state, s.name, s.clip, slot.time, s.lengthSeconds, s.loop};
}

AnimStateInfo Animator::CurrentState() const { return Info(current_); }
AnimStateInfo Animator::NextState() const { return Info(next_); }

float Animator::TransitionProgress() const {
    // The duration test keeps the division from dividing by zero. For example, 0.05 of a 0.2
    // second blend gives 0.25.
    if (!IsInTransition() || blendDuration_ <= 0) return 0;
    return Clamp01(blendElapsed_ / blendDuration_);
}

}  // namespace eng
