#include "platform/services/anim/animator.h"

#include <cassert>
#include <cmath>

#include "platform/core/math.h"

namespace eng {

Animator::Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {
    assert(controller_ && "Animator needs a controller; load one with AnimatorController::LoadFile");
    values_.resize(controller_->Parameters().size());
    Reset();
}

void Animator::Reset() {
    const auto& params = controller_->Parameters();
    for (size_t i = 0; i < params.size(); ++i) {
        values_[i].i = params[i].defaultInt;
        values_[i].f = params[i].defaultFloat;
        values_[i].b = params[i].type == AnimParamType::Bool && params[i].defaultBool;
    }
    current_ = {controller_->DefaultState(), 0, 0};
    next_ = {};
    blendElapsed_ = blendDuration_ = 0;
}

// ---- Parameters -----------------------------------------------------------

bool Animator::IsParam(int index, AnimParamType type) const {
    return index >= 0 && static_cast<size_t>(index) < values_.size() &&
           controller_->Parameters()[static_cast<size_t>(index)].type == type;
}

bool Animator::SetInt(int index, int value) {
    if (!IsParam(index, AnimParamType::Int)) return false;
    values_[static_cast<size_t>(index)].i = value;
    return true;
}

bool Animator::SetFloat(int index, float value) {
    if (!IsParam(index, AnimParamType::Float)) return false;
    values_[static_cast<size_t>(index)].f = value;
    return true;
}

bool Animator::SetBool(int index, bool value) {
    if (!IsParam(index, AnimParamType::Bool)) return false;
    values_[static_cast<size_t>(index)].b = value;
    return true;
}

bool Animator::SetTrigger(int index) {
    if (!IsParam(index, AnimParamType::Trigger)) return false;
    values_[static_cast<size_t>(index)].b = true;
    return true;
}

bool Animator::ResetTrigger(int index) {
    if (!IsParam(index, AnimParamType::Trigger)) return false;
    values_[static_cast<size_t>(index)].b = false;
    return true;
}

int Animator::GetInt(int index) const {
    return IsParam(index, AnimParamType::Int) ? values_[static_cast<size_t>(index)].i : 0;
}

float Animator::GetFloat(int index) const {
    return IsParam(index, AnimParamType::Float) ? values_[static_cast<size_t>(index)].f : 0.0f;
}

bool Animator::GetBool(int index) const {
    return (IsParam(index, AnimParamType::Bool) || IsParam(index, AnimParamType::Trigger)) &&
           values_[static_cast<size_t>(index)].b;
}

// ---- Stepping -------------------------------------------------------------

void Animator::Advance(Slot& slot, float dt) const {
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(slot.state)];
    slot.prevTime = slot.time;
    slot.time += dt * s.speed / s.lengthSeconds;
}

bool Animator::ConditionsHold(const AnimTransitionDef& t) const {
    for (const AnimCondition& c : t.conditions) {
        const Value& v = values_[static_cast<size_t>(c.param)];
        bool isInt = controller_->Parameters()[static_cast<size_t>(c.param)].type == AnimParamType::Int;
        bool ok = false;
        switch (c.mode) {
            case AnimConditionMode::Equals:
                ok = isInt ? v.i == static_cast<int>(c.threshold) : v.f == c.threshold;
                break;
            case AnimConditionMode::NotEquals:
                ok = isInt ? v.i != static_cast<int>(c.threshold) : v.f != c.threshold;
                break;
            case AnimConditionMode::Greater:
                ok = isInt ? v.i > static_cast<int>(c.threshold) : v.f > c.threshold;
                break;
            case AnimConditionMode::Less: ok = isInt ? v.i < static_cast<int>(c.threshold) : v.f < c.threshold; break;
            case AnimConditionMode::If: ok = v.b; break;
            case AnimConditionMode::IfNot: ok = !v.b; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimTransitionDef& t) const {
    if (!t.hasExitTime) return true;
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(current_.state)];
    if (current_.time < t.exitTime) return false;
    if (!s.loop) return true;
    // A looping state offers the exit once per cycle, as it passes the point.
    return std::floor(current_.time - t.exitTime) > std::floor(current_.prevTime - t.exitTime);
}

void Animator::Update(float dtSeconds) {
    float dt = dtSeconds > 0 ? dtSeconds : 0;
    Advance(current_, dt);
    if (IsInTransition()) {
        Advance(next_, dt);
        blendElapsed_ += dt;
        if (blendElapsed_ < blendDuration_) return;
        CompleteTransition();
    }

    const auto& transitions = controller_->Transitions();
    // Two passes: AnyState transitions take priority over the state's own.
    for (int pass = 0; pass < 2; ++pass) {
        for (const AnimTransitionDef& t : transitions) {
            bool fromAny = t.from == AnimTransitionDef::kAnyState;
            if (pass == 0 ? !fromAny : t.from != current_.state) continue;
            if (fromAny && t.to == current_.state && !t.canTransitionToSelf) continue;
            if (!ConditionsHold(t) || !ExitTimeReached(t)) continue;
            Begin(t);
            return;
        }
    }
}

void Animator::Begin(const AnimTransitionDef& t) {
    for (const AnimCondition& c : t.conditions)
        if (controller_->Parameters()[static_cast<size_t>(c.param)].type == AnimParamType::Trigger)
            values_[static_cast<size_t>(c.param)].b = false;
    next_ = {t.to, 0, 0};
    blendElapsed_ = 0;
    blendDuration_ = t.durationSeconds;
    if (blendDuration_ <= 0) CompleteTransition();
}

void Animator::CompleteTransition() {
    int left = current_.state;
    current_ = next_;
    next_ = {};
    blendElapsed_ = blendDuration_ = 0;
    // Last, so a listener that reads or writes this animator sees the new state.
    NotifyExit(left);
}

void Animator::NotifyExit(int state) {
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(state)];
    if (!s.behaviours.empty() && onExit_) onExit_(s.name, std::span<const std::string>(s.behaviours));
}

// ---- Queries --------------------------------------------------------------

AnimStateInfo Animator::Info(const Slot& slot) const {
    if (slot.state < 0) return {};
    const AnimStateDef& s = controller_->States()[static_cast<size_t>(slot.state)];
    return {slot.state, s.name, s.clip, slot.time, s.lengthSeconds, s.loop};
}

AnimStateInfo Animator::CurrentState() const { return Info(current_); }
AnimStateInfo Animator::NextState() const { return Info(next_); }

float Animator::TransitionProgress() const {
    if (!IsInTransition() || blendDuration_ <= 0) return 0;
    return Clamp01(blendElapsed_ / blendDuration_);
}

}  // namespace eng
