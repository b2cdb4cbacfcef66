#include "platform/services/anim/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

std::shared_ptr<const AnimatorController> LoadAsset(const std::string& name) {
    return AnimatorController::LoadFile(std::string(PRIMEVAL_ASSETS) + "/anim/" + name);
}

// Steps in 1/60 s frames, the way the engine drives it.
void Play(Animator& a, float seconds) {
    const float dt = 1.0f / 60.0f;
    for (float t = 0; t < seconds - 1e-5f; t += dt) a.Update(dt);
}

struct ExitRecord {
    std::string state;
    std::vector<std::string> behaviours;
};

}  // namespace

TEST(AnimatorStates, AnimStateWalksTheDinosaurThroughIdleWalkRunAttack) {
    Animator a(LoadAsset("dinosaur.json"));
    EXPECT_EQ(a.CurrentState().name, "Idle");

    const struct {
        int animState;
        const char* state;
        float blendSeconds;  // as in dinosaur.json
    } steps[] = {{1, "Walk", 0.25f}, {2, "Run", 0.2f}, {3, "Attack", 0.15f}, {0, "Idle", 0.25f}};
    std::string previous = "Idle";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.state);
        ASSERT_TRUE(a.SetInt("AnimState", s.animState));
        a.Update(0.01f);
        // The blend keeps the source as the current state until it completes.
        ASSERT_TRUE(a.IsInTransition());
        EXPECT_EQ(a.CurrentState().name, previous);
        EXPECT_EQ(a.NextState().name, s.state);
        a.Update(0.1f);  // the blend starts after the frame that fired it
        EXPECT_TRUE(a.IsInTransition());
        EXPECT_NEAR(a.TransitionProgress(), 0.1f / s.blendSeconds, 1e-4f);
        Play(a, 0.5f);
        EXPECT_FALSE(a.IsInTransition());
        EXPECT_EQ(a.CurrentState().name, s.state);
        previous = s.state;
    }
}

TEST(AnimatorStates, DieWinsOverAnimStateAndStays) {
    Animator a(LoadAsset("dinosaur.json"));
    a.SetInt("AnimState", 2);
    a.SetBool("die", true);
    Play(a, 0.5f);
    EXPECT_EQ(a.CurrentState().name, "Die");
    a.SetInt("AnimState", 0);  // a dead dinosaur's behaviour may still write this
    Play(a, 3.0f);
    EXPECT_EQ(a.CurrentState().name, "Die");
    EXPECT_GT(a.CurrentState().normalizedTime, 1.0f);  // non-looping time runs on past the end
}

TEST(AnimatorStates, SettingTheSameIntEveryFrameDoesNotRestartTheState) {
    Animator a(LoadAsset("deer.json"));
    a.SetInt("AnimState", 1);
    Play(a, 0.5f);
    ASSERT_EQ(a.CurrentState().name, "Walk");
    float before = a.CurrentState().normalizedTime;
    for (int i = 0; i < 60; ++i) {
        a.SetInt("AnimState", 1);
        a.Update(1.0f / 60.0f);
        ASSERT_FALSE(a.IsInTransition());
    }
    // One more second of a 1.1 s loop: time counts cycles and passes 1.
    EXPECT_NEAR(a.CurrentState().normalizedTime, before + 1.0f / 1.1f, 1e-3f);
    EXPECT_GT(a.CurrentState().normalizedTime, 1.0f);
}

TEST(AnimatorTriggers, TriggerFiresOneTransitionAndIsConsumed) {
    auto c = AnimatorController::Parse(R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "states": [{"name": "A", "length": 1, "loop": true}, {"name": "B", "length": 0.5}],
      "transitions": [
        {"from": "A", "to": "B", "conditions": [{"param": "Go", "mode": "if"}]},
        {"from": "B", "to": "A", "exitTime": 1.0}
      ]})",
                                       "trigger.json");
    Animator a(c);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "A");  // an unset trigger holds nothing open

    ASSERT_TRUE(a.SetTrigger("Go"));
    EXPECT_TRUE(a.GetBool("Go"));
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "B");
    EXPECT_FALSE(a.GetBool("Go"));

    a.Update(0.6f);  // B's exit time returns the machine to A ...
    EXPECT_EQ(a.CurrentState().name, "A");
    a.Update(0.1f);  // ... and the spent trigger does not send it back
    EXPECT_EQ(a.CurrentState().name, "A");

    a.SetTrigger("Go");
    a.ResetTrigger("Go");
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "A");
}

TEST(AnimatorTriggers, NpcShotRestartsTheAttackStateEachTime) {
    Animator a(LoadAsset("npc.json"));
    a.SetInt("AnimState", 3);
    a.SetTrigger("Attack");
    Play(a, 0.3f);
    ASSERT_EQ(a.CurrentState().name, "Attack");
    EXPECT_FALSE(a.GetBool("Attack"));
    float before = a.CurrentState().normalizedTime;
    EXPECT_GT(before, 0.3f);

    // Holding AnimState 3 keeps the state; a new trigger replays it from 0.
    Play(a, 0.1f);
    EXPECT_GT(a.CurrentState().normalizedTime, before);
    a.SetTrigger("Attack");
    Play(a, 0.1f);
    EXPECT_EQ(a.CurrentState().name, "Attack");
    EXPECT_LT(a.CurrentState().normalizedTime, 0.2f);

    a.SetInt("AnimState", 0);
    Play(a, 0.5f);
    EXPECT_EQ(a.CurrentState().name, "Idle");
}

TEST(AnimatorExitTime, TransitionWaitsForTheExitPoint) {
    const std::string machine = R"(
      "parameters": [{"name": "ready", "type": "bool"}],
      "states": [{"name": "Once", "length": 1}, {"name": "Loop", "length": 1, "loop": true},
                 {"name": "End", "length": 1}],
      "transitions": [
        {"from": "Once", "to": "End", "exitTime": 0.8, "conditions": [{"param": "ready", "mode": "if"}]},
        {"from": "Loop", "to": "End", "exitTime": 0.5, "conditions": [{"param": "ready", "mode": "if"}]}
      ]})";

    const struct {
        const char* start;
        float readyAt;      // seconds when "ready" is set
        float expectLeave;  // seconds at which the machine reaches End
    } cases[] = {
        {"Once", 0.0f, 0.8f},                        // a non-looping state leaves at its exit time ...
        {"Once", 1.3f, 1.3f},                        // ... or at once when the condition comes later
        {"Loop", 0.0f, 0.5f}, {"Loop", 0.7f, 1.5f},  // a loop waits until the point comes round again
        {"Loop", 2.2f, 2.5f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.start) + " ready at " + std::to_string(tc.readyAt));
        Animator a(
            AnimatorController::Parse(R"({"defaultState": ")" + std::string(tc.start) + "\"," + machine, "exit.json"));
        const float dt = 0.01f;
        float left = -1;
        for (int i = 1; i <= 400 && left < 0; ++i) {
            float t = static_cast<float>(i) * dt;
            if (t >= tc.readyAt - 1e-4f) a.SetBool("ready", true);
            a.Update(dt);
            if (a.CurrentState().name == "End") left = t;
        }
        EXPECT_NEAR(left, tc.expectLeave, 0.011f);
    }
}

TEST(AnimatorStateExit, AttachedStateNotifiesExactlyOnceWhenLeft) {
    Animator a(LoadAsset("creature_actions.json"));
    std::vector<ExitRecord> exits;
    a.SetStateExitListener([&](std::string_view state, std::span<const std::string> behaviours) {
        exits.push_back({std::string(state), {behaviours.begin(), behaviours.end()}});
        // What the creature's finish behaviour does: clear the action flag.
        a.SetBool("IsAttacking", false);
    });

    a.SetTrigger("Attack");
    a.SetBool("IsAttacking", true);
    Play(a, 0.5f);
    ASSERT_EQ(a.CurrentState().name, "Attack");
    EXPECT_TRUE(exits.empty());  // leaving Idle has no behaviours to notify

    Play(a, 1.3f);  // the clip ends, then the 0.15 s blend back to Idle completes
    ASSERT_EQ(a.CurrentState().name, "Idle");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].state, "Attack");
    EXPECT_EQ(exits[0].behaviours, std::vector<std::string>{"AnimationFinish"});
    EXPECT_FALSE(a.GetBool("IsAttacking"));

    Play(a, 2.0f);
    EXPECT_EQ(exits.size(), 1u);
}

TEST(AnimatorStateExit, NotifiesWhenADeathCutsAnActionShort) {
    Animator a(LoadAsset("creature_actions.json"));
    int exits = 0;
    a.SetStateExitListener([&](std::string_view state, std::span<const std::string>) {
        EXPECT_EQ(state, "Hurt");
        ++exits;
    });
    a.SetTrigger("Hurt");
    Play(a, 0.3f);
    ASSERT_EQ(a.CurrentState().name, "Hurt");
    a.SetTrigger("Die");
    a.SetBool("IsDying", true);
    Play(a, 0.5f);
    EXPECT_EQ(a.CurrentState().name, "Die");
    EXPECT_EQ(exits, 1);
}

TEST(AnimatorParameters, SettersRejectUnknownAndMistypedParameters) {
    Animator a(LoadAsset("dinosaur.json"));
    EXPECT_FALSE(a.SetInt("Animstate", 1));  // case matters
    EXPECT_FALSE(a.SetBool("AnimState", true));
    EXPECT_FALSE(a.SetInt("die", 1));
    EXPECT_FALSE(a.SetTrigger("die"));
    EXPECT_FALSE(a.SetInt(-1, 1));
    EXPECT_FALSE(a.SetInt(99, 1));
    EXPECT_EQ(a.GetInt("missing"), 0);
    EXPECT_EQ(a.CurrentState().name, "Idle");

    int idx = a.ParamIndex("AnimState");
    ASSERT_GE(idx, 0);
    EXPECT_TRUE(a.SetInt(idx, 2));
    EXPECT_EQ(a.GetInt("AnimState"), 2);

    a.Reset();
    EXPECT_EQ(a.GetInt(idx), 0);
}
