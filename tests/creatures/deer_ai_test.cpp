/*
 * Steps a deer through single frames at set distances from the player and reads back its animation
 * state, agent speed, destination and hit count through the console. Later tests hurt it by direct
 * calls or run it over with a moving physics body, then check that its death pays into the score
 * and the saved kill count just once. Order matters throughout: positions are set right before the
 * frame that measures them, and the animation state is read one frame after the deer has chosen
 * it.
 */
#include "creature_fixture.h"

#include "creatures/deer_ai.h"
#include "platform/services/physics/rigidbody.h"

using namespace creaturetest;

namespace {

// One deer; each step puts it back at the origin and the player at a
// distance on +X just before the frame, so the frame measures exactly that.
class DeerTest : public CreatureTest {
protected:
    std::string deer;
    void SetUp() override {
        CreatureTest::SetUp();
        deer = Spawn("testdeer");
        Frames(1);  // started
    }
    // With several frames both are put back before each one, so the deer's own walking never adds
    // up to a different distance.
    void StepAt(float d, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Place(deer, {0, 0, 0});
            Place("Player", {d, 0, 0});
            Frames(1);
        }
    }
    // In these tests 0 is standing, 1 walking, 2 running and 3 dying.
    int AnimState() { return Run("anim " + deer)["params"]["AnimState"].get<int>(); }
    // targetPosition reads as an object reference, so its id is turned into a console name to look
    // up where that waypoint stands.
    eng::Vec3 WaypointPosition() {
        Json wp = Value(deer + ":DeerAi.targetPosition");
        return PositionOf("#" + std::to_string(wp["id"].get<uint64_t>()));
    }
    void Hit(int n = 1) {
        for (int i = 0; i < n; ++i) Run("call " + deer + ":DeerAi.ApplyDamage");
    }
};

}  // namespace

// Order counts too: entry 0 must be "1" and entry 9 must be "10".
TEST_F(DeerTest, WaypointsAreTheTenBareNumbers) {
    Json targets = Value(deer + ":DeerAi.Targets");
    ASSERT_EQ(targets.size(), 10u);
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(targets[i].is_object());
        EXPECT_EQ(Value("#" + std::to_string(targets[i]["id"].get<uint64_t>()) + ".name"), std::to_string(i + 1));
    }
}

// The cases at 31 and 29 sit on either side of the limit of 30. Walking and running share the same
// destination; the player's distance changes only the pace and the animation.
TEST_F(DeerTest, FarItWalksNearItRunsToItsWaypointNotAwayFromThePlayer) {
    struct Case {
        float distance;
        int animState;
        float speed;
    };
    const Case cases[] = {{31, 1, 2}, {29, 2, 5}, {10, 2, 5}, {100, 1, 2}};
    StepAt(31);  // chooses its first waypoint
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The countdown loses one a frame and each case takes two frames, so 300 cannot run out
        // before it is set again.
        Run("set " + deer + ":DeerAi.timethink 300");  // no waypoint choice in the way
        StepAt(c.distance);
        EXPECT_FLOAT_EQ(Value(deer + ":DeerAi.PlayerDistance").get<float>(), c.distance);
        Frames(1);  // the state machine takes the parameter on its next advance
        EXPECT_EQ(AnimState(), c.animState);
        EXPECT_FLOAT_EQ(Speed(deer), c.speed);
        EXPECT_LT(eng::Distance(Destination(deer), WaypointPosition()), 0.6f);
    }
}

TEST_F(DeerTest, RoamingPicksAWaypointForAWhileAndStandsOnArrival) {
    StepAt(31);  // timethink starts at 0: this frame only chooses
    const int timethink = Value(deer + ":DeerAi.timethink").get<int>();
    EXPECT_GE(timethink, 200);
    EXPECT_LT(timethink, 400);
    // The frame after the choice only counts down, which shows that the waypoint is kept rather
    // than chosen anew each frame.
    StepAt(31);
    EXPECT_EQ(Value(deer + ":DeerAi.timethink"), timethink - 1);
    // Within 2 of its waypoint it stands where it is.
    const eng::Vec3 wp = WaypointPosition();
    Place(deer, wp + eng::Vec3{1.5f, 0, 0});
    // Leaves the player 58.5 away from the deer, far beyond 30, so nearness cannot make it run
    // instead of stand.
    Place("Player", wp + eng::Vec3{60, 0, 0});
    Frames(2);
    EXPECT_EQ(AnimState(), 0);
    EXPECT_FLOAT_EQ(Speed(deer), 0.0f);
}

// Neither distance falls in a range that sets a speed or an animation, so the values from the
// frame before remain.
TEST_F(DeerTest, AtExactlyTwentyOrThirtyAnUnhurtDeerChangesNothing) {
    StepAt(10, 2);
    // A speed that neither walking (2) nor running (5) would set, so any write by the deer shows
    // up.
    Run("set " + deer + ":NavAgent.speed 1.25");
    for (float d : {20.0f, 30.0f}) {
        SCOPED_TRACE(d);
        StepAt(d);
        EXPECT_FLOAT_EQ(Speed(deer), 1.25f);
        EXPECT_EQ(AnimState(), 2);
    }
    // Shows that the deer was still updating: just inside 20 it sets its running speed again.
    StepAt(19.5f);
    EXPECT_FLOAT_EQ(Speed(deer), 5.0f);
}

TEST_F(DeerTest, AHurtDeerFleesEvenFromFarAway) {
    Hit();
    // The count starts at 1 for an unhurt deer, so 2 means one hit. At 100 away an unhurt deer
    // would walk at 2.
    EXPECT_EQ(Value(deer + ":DeerAi.BulletHit"), 2);
    StepAt(100, 3);
    EXPECT_EQ(AnimState(), 2);
    EXPECT_FLOAT_EQ(Speed(deer), 5.0f);
}

// Four hits arrive before any frame runs, yet the count stops at 3 and the reward is paid once.
// The deer is still there after 4.2 seconds and gone 0.3 seconds later.
TEST_F(DeerTest, SecondHitKillsPaysTheLevelRewardOnceAndRemovesAfter44Seconds) {
    Place("Player", {100, 0, 0});
    Hit(4);  // the third and fourth leave it dead and still log
    EXPECT_EQ(Value(deer + ":DeerAi.BulletHit"), 3);
    EXPECT_EQ(LogCount("Got hit"), 4u);
    Frames(2);
    EXPECT_EQ(AnimState(), 3);
    EXPECT_FLOAT_EQ(Speed(deer), 0.0f);
    EXPECT_EQ(Value(deer + ":Rigidbody.isKinematic"), true);
    // The level state's reward: 500 coins, one counted kill and its effect.
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 500);
    EXPECT_EQ(engine->prefs().GetInt("DinoKilled", 0), 1);
    EXPECT_EQ(Run("clips Canvas/ScoreFx")["playing"], Json::parse(R"(["reward"])"));
    Run("seconds 4.2");
    // Reads the raw reply, because its ok flag is what tells whether the object still exists.
    EXPECT_TRUE(console->Execute("inspect " + deer)["ok"].get<bool>());
    Run("seconds 0.3");
    EXPECT_FALSE(console->Execute("inspect " + deer)["ok"].get<bool>());
    // Checked again after the removal, which must not pay a second time.
    EXPECT_EQ(Coins(), 500);
    EXPECT_EQ(engine->prefs().GetInt("DinoKilled", 0), 1);
}

// With the player inactive the deer's reference reads as null, and the odd speed of 2.5 survives
// because nothing writes a new one.
TEST_F(DeerTest, WithoutAPlayerTheFrameDoesNothingMore) {
    Run("set Player.active false");
    Run("set " + deer + ":NavAgent.speed 2.5");
    Frames(3);
    EXPECT_FLOAT_EQ(Speed(deer), 2.5f);
    EXPECT_EQ(Value(deer + ":DeerAi.Player"), nullptr);
}

// The vehicle: a dynamic box sent at what it should run over.
class VehicleTest : public DeerTest {
protected:
    // Gravity is off, so the box keeps its height and moves on the velocity it is given. Returns
    // null if nothing was created, so callers must check.
    eng::GameObject* Vehicle(const std::string& name, eng::Vec3 at) {
        std::string err;
        Json objects = Json::array({{{"name", name},
                                     {"position", {at.x, at.y, at.z}},
                                     {"components",
                                      {{{"kind", "Rigidbody"}, {"fields", {{"mass", 1500}, {"useGravity", false}}}},
                                       {{"kind", "BoxCollider"}, {"fields", {{"size", {2, 1.5, 4}}}}},
                                       {{"kind", "GameOverVehicle"}}}}}});
        std::vector<eng::GameObject*> roots;
        EXPECT_TRUE(engine->loader().AddObjects(objects, "vehicle", err, &roots)) << err;
        return roots.empty() ? nullptr : roots[0];
    }
};

TEST_F(VehicleTest, RunningOverADeerKillsItOncePayingOnceAndLeavesDinosaursAlone) {
    std::string err;
    Json dino = Json::array({{{"name", "Dino"},
                              {"tag", "Enemy"},
                              {"position", {20, 0, 0}},
                              {"components",
                               {{{"kind", "Rigidbody"}, {"fields", {{"isKinematic", true}, {"useGravity", false}}}},
                                {{"kind", "CapsuleCollider"}, {"fields", {{"center", {0, 0.9, 0}}, {"height", 1.8}}}},
                                {{"kind", "DinoAi"}}}}}});
    ASSERT_TRUE(engine->loader().AddObjects(dino, "dino", err)) << err;
    // Keeps the player far from the deer, so it does not run out of the car's path.
    Place("Player", {0, 0, 200});
    Frames(1);
    eng::GameObject* carA = Vehicle("CarA", {0, 0.8f, -8});
    eng::GameObject* carB = Vehicle("CarB", {20, 0.8f, -8});
    ASSERT_TRUE(carA && carB);
    Frames(1);
    carA->GetComponent<eng::Rigidbody>()->SetVelocity({0, 0, 15});
    carB->GetComponent<eng::Rigidbody>()->SetVelocity({0, 0, 15});
    // The car's front starts 6 units short of the origin and covers that in about 0.4 s at 15 a
    // second; 120 frames is a generous limit.
    int frames = 0;
    while (Value(deer + ":DeerAi.BulletHit") == 1 && frames++ < 120) Frames(1);
    // A vehicle leaves the count at 4 where bullets leave it at 3, so the two kinds of death can
    // be told apart.
    ASSERT_EQ(Value(deer + ":DeerAi.BulletHit"), 4);
    Frames(1);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 500);
    // Short enough that the dying deer has not been removed yet and its animation can still be
    // read.
    Run("seconds 1.5");  // both cars pass through; the deer keeps dying, paying nothing more
    EXPECT_EQ(Run("anim " + deer)["params"]["AnimState"], 3);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 500);
    EXPECT_EQ(engine->prefs().GetInt("DinoKilled", 0), 1);
    // Without this drop from 15, the dinosaur's unchanged count below could just as well mean that
    // the car missed it.
    EXPECT_LT(carB->GetComponent<eng::Rigidbody>()->velocity().z, 10.0f);  // it did run into the dinosaur
    EXPECT_EQ(Value("Dino:DinoAi.BulletHit"), 1);
}
