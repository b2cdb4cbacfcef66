// Actions: the action keys of a keyboard-driven creature model. On the frame
// a key goes down: A attacks, H hurts, D dies (trigger and flag of the same
// name in the creature's state machine), Escape brings it back (the
// "Rebirth" trigger, all three action flags cleared). The keys are tested in
// that order, so A and H in one frame set both, attack first.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/physics/character_controller.h"

namespace creatures {

class Actions : public eng::Component {
public:
    static void Describe(eng::TypeBuilder<Actions>& t);

    void Start() override;
    void Update() override;

    void Attack();
    void Hurt();
    void Die();
    void Rebirth();

private:
    eng::Ref<eng::AnimatorComponent> anim;          // the first on the object or its children
    eng::Ref<eng::CharacterController> controller;  // fetched, not used
};

}  // namespace creatures
