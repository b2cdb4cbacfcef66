#include "../level/level_fixture.h"

using namespace leveltest;
using app::Json;

namespace {

// One dinosaur at the origin facing +Z, the player placed at a distance on +X.
class DinoTest : public LevelTest {
protected:
    std::string dino;
    void SetUp() override {
        LevelTest::SetUp();
        LoadFixture();
        std::string err;
        eng::GameObject* d = engine->loader().Instantiate("testdino", {0, 0, 0}, eng::Quat::Identity(), &err);
        ASSERT_NE(d, nullptr) << err;
        dino = "#" + std::to_string(d->serial());
        Frames(1);  // started
    }
    void PlayerAt(float x) { Run("set Player.position [" + std::to_string(x) + ", 0, 0]"); }
    int AnimState() { return Run("anim " + dino)["params"]["AnimState"].get<int>(); }
    float Speed() { return Value(dino + ":NavAgent.speed").get<float>(); }
    Json Dest() { return Run("agent " + dino)["destination"]; }
    void Hit(int n = 1) {
        for (int i = 0; i < n; ++i) Run("call " + dino + ":DinoAi.ApplyDamage");
    }
};

}  // namespace

TEST_F(DinoTest, DistanceBandsChooseRoamChaseOrAttack) {
    struct Case {
        float distance;
        int animState;  // -1: whatever the previous frame left
        float speed;
    };
    const Case cases[] = {
        {20, 2, 6},  // chase
        {5, 3, 0},   // attack: stands
        {36, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        PlayerAt(c.distance);
        Frames(2);
        EXPECT_FLOAT_EQ(Value(dino + ":DinoAi.PlayerDistance").get<float>(), c.distance);
        if (c.animState >= 0) {
            EXPECT_EQ(AnimState(), c.animState);
        }
        if (c.speed >= 0) {
            EXPECT_FLOAT_EQ(Speed(), c.speed);
        }
    }
    // Exactly 10 and exactly 35 change nothing that frame.
    PlayerAt(20);
    Frames(1);
    Run("set " + dino + ":NavAgent.speed 1.25");
    PlayerAt(10);
    Frames(1);
    EXPECT_FLOAT_EQ(Speed(), 1.25f);
    PlayerAt(35);
    Frames(1);
    EXPECT_FLOAT_EQ(Speed(), 1.25f);
    EXPECT_EQ(AnimState(), 2);
}

TEST_F(DinoTest, RoamingWalksToAWaypointAndStandsOnArrival) {
    PlayerAt(36);
    Frames(1);  // picks a waypoint (timethink 0 at start): no move this frame
    const int timethink = Value(dino + ":DinoAi.timethink").get<int>();
    EXPECT_GE(timethink, 200);
    EXPECT_LT(timethink, 400);
    Frames(1);
    EXPECT_EQ(AnimState(), 1);
    EXPECT_FLOAT_EQ(Speed(), 3.0f);
    EXPECT_EQ(Value(dino + ":DinoAi.timethink"), timethink - 1);
    // Put the dinosaur next to its waypoint: it stands with AnimState 0.
    Json wp = Value(dino + ":DinoAi.targetPosition");
    Json wpPos = Value("#" + std::to_string(wp["id"].get<uint64_t>()) + ".position");
    Run("set " + dino + ".position [" + std::to_string(wpPos[0].get<double>() + 1.5) + ", 0, " +
        std::to_string(wpPos[2].get<double>()) + "]");
    Run("set Player.position [" + std::to_string(wpPos[0].get<double>() + 60) + ", 0, " +
        std::to_string(wpPos[2].get<double>()) + "]");
    Frames(1);
    EXPECT_EQ(AnimState(), 0);
    EXPECT_FLOAT_EQ(Speed(), 0.0f);
}

TEST_F(DinoTest, HurtDinosaursNeverRoam) {
    Hit();
    PlayerAt(100);
    Frames(2);
    EXPECT_EQ(AnimState(), 2);
    EXPECT_FLOAT_EQ(Speed(), 6.0f);
}

TEST_F(DinoTest, AttacksComeEvery211SecondsAndAreSilentUnlessSoundIsOn) {
    PlayerAt(5);
    Run("pref set SoundOn \"False\"");
    // The counter started with the behaviour; the first attack once it passes 2.11 s.
    Run("seconds 2.0");
    EXPECT_TRUE(Run("clips Canvas/Blood")["playing"].empty());
    Run("seconds 0.2");
    EXPECT_EQ(Run("clips Canvas/Blood")["playing"], Json::parse(R"(["blood"])"));
    bool anyPlaying = false;
    for (const Json& s : Json(Run("audio " + dino)["sources"])) anyPlaying |= s["playing"].get<bool>();
    EXPECT_FALSE(anyPlaying);
    EXPECT_LT(Value(dino + ":DinoAi.fireCounter").get<float>(), 0.2f);
    // With sound on the next attack roars.
    Run("pref set SoundOn \"True\"");
    Run("seconds 2.2");
    anyPlaying = false;
    for (const Json& s : Json(Run("audio " + dino)["sources"])) anyPlaying |= s["playing"].get<bool>();
    EXPECT_TRUE(anyPlaying);
    // It faces the player.
    Json rot = Value(dino + ".rotation");
    EXPECT_NEAR(rot[1].get<double>(), 90.0, 0.5);
}

TEST_F(DinoTest, AttacksHurtThePlayerOncePerBeatAndNeverOnceTheDinosaurIsDown) {
    PlayerAt(5);
    auto hitPoints = [&] { return Value("Player:FpsPlayer.hitPoints").get<float>(); };
    const float full = hitPoints();
    // In the attack pose from the first frame, but the first attack lands
    // only when its sound and blood play, after 2.11 s.
    Run("seconds 2.0");
    EXPECT_EQ(AnimState(), 3);
    EXPECT_FLOAT_EQ(hitPoints(), full);
    Run("seconds 0.2");
    EXPECT_FLOAT_EQ(hitPoints(), full - 13);
    Run("seconds 1.5");
    EXPECT_FLOAT_EQ(hitPoints(), full - 13) << "one damage per attack, not per frame";
    Run("seconds 0.8");
    EXPECT_FLOAT_EQ(hitPoints(), full - 26);
    EXPECT_EQ(Value(dino + ":CreatureAttackDamage.beatsLanded"), 2);
    // Dead: "AnimState" still reads the attack value until removal, and the
    // player loses nothing more.
    Hit(3);
    Run("seconds 4.2");
    EXPECT_EQ(AnimState(), 3);
    EXPECT_FLOAT_EQ(hitPoints(), full - 26);
}

TEST_F(DinoTest, ThirdHitKillsPaysOnceAndRemovesAfter44Seconds) {
    PlayerAt(100);
    Hit(2);
    EXPECT_EQ(Value(dino + ":DinoAi.BulletHit"), 3);
    Hit(3);  // fourth and fifth hits leave it at 4 and still log
    EXPECT_EQ(Value(dino + ":DinoAi.BulletHit"), 4);
    EXPECT_EQ(LogCount("Got hit"), 5u);
    Frames(1);
    EXPECT_EQ(Run("anim " + dino)["params"]["die"], true);
    EXPECT_FLOAT_EQ(Speed(), 0.0f);
    EXPECT_EQ(Value(dino + ":Rigidbody.isKinematic"), true);
    Run("seconds 4.0");
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 20);
    EXPECT_EQ(Value("GameManager:GameMaster.totalEnemy"), 4);
    EXPECT_EQ(Run("count tag Enemy")["count"], 1);
    Run("seconds 0.5");
    EXPECT_EQ(Run("count tag Enemy")["count"], 0);
    EXPECT_FALSE(console->Execute("inspect " + dino)["ok"].get<bool>());
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 20);
}

TEST_F(DinoTest, WithoutAPlayerTheFrameDoesNothingMore) {
    Run("set Player.active false");
    Run("set " + dino + ":NavAgent.speed 2.5");
    Frames(3);
    EXPECT_FLOAT_EQ(Speed(), 2.5f);
    EXPECT_GT(Value(dino + ":DinoAi.fireCounter").get<float>(), 0.0f);
}

// A dinosaur that stood to attack from behind a rock could never be shot, and
// its wave never ended: in reach but hidden, it keeps closing in.
TEST_F(DinoTest, InReachButBehindSomethingItKeepsComingInsteadOfStanding) {
    std::string err;
    std::vector<eng::GameObject*> roots;
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([{"name": "Wall", "position": [2.5, 0, 0],
                         "components": [{"kind": "BoxCollider", "fields": {"center": [0, 2, 0], "size": [0.5, 4, 8]}}]}])"),
                                            "inline", err, &roots))
        << err;
    PlayerAt(5);
    Frames(2);
    EXPECT_EQ(AnimState(), 2);  // chasing round the wall
    EXPECT_FLOAT_EQ(Speed(), 6);
    engine->objects().Destroy(*roots[0]);
    Frames(2);
    EXPECT_EQ(AnimState(), 3);  // in sight: stands and attacks
    EXPECT_FLOAT_EQ(Speed(), 0);
}
