// Move: drives a creature model from the keyboard. The "Vertical" axis moves
// it along its own forward axis and "Horizontal" turns it; Left Shift runs.
// Writes the movement flags "IsIdle", "IsWalking", "IsRunning" of the
// creature's state machine (assets/anim/creature_actions.json) and stands
// still while any action flag ("IsAttacking", "IsHurting", "IsDying") is set.
//
// The state machine is one for the whole class: every Move that starts takes
// its own object's Animator for all of them, the last one to start wins.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/anim/animator_component.h"

namespace creatures {

class Move : public eng::Component {
public:
    float speed = 2;           // units per second, this frame's forward speed
    float rotationSpeed = 75;  // degrees per second
    float runSpeed = 1;        // taken while running (the component's own default is slower than walking)
    float walkSpeed = 3;       // taken while walking

    static void Describe(eng::TypeBuilder<Move>& t);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The end of an attack or hurt animation: clears "IsAttacking", then
    // "IsHurting", on the shared state machine.
    void AnimationFinished();

    // The shared state machine, when one belongs to this engine.
    static eng::AnimatorComponent* SharedAnimator(const eng::Engine& engine);

private:
    static eng::Ref<eng::AnimatorComponent> anim;
    // The class-wide machine is only read for the engine that set it (tests
    // run several engines); it is let go when that engine's last Move goes.
    static uint64_t animEngine_;
    static int startedInEngine_;
    bool counted_ = false;
};

}  // namespace creatures
