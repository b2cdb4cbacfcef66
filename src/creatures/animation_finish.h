// AnimationFinish: a state behaviour of the creature state machine
// (assets/anim/creature_actions.json attaches it to "Attack" and "Hurt").
// When the machine leaves such a state it tells the Move named by the Linker
// on the animated object, which clears the attack and hurt flags. Without a
// Linker the flags stay set until Escape.
//
// State behaviours are not scene components, so `Script` is not in the kind
// registry; AnimatorComponent::GetBehaviour<AnimationFinish>() reaches it.
#pragma once

#include <string_view>

#include "creatures/move.h"
#include "platform/services/anim/state_behaviour.h"

namespace creatures {

class AnimationFinish : public eng::StateBehaviour {
public:
    eng::Ref<Move> Script;  // the last Move it notified

    void OnStateExit(eng::AnimatorComponent& animator, std::string_view state) override;
};

}  // namespace creatures
