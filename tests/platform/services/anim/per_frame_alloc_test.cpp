// Checks that the per-frame paths stay off the heap, by counting every
// allocation of this test program.
#include "platform/services/anim/animator.h"
#include "platform/services/anim/clip_player.h"

#include <gtest/gtest.h>

#include "support/counting_new.h"

using namespace eng;

TEST(AnimPerFrame, UpdatesAndParameterWritesDoNotAllocate) {
    Animator a(AnimatorController::LoadFile(std::string(PRIMEVAL_ASSETS) + "/anim/creature_actions.json"));
    int exits = 0;
    a.SetStateExitListener([&](std::string_view, std::span<const std::string>) { ++exits; });
    ClipPlayer p;
    p.AddClip({"walk", 1.0f, ClipWrap::Loop});
    p.AddClip({"run", 0.8f, ClipWrap::Loop});
    p.Play("walk");

    const long long before = testsupport::AllocationCount();
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 120 == 0) {
            a.SetTrigger("Attack");
            a.SetBool("IsAttacking", true);
        }
        a.SetBool(frame % 200 < 100 ? "IsWalking" : "IsIdle", true);
        a.Update(1.0f / 60.0f);
        (void)a.CurrentState().name;
        p.CrossFade(frame % 100 < 50 ? "run" : "walk", 0.3f);
        p.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
    EXPECT_GT(exits, 0);  // the loop really went through the notifying path
}
