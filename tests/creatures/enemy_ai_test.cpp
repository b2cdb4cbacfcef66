#include "creature_fixture.h"

#include "creatures/enemy_ai.h"

using namespace creaturetest;

namespace {

// One hostile creature; each step puts it back at the origin and the player
// at a distance on +X just before the frame.
class EnemyTest : public CreatureTest {
protected:
    std::string enemy;
    void SetUp() override {
        CreatureTest::SetUp();
        enemy = Spawn("testenemy");
        Frames(1);  // started
    }
    void StepAt(float d, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Place(enemy, {0, 0, 0});
            Place("Player", {d, 0, 0});
            Frames(1);
        }
    }
    Json Playing() { return Run("clips " + enemy)["playing"]; }
    bool IsPlaying(const std::string& clip) {
        for (const Json& c : Playing())
            if (c == clip) return true;
        return false;
    }
    // The clip being faded in (the one with the most weight once a fade settles).
    std::string Leading() {
        std::string best;
        double weight = -1;
        for (const Json& c : Json(Run("clips " + enemy)["clips"]))
            if (c["playing"].get<bool>() && c["weight"].get<double>() > weight) {
                weight = c["weight"].get<double>();
                best = c["name"].get<std::string>();
            }
        return best;
    }
    int Timethink() { return Value(enemy + ":EnemyAi.timethink").get<int>(); }
    eng::Vec3 WaypointPosition() {
        Json wp = Value(enemy + ":EnemyAi.targetPosition");
        return PositionOf("#" + std::to_string(wp["id"].get<uint64_t>()));
    }
    void Hit(int n = 1) {
        for (int i = 0; i < n; ++i) Run("call " + enemy + ":EnemyAi.ApplyDamage");
    }
    float HealthFill() { return Value("Canvas/HealthImage:Image.fillAmount").get<float>(); }
};

}  // namespace

TEST_F(EnemyTest, FarItPatrolsTheTwentyWaypointsWalkingAndStandsOnArrival) {
    ASSERT_EQ(Value(enemy + ":EnemyAi.Targets").size(), 20u);
    StepAt(31);  // timethink starts at 0: this frame chooses a waypoint
    EXPECT_GE(Timethink(), 100);
    EXPECT_LT(Timethink(), 400);
    StepAt(31, 40);
    EXPECT_EQ(Leading(), "walk");
    EXPECT_FLOAT_EQ(Speed(enemy), 2.0f);
    EXPECT_LT(eng::Distance(Destination(enemy), WaypointPosition()), 0.6f);
    const eng::Vec3 wp = WaypointPosition();
    Place(enemy, wp + eng::Vec3{1.5f, 0, 0});
    Place("Player", wp + eng::Vec3{0, 0, 60});
    Frames(40);
    EXPECT_EQ(Leading(), "idle");
    EXPECT_FLOAT_EQ(Speed(enemy), 0.0f);
}

TEST_F(EnemyTest, InTheMiddleBandItRunsAtThePlayerPausingOneFrameToRepickAWaypoint) {
    Run("set " + enemy + ":EnemyAi.timethink 0");
    StepAt(10);  // a countdown that ran out during a chase: this frame chooses
    const int countdown = Timethink();
    EXPECT_GE(countdown, 200);
    EXPECT_LT(countdown, 400);
    StepAt(10, 40);
    EXPECT_EQ(Leading(), "run");
    EXPECT_FLOAT_EQ(Speed(enemy), 4.5f);
    EXPECT_LT(eng::Distance(Destination(enemy), {10, 0, 0}), 0.6f);
    EXPECT_EQ(Timethink(), countdown - 40);
    // When the countdown runs out, one frame goes on choosing: the agent
    // keeps the destination it had, though the player has moved.
    Run("set " + enemy + ":EnemyAi.timethink 0");
    Place(enemy, {0, 0, 0});
    Place("Player", {0, 0, 10});
    Frames(1);
    EXPECT_GE(Timethink(), 200);
    EXPECT_LT(eng::Distance(Destination(enemy), {10, 0, 0}), 0.6f);
    Place(enemy, {0, 0, 0});
    Place("Player", {0, 0, 10});
    Frames(1);
    EXPECT_LT(eng::Distance(Destination(enemy), {0, 0, 10}), 0.6f);
}

TEST_F(EnemyTest, CloseUpItStandsFacingThePlayerAndAttacksAtMostEvery211Seconds) {
    // The counter started with the behaviour; the first attack once it passes 2.11 s.
    Place("Player", {2, 0, 0});
    Run("seconds 2.0");
    EXPECT_TRUE(Run("clips Canvas/Blood")["playing"].empty());
    EXPECT_EQ(Leading(), "shoot");
    EXPECT_FLOAT_EQ(Speed(enemy), 0.0f);
    EXPECT_NEAR(Value(enemy + ".rotation")[1].get<double>(), 90.0, 0.5);  // facing +X
    // Frame by frame to the attack: the health image drops 0.061 for one
    // frame (its own component writes it back on the next), the blood effect
    // and the attack sound play.
    int frames = 0;
    while (Run("clips Canvas/Blood")["playing"].empty() && frames++ < 20) Frames(1);
    ASSERT_LT(frames, 20);
    EXPECT_NEAR(HealthFill(), 1.0f - 0.061f, 1e-5f);
    bool sounding = false;
    for (const Json& s : Json(Run("audio " + enemy)["sources"])) sounding |= s["playing"].get<bool>();
    EXPECT_TRUE(sounding);
    Frames(1);
    EXPECT_FLOAT_EQ(HealthFill(), 1.0f);
    // No second attack before another 2.11 s.
    Run("seconds 2.0");
    EXPECT_LT(Value(enemy + ":EnemyAi.fireCounter").get<float>(), 2.11f);
    EXPECT_GT(Value(enemy + ":EnemyAi.fireCounter").get<float>(), 1.9f);
}

TEST_F(EnemyTest, ItsAttackHurtsThePlayerThroughTheCreatureAttackDamage) {
    const float before = Value("Player:FpsPlayer.hitPoints").get<float>();
    Place("Player", {2, 0, 0});
    // Its first attack lands once the counter passes 2.11 s: one beat, one bite.
    Run("seconds 2.3");
    EXPECT_EQ(Value(enemy + ":CreatureAttackDamage.attacking"), true);
    EXPECT_EQ(Value(enemy + ":CreatureAttackDamage.beatsLanded"), 1);
    EXPECT_FLOAT_EQ(Value("Player:FpsPlayer.hitPoints").get<float>(), before - 21);
    // Out of reach the damage stops.
    Place("Player", {20, 0, 0});
    Frames(2);
    EXPECT_EQ(Value(enemy + ":CreatureAttackDamage.attacking"), false);
}

TEST_F(EnemyTest, HurtItChasesFromAfarAttacksAtThreeAndInBetweenKeepsGoing) {
    Hit();
    struct Case {
        float distance;
        const char* clip;
        float speed;
    };
    const Case cases[] = {{40, "run", 4}, {3, "shoot", 0.1f}, {26, "run", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        StepAt(c.distance, 70);
        EXPECT_EQ(Leading(), c.clip);
        EXPECT_FLOAT_EQ(Speed(enemy), c.speed);
        EXPECT_LT(eng::Distance(Destination(enemy), {c.distance, 0, 0}), 0.6f);
    }
    // At 10 nothing changes: no new clip, the same speed and destination.
    Run("set " + enemy + ":NavAgent.speed 1.25");
    StepAt(10, 30);
    EXPECT_EQ(Leading(), "run");
    EXPECT_FLOAT_EQ(Speed(enemy), 1.25f);
    EXPECT_LT(eng::Distance(Destination(enemy), {26, 0, 0}), 0.6f);
}

TEST_F(EnemyTest, FifthHitKillsPaysFiftyOnceAndRemovesAfter34Seconds) {
    Place("Player", {100, 0, 0});
    Hit(4);
    EXPECT_EQ(Value(enemy + ":EnemyAi.BulletHit"), 5);
    Hit(3);  // sixth and later hits leave it at 6
    EXPECT_EQ(Value(enemy + ":EnemyAi.BulletHit"), 6);
    EXPECT_EQ(LogCount("Got hit"), 7u);
    Frames(12);
    EXPECT_EQ(Leading(), "die");
    EXPECT_FLOAT_EQ(Speed(enemy), 0.0f);
    EXPECT_EQ(Value(enemy + ":Rigidbody.isKinematic"), true);
    // Paid through the store on "GameMaster"; the level's other store agrees.
    EXPECT_EQ(Value("GameMaster:ScoreManager.score"), 50);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 50);
    Run("seconds 3.0");
    EXPECT_EQ(Run("count tag Enemy")["count"], 1);
    Run("seconds 0.3");
    EXPECT_EQ(Run("count tag Enemy")["count"], 0);
    EXPECT_EQ(Coins(), 50);
}

TEST_F(EnemyTest, WithoutAPlayerAtStartTheFrameDoesNothingMore) {
    Run("set Player.active false");
    const std::string late = Spawn("testenemy", {5, 0, 5});
    Frames(1);
    Run("set Player.active true");
    Run("set " + late + ":NavAgent.speed 2.5");
    Frames(3);
    EXPECT_FLOAT_EQ(Speed(late), 2.5f);  // the player it did not find at start stays unknown
    EXPECT_EQ(Value(late + ":EnemyAi.Player"), nullptr);
    EXPECT_GT(Value(late + ":EnemyAi.fireCounter").get<float>(), 0.0f);
}
