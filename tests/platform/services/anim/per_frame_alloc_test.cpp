// Checks that the per-frame paths stay off the heap, by counting every
// allocation of this test program.
#include "platform/services/anim/animator.h"
#include "platform/services/anim/clip_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace eng;

TEST(AnimPerFrame, UpdatesAndParameterWritesDoNotAllocate) {
    Animator a(AnimatorController::LoadFile(std::string(PRIMEVAL_ASSETS) + "/anim/creature_actions.json"));
    int exits = 0;
    a.SetStateExitListener([&](std::string_view, std::span<const std::string>) { ++exits; });
    ClipPlayer p;
    p.AddClip({"walk", 1.0f, ClipWrap::Loop});
    p.AddClip({"run", 0.8f, ClipWrap::Loop});
    p.Play("walk");

    long before = gAllocations.load();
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
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_GT(exits, 0);  // the loop really went through the notifying path
}
