// The player's hit points: creature attacks, death and revive, and the use
// action on NPCs.
#include "rig_fixture.h"

namespace shootertest {
namespace {

Json Attacker(eng::Vec3 at, float range) {
    return {{"name", "Raptor"},
            {"tag", "Enemy"},
            {"position", {at.x, at.y, at.z}},
            {"components",
             {{{"kind", "Animator"}, {"fields", {{"controller", "dinosaur"}}}},
              {{"kind", "CreatureAttackDamage"},
               {"fields", {{"damagePerSecond", 10}, {"range", range}, {"attackAnimState", 3}}}}}}};
}

TEST_F(RigTest, CreatureAttacksLowerHitPointsOnlyWhileAttackingInRange) {
    struct Case {
        const char* name;
        int animState;
        float distance;
        float expectedLoss;  // over 2 s at 10 per second
    };
    static const Case kCases[] = {
        {"attacking in range", 3, 2, 20},
        {"running in range", 2, 2, 0},
        {"attacking out of range", 3, 6, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoadScene(Json::array({Attacker({0, 0, c.distance}, 3)}));
        engine->Find("Raptor")->transform().SetPosition(position() + eng::Vec3{0, 0, c.distance});
        auto* anim = engine->Find("Raptor")->GetComponent<eng::AnimatorComponent>();
        anim->SetInteger("AnimState", c.animState);
        const float before = fps().hitPoints;
        Seconds(2);
        EXPECT_NEAR(before - fps().hitPoints, c.expectedLoss, 0.5f);
        auto* attack = engine->Find("Raptor")->GetComponent<shooter::CreatureAttackDamage>();
        EXPECT_EQ(attack->attacking, c.expectedLoss > 0);
    }
}

TEST_F(RigTest, PlayerDiesAtZeroAndARevivedPlayerPlaysOn) {
    LoadScene();
    fps().ApplyDamage(60);
    EXPECT_FLOAT_EQ(fps().hitPoints, 40);
    EXPECT_FALSE(fps().dead);
    fps().ApplyDamage(-5);  // not a heal
    EXPECT_FLOAT_EQ(fps().hitPoints, 40);
    fps().ApplyDamage(40);
    EXPECT_TRUE(fps().dead);
    fps().ApplyDamage(10);
    EXPECT_FLOAT_EQ(fps().hitPoints, 0) << "the dead take no more damage";
    // A dead player does not move.
    Axis("Vertical", 1);
    const eng::Vec3 from = position();
    Seconds(0.5);
    EXPECT_LT(eng::Distance(from, position()), 0.05f);
    // The level's revive writes the hit points directly.
    fps().hitPoints = 100;
    Seconds(0.5);
    EXPECT_FALSE(fps().dead);
    EXPECT_GT(eng::Distance(from, position()), 1);
}

TEST_F(RigTest, UseCommandsOnlyAFriendlyFollowingNpcWithItsControllerOn) {
    struct Case {
        const char* name;
        int faction;
        bool followOnUse;
        bool enabled;
        int expected;
    };
    static const Case kCases[] = {
        {"friendly follower", 1, true, true, 1},
        {"hostile", 2, true, true, 0},
        {"not a follower", 1, false, true, 0},
        {"controller off", 1, true, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Json npc = TargetObject("Ally", {0, 0, 1.8f}, false, "Untagged");
        npc["components"].push_back({{"kind", "FakeNpc"},
                                     {"enabled", c.enabled},
                                     {"fields", {{"factionNum", c.faction}, {"followOnUse", c.followOnUse}}}});
        LoadScene(Json::array({npc}));
        engine->Find("Ally")->transform().SetPosition(position() + eng::Vec3{0, 0, 1.8f});
        Frames(2);
        Tap("E");
        EXPECT_EQ(engine->Find("Ally")->GetComponent<FakeAi>()->commands, c.expected);
    }
}

}  // namespace
}  // namespace shootertest
