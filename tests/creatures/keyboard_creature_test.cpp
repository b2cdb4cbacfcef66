/*
 * Drives a creature by scripted keys and axes and checks its position, its animator parameters and
 * the state its action machine reaches. Input goes in as console commands and takes effect when a
 * frame runs, so each test sets input, advances frames and then reads back. Movement and flags go
 * through Move, while the end of an attack comes back through a state behaviour that the Linker
 * connects to Move. Axes and pressed keys hold their value until changed, and several expectations
 * rely on that.
 */
#include "creature_fixture.h"

#include "creatures/animation_finish.h"
#include "creatures/linker.h"
#include "creatures/move.h"

using namespace creaturetest;

namespace {

// Length of one frame in seconds; the expected distances and angles hold only if Frames(1)
// advances the game by this much.
constexpr float kDt = 1.0f / 60.0f;

// A keyboard-driven creature (Move, Actions, Linker on an Animator running
// the creature action machine) at the origin facing +Z.
class KeyboardCreatureTest : public CreatureTest {
protected:
    // Reference returned by Spawn, used both as the prefix of console commands and as a path for
    // FindByPath.
    std::string creature;
    void SetUp() override {
        CreatureTest::SetUp();
        creature = Spawn("testcreature");
        Frames(1);  // started
    }
    Json Params(const std::string& obj) { return Run("anim " + obj)["params"]; }
    Json Params() { return Params(creature); }
    std::string State() { return Run("anim " + creature)["state"].get<std::string>(); }
    void Press(const std::string& key) { Run("input key " + key + " down"); }
    void Release(const std::string& key) { Run("input key " + key + " up"); }
    // Holds the key for exactly one frame; the release is sent only after that frame has seen it.
    void Tap(const std::string& key) {
        Press(key);
        Frames(1);
        Release(key);
    }
};

}  // namespace

TEST_F(KeyboardCreatureTest, VerticalWalksAlongItsForwardAxisHorizontalTurnsAndShiftRuns) {
    Run("input axis Vertical 1");
    Frames(1);  // at the starting speed 2; walking sets the walk speed for the next frame
    EXPECT_NEAR(PositionOf(creature).z, 2 * kDt, 1e-4);
    EXPECT_EQ(Params()["IsWalking"], true);
    EXPECT_EQ(Params()["IsIdle"], false);
    EXPECT_EQ(Value(creature + ":Move.speed"), 3);
    Frames(1);
    // A new speed counts from the following frame: 2/60 from the first frame plus 3/60 from this
    // one gives 5/60.
    EXPECT_NEAR(PositionOf(creature).z, 5 * kDt, 1e-4);

    Run("input axis Horizontal 1");
    Frames(1);
    // Turning runs at 75 degrees per second, so one frame gives 75/60 = 1.25 degrees about Y.
    EXPECT_NEAR(Value(creature + ".rotation")[1].get<double>(), 75 * kDt, 1e-3);

    Press("Left Shift");
    Frames(1);
    EXPECT_EQ(Params()["IsRunning"], true);
    EXPECT_EQ(Params()["IsWalking"], false);
    EXPECT_EQ(Params()["IsIdle"], false);
    EXPECT_EQ(Value(creature + ":Move.speed"), 1);  // the component's own run speed is slower than its walk

    Release("Left Shift");
    Run("input axis Vertical 0");
    Run("input axis Horizontal 0");
    Frames(1);
    EXPECT_EQ(Params()["IsIdle"], true);
    EXPECT_EQ(Params()["IsRunning"], false);
}

TEST_F(KeyboardCreatureTest, ShiftWithoutMovingLeavesTheMovementFlagsAsTheyWere) {
    Run("input axis Vertical 1");
    Frames(1);
    Run("input axis Vertical 0");
    Press("Left Shift");
    Frames(3);
    EXPECT_EQ(Params()["IsWalking"], true);
    EXPECT_EQ(Params()["IsIdle"], false);
    EXPECT_EQ(Params()["IsRunning"], false);
    EXPECT_EQ(Value(creature + ":Move.speed"), 3);
}

TEST_F(KeyboardCreatureTest, WhileHurtTheAxesAreIgnoredAndTheNextFrameWithoutShiftIsIdle) {
    Run("input axis Vertical 1");
    Frames(1);
    Tap("H");
    EXPECT_EQ(Params()["IsHurting"], true);
    // Taken after the frame that handled H, so only movement made while already hurt would show.
    // Vertical is still 1 here.
    const eng::Vec3 before = PositionOf(creature);
    Run("input axis Horizontal 1");
    Frames(1);
    EXPECT_EQ(PositionOf(creature).z, before.z);
    EXPECT_NEAR(Value(creature + ".rotation")[1].get<double>(), 0.0, 1e-6);
    EXPECT_EQ(Params()["IsIdle"], true);
    EXPECT_EQ(Params()["IsWalking"], false);
}

TEST_F(KeyboardCreatureTest, AAndHInOneFrameSetBothTriggersAndFlagsAttackFirst) {
    Press("A");
    Press("H");
    Frames(1);
    Json p = Params();
    EXPECT_EQ(p["IsAttacking"], true);
    EXPECT_EQ(p["IsHurting"], true);
    // The attack, set first, took the machine; the hurt trigger still waits.
    EXPECT_EQ(Run("anim " + creature)["nextState"], "Attack");
    // A trigger is used up by the transition it starts, so Attack reads false again while Hurt
    // stays pending.
    EXPECT_EQ(p["Attack"], false);
    EXPECT_EQ(p["Hurt"], true);
}

TEST_F(KeyboardCreatureTest, LeavingTheAttackStateClearsTheFlagThroughTheLinkerDyingWaitsForEscape) {
    Tap("A");
    EXPECT_EQ(Params()["IsAttacking"], true);
    // Still inside the 1.3 s attack: 1.2 s plus the frame of the tap is about 1.22 s.
    Run("seconds 1.2");
    EXPECT_EQ(Params()["IsAttacking"], true);
    Run("seconds 0.4");  // the 1.3 s attack and its blend out are over
    EXPECT_EQ(Params()["IsAttacking"], false);
    const auto* finish = engine->objects()
                             .FindByPath(creature)
                             ->GetComponent<eng::AnimatorComponent>()
                             ->GetBehaviour<creatures::AnimationFinish>();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->Script.get(), engine->objects().FindByPath(creature)->GetComponent<creatures::Move>());

    Tap("D");
    Run("seconds 3");
    EXPECT_EQ(Params()["IsDying"], true);
    EXPECT_EQ(State(), "Die");
    Run("input axis Vertical 1");
    Frames(2);
    EXPECT_NEAR(PositionOf(creature).z, 0.0, 1e-6);  // a dead creature stays put
    Tap("Escape");
    Run("seconds 0.5");
    EXPECT_EQ(Params()["IsDying"], false);
    // Vertical was left at 1, so the revived creature goes to Walk and not to an idle state.
    EXPECT_EQ(State(), "Walk");
}

TEST_F(KeyboardCreatureTest, WithoutALinkerTheActionFlagsStaySetUntilEscape) {
    eng::GameObject* obj = engine->objects().FindByPath(creature);
    // The Linker has already lived through the frame in SetUp, so this also shows that one frame
    // with it is not enough for the flag to clear later.
    engine->objects().Destroy(*obj->GetComponent<creatures::Linker>());
    Frames(1);
    Tap("A");
    Run("seconds 2");
    EXPECT_NE(State(), "Attack");
    EXPECT_EQ(Params()["IsAttacking"], true);
    // Escape clears the flag without the Linker, so it is a separate way out from the end of the
    // attack state.
    Tap("Escape");
    EXPECT_EQ(Params()["IsAttacking"], false);
}

TEST_F(KeyboardCreatureTest, ALaterMoveTakesOverTheSharedStateMachineForAll) {
    const std::string later = Spawn("testcreature", {10, 0, 0});
    // The second Move takes over once it has started, which needs this frame.
    Frames(1);
    EXPECT_EQ(Value(creature + ":Move.anim"), Value(later + ":Move.anim"));
    Run("input axis Vertical 1");
    Frames(1);
    // Both move, but only the later one's machine hears about it.
    EXPECT_GT(PositionOf(creature).z, 0.0f);
    EXPECT_EQ(Params(creature)["IsWalking"], false);
    EXPECT_EQ(Params(later)["IsWalking"], true);
    // The first one's own attack flag does not stop it: only the shared machine counts.
    Run("call " + creature + ":Animator.SetBool \"IsAttacking\" true");
    const float z = PositionOf(creature).z;
    Frames(1);
    EXPECT_GT(PositionOf(creature).z, z);
}
