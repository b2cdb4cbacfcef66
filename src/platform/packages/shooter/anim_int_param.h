// An integer parameter of an Animator read or set every frame by creature
// behaviours: its index is looked up by name once per state machine (again
// when the Animator gets another one), so a frame costs no string search.
// Gives the same answers as AnimatorComponent::GetInteger / SetInteger.
#pragma once

#include <string>
#include <string_view>

#include "platform/services/anim/animator_component.h"

namespace shooter {

class AnimIntParam {
public:
    // The parameter's value, as AnimatorComponent::GetInteger(name).
    int Get(const eng::AnimatorComponent& anim, std::string_view name) {
        const eng::Animator* m = anim.animator();
        if (!m) return 0;
        return m->GetInt(IndexIn(*m, name));
    }

    // As AnimatorComponent::SetInteger(name, value); a value the parameter
    // already holds is not set again (the same outcome, without the search).
    void Set(eng::AnimatorComponent& anim, const std::string& name, int value) {
        if (const eng::Animator* m = anim.animator()) {
            const int i = IndexIn(*m, name);
            if (isInt_ && m->GetInt(i) == value) return;
        }
        anim.SetInteger(name, value);
    }

private:
    int IndexIn(const eng::Animator& m, std::string_view name) {
        if (&m != runtime_ || &m.Controller() != controller_ || name != name_) {
            runtime_ = &m;
            controller_ = &m.Controller();
            name_.assign(name);
            index_ = m.ParamIndex(name);
            isInt_ =
                index_ >= 0 && m.Controller().Parameters()[static_cast<size_t>(index_)].type == eng::AnimParamType::Int;
        }
        return index_;
    }

    const eng::Animator* runtime_ = nullptr;
    const eng::AnimatorController* controller_ = nullptr;
    std::string name_;
    int index_ = -1;
    bool isInt_ = false;
};

}  // namespace shooter
