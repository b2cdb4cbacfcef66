/*
 * On leaving a state, follows the Linker on the animated object to its Move and reports that the
 * animation has finished; a missing Linker or an empty reference ends it quietly.
 */
#include "creatures/animation_finish.h"

#include "creatures/linker.h"
#include "platform/engine/engine.h"

namespace creatures {

void AnimationFinish::OnStateExit(eng::AnimatorComponent& animator, std::string_view) {
    const Linker* link = animator.gameObject().GetComponent<Linker>();
    if (!link) return;
    Script = link->Euoplocephalus;
    if (Move* move = Script.get()) move->AnimationFinished();
}

}  // namespace creatures
