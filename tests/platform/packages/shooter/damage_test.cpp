// The player's hit points: creature attacks, death and revive, and the use
// action on NPCs.
#include "rig_fixture.h"

#include "platform/packages/shooter/hurt_shake.h"

namespace shootertest {
namespace {

// Builds the creature that the attack tests load. It does 10 damage per beat and attacks in
// animation state 3; the tests set that state on its Animator, let time run and compare the
// player's hit points with those before. With reportsBeats it also carries a BeatingAttacker, and
// damage then follows the beats that component counts instead of a timer.
Json Attacker(eng::Vec3 at, float range, bool reportsBeats = false) {
    Json components = {{{"kind", "Animator"}, {"fields", {{"controller", "dinosaur"}}}},
                       {{"kind", "CreatureAttackDamage"},
                        {"fields", {{"damagePerBeat", 10}, {"range", range}, {"attackAnimState", 3}}}}};
    if (reportsBeats) components.push_back({{"kind", "BeatingAttacker"}});
    return {{"name", "Raptor"}, {"tag", "Enemy"}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

TEST_F(RigTest, CreatureAttacksWithoutTheirOwnBeatHurtOnEnteringTheAttackAndThenEveryInterval) {
    struct Case {
        const char* name;
        int animState;
        float distance;
        float lossAfter1s;  // the first beat lands as the attack starts
        float lossAfter3s;  // the second one 2.11 s later
    };
    // Each row after the first breaks one condition: state 2 is not the attack state, and a
    // distance of 6 is beyond the range of 3. Beats fall at 0 s and 2.11 s, so one has landed
    // after 1 s and two after 3 s; a third would come at 4.22 s.
    static const Case kCases[] = {
        {"attacking in range", 3, 2, 10, 20},
        {"running in range", 2, 2, 0, 0},
        {"attacking out of range", 3, 6, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoadScene(Json::array({Attacker({0, 0, c.distance}, 3)}));
        // The scene's position is absolute, but range counts from the player, so the creature is
        // placed again from where the player stands.
        engine->objects().Find("Raptor")->transform().SetPosition(position() + eng::Vec3{0, 0, c.distance});
        auto* anim = engine->objects().Find("Raptor")->GetComponent<eng::AnimatorComponent>();
        anim->SetInteger("AnimState", c.animState);
        const float before = fps().hitPoints;
        Seconds(1);
        EXPECT_FLOAT_EQ(before - fps().hitPoints, c.lossAfter1s);
        // Makes 3 s in all, as both losses are measured from the same starting value.
        Seconds(2);
        EXPECT_FLOAT_EQ(before - fps().hitPoints, c.lossAfter3s);
        auto* attack = engine->objects().Find("Raptor")->GetComponent<shooter::CreatureAttackDamage>();
        EXPECT_EQ(attack->attacking, c.lossAfter3s > 0);
        if (c.lossAfter3s > 0) {
            EXPECT_TRUE(fps().lastDamageHasSource);
            // The damage has to carry the creature's position as its source.
            EXPECT_LT(eng::Distance(fps().lastDamageFrom, engine->objects().Find("Raptor")->transform().position()),
                      1e-3f);
        }
    }
}

TEST_F(RigTest, ACreatureThatReportsItsBeatsHurtsOnlyOnThemAndNotOnceDown) {
    LoadScene(Json::array({Attacker({0, 0, 2}, 3, true)}));
    eng::GameObject* raptor = engine->objects().Find("Raptor");
    raptor->transform().SetPosition(position() + eng::Vec3{0, 0, 2});
    raptor->GetComponent<eng::AnimatorComponent>()->SetInteger("AnimState", 3);
    auto* beats = raptor->GetComponent<BeatingAttacker>();
    const float before = fps().hitPoints;
    // Long enough for two beats of the timed kind, so unchanged hit points show that the timer is
    // not in use here.
    Seconds(3);
    EXPECT_FLOAT_EQ(fps().hitPoints, before) << "the attack pose alone does not hurt";
    // The counter going up by one is one hit, and the frames after it give the damage component
    // time to notice.
    beats->beats += 1;
    Frames(3);
    EXPECT_FLOAT_EQ(fps().hitPoints, before - 10);
    // A new beat is reported together with down, so it is being down that keeps the hit points the
    // same.
    beats->down = true;
    beats->beats += 1;
    Seconds(3);
    EXPECT_FLOAT_EQ(fps().hitPoints, before - 10) << "a creature that is down hurts nobody";
}

TEST_F(RigTest, PlayerDiesAtZeroAndARevivedPlayerPlaysOn) {
    LoadScene();
    fps().ApplyDamage(60);
    EXPECT_FLOAT_EQ(fps().hitPoints, 40);
    EXPECT_FALSE(fps().dead);
    fps().ApplyDamage(-5);  // not a heal
    EXPECT_FLOAT_EQ(fps().hitPoints, 40);
    // Takes exactly what is left: reaching 0 is already death.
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
    // Only the first row meets all the conditions; each of the others changes a single one, so a
    // command there points to the check that failed.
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
        // Puts the NPC 1.8 from the player's actual position, so distance is the same in every
        // row.
        engine->objects().Find("Ally")->transform().SetPosition(position() + eng::Vec3{0, 0, 1.8f});
        Frames(2);
        Tap("E");
        EXPECT_EQ(engine->objects().Find("Ally")->GetComponent<FakeAi>()->commands, c.expected);
    }
}

TEST_F(RigTest, AHurtShakesTheViewBrieflyByTheBiteAndItSettlesWhereThePlayerLooked) {
    LoadScene();
    const shooter::HurtShake& shake = *player().GetComponent<shooter::HurtShake>();
    // Kept to compare at the end: the shake may only work through the recoil values and must leave
    // the player's own aim alone.
    const float looking = look().horizontal;
    Frames(10);
    EXPECT_EQ(shake.shakes, 0);  // nothing hurt yet: a still view
    EXPECT_FLOAT_EQ(look().recoilX, 0);
    struct Case {
        float bite;
        float strength;
    };
    // The strength is the bite divided by 25, so 5 gives 0.2.
    const Case cases[] = {{25, 1.0f}, {5, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bite);
        fps().ApplyDamage(c.bite);
        Frames(3);
        EXPECT_NEAR(shake.strength, c.strength, 1e-4f);
        // Absolute values are added so that movement on either axis counts and opposite signs do
        // not cancel out.
        EXPECT_GT(std::fabs(look().recoilX) + std::fabs(look().recoilY), 0.001f);
        // The shake has to die out completely, which also gives the next row a still view to start
        // from.
        Seconds(1.5);
        EXPECT_FLOAT_EQ(shake.strength, 0);
        EXPECT_LT(std::fabs(look().recoilX) + std::fabs(look().recoilY), 0.01f);
    }
    // One shake for each hurt, however many frames it lasts.
    EXPECT_EQ(shake.shakes, 2);
    EXPECT_FLOAT_EQ(look().horizontal, looking);
}

}  // namespace
}  // namespace shootertest
