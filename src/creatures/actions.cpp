/*
 * Turns key presses into triggers and flags on an animator that Start looks up once. Update runs
 * the four actions in turn, and each does nothing unless its own key went down in this frame. The
 * flags stay set after the key is released; in this class only Rebirth clears them.
 */
#include "creatures/actions.h"

#include "platform/engine/engine.h"

namespace creatures {

namespace {

// These must match the parameter names in the creature's state machine.
const std::string kIsAttacking = "IsAttacking";
const std::string kIsHurting = "IsHurting";
const std::string kIsDying = "IsDying";
const std::string kAttack = "Attack";
const std::string kHurt = "Hurt";
const std::string kDie = "Die";
const std::string kRebirth = "Rebirth";

}  // namespace

void Actions::Describe(eng::TypeBuilder<Actions>& t) {
    t.state("anim", &Actions::anim);
    t.state("controller", &Actions::controller);
    t.op("Attack", &Actions::Attack);
    t.op("Hurt", &Actions::Hurt);
    t.op("Die", &Actions::Die);
    t.op("Rebirth", &Actions::Rebirth);
}

void Actions::Start() {
    controller = eng::Ref<eng::CharacterController>(GetComponent<eng::CharacterController>());
    // The animator may sit on a child model, so the children are searched too; if there is none,
    // every action returns early.
    anim = eng::Ref<eng::AnimatorComponent>(gameObject().GetComponentInChildren<eng::AnimatorComponent>());
}

void Actions::Update() {
    Attack();
    Hurt();
    Die();
    Rebirth();
}

// The key test is inside the action, so calling the op without the key press has no effect. The
// same holds for the other three.
void Actions::Attack() {
    eng::AnimatorComponent* a = anim.get();
    if (!a || !engine().input().GetKeyDown("A")) return;
    a->SetTrigger(kAttack);
    a->SetBool(kIsAttacking, true);
}

void Actions::Hurt() {
    eng::AnimatorComponent* a = anim.get();
    if (!a || !engine().input().GetKeyDown("H")) return;
    a->SetTrigger(kHurt);
    a->SetBool(kIsHurting, true);
}

void Actions::Die() {
    eng::AnimatorComponent* a = anim.get();
    if (!a || !engine().input().GetKeyDown("D")) return;
    a->SetTrigger(kDie);
    a->SetBool(kIsDying, true);
}

void Actions::Rebirth() {
    eng::AnimatorComponent* a = anim.get();
    if (!a || !engine().input().GetKeyDown("Escape")) return;
    a->SetTrigger(kRebirth);
    a->SetBool(kIsAttacking, false);
    a->SetBool(kIsDying, false);
    a->SetBool(kIsHurting, false);
}

}  // namespace creatures
