#include <cmath>
#include <fstream>

#include "npc_fixture.h"

using namespace npctest;

namespace {

class AttackTest : public NpcTest {
protected:
    // A poacher facing +z at the origin, standing watch, the player at `player`.
    AI& Shooter(eng::Vec3 player, float yaw = 0) {
        PlacePlayer(player);
        AI& ai = Quiet("npc_poacher", {0, 0, 0}, yaw);
        ai.standWatch = true;
        ai.tauntChance = 0;
        Seconds(1.2);
        ai.StopAllRoutines();
        return ai;
    }
    void Engage(AI& ai) {
        ai.target = &Player();
        ai.targetEyeHeight = 0.25f * Movement().capsuleHeight;
        AiTestAccess::Start(ai, AiTestAccess::AttackTarget(ai));
    }
    float Yaw(const AI& ai) { return ai.transform().eulerAngles().y; }
};

}  // namespace

TEST_F(AttackTest, EveryEngagePassInTheFirstSecondWaitsOneSecondFirst) {
    // The fixture's scene loaded one frame ago; the player is in view.
    AI& ai = Quiet("npc_poacher", {0, 0, -15}, 180);
    ai.target = &Player();
    const float start = Now();
    AiTestAccess::Start(ai, AiTestAccess::AttackTarget(ai));
    EXPECT_FLOAT_EQ(FloatField(ai, "lastTauntTime"), 0);  // the pass has not begun
    EXPECT_FALSE(BoolField(ai, "alertTaunt"));
    Seconds(0.95);
    EXPECT_FALSE(BoolField(ai, "alertTaunt"));
    Seconds(0.1);
    EXPECT_TRUE(BoolField(ai, "alertTaunt"));  // shouted its alert line at the end of the wait
    EXPECT_NEAR(FloatField(ai, "lastTauntTime"), start + 1, 0.02f);
}

TEST_F(AttackTest, FarTargetsAreChasedNearOnesStoppedForTurnedToAndShot) {
    AI& ai = Shooter({0, 0.2, 30});
    Engage(ai);  // 30 units: beyond the shooting range of 22, so it runs there
    EXPECT_TRUE(ai.agent->hasPath());
    EXPECT_LT(eng::Distance(Flat(Destination(ai)), Flat(Player().transform().position())), 0.6f);
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), ai.runSpeed);
    ai.StopAllRoutines();

    // Within range and 10 degrees off: stops and turns; fires only once under 3 degrees.
    AI& near = Shooter({0, 0.2, 10}, 10);
    near.attackComponent->spreadDegrees = 0;
    ai.gameObject().SetActive(false);
    Engage(near);
    EXPECT_TRUE(near.isTurning());
    EXPECT_EQ(near.attackComponent->shotsFired, 0);
    EXPECT_FLOAT_EQ(near.agent->speed, 0);
    float firedAtYaw = -1;
    for (int i = 0; i < 120 && firedAtYaw < 0; ++i) {
        Frames(1);
        if (!near.isAttackFinished()) firedAtYaw = Yaw(near);
    }
    ASSERT_GE(firedAtYaw, 0) << "never started a shot";
    const float off = std::fabs(eng::DeltaAngle(firedAtYaw, 0));
    EXPECT_LT(off, 3.5f);
    Seconds(0.4);
    EXPECT_EQ(near.attackComponent->shotsFired, 1);
    EXPECT_LT(PlayerHealth().hitPoints, 100);
}

TEST_F(AttackTest, ShotCycleWindsUpFiresAndRecovers) {
    AI& ai = Shooter({0, 0.2, 10});
    const float start = Now();
    AiTestAccess::Start(ai, AiTestAccess::Shoot(ai));
    EXPECT_FALSE(ai.isAttackFinished());
    EXPECT_EQ(AnimState(ai), 3);
    EXPECT_TRUE(ai.animationController->GetBool("Attack"));
    AiTestAccess::TravelToPoint(ai, {5, 0, 5});  // dropped during a shot
    EXPECT_FALSE(ai.agent->hasPath());
    Seconds(0.3);
    EXPECT_EQ(ai.attackComponent->shotsFired, 0);
    Seconds(0.1);
    EXPECT_EQ(ai.attackComponent->shotsFired, 1);
    EXPECT_NEAR(ai.attackComponent->lastFireTime, start + 0.35f, 0.02f);
    EXPECT_NEAR(ai.attackTime, start + 0.35f + 2, 0.02f);
    // Recovery: 0.35 s plus 0 to 0.75 s.
    float finished = -1;
    for (int i = 0; i < 120 && finished < 0; ++i) {
        Frames(1);
        if (ai.isAttackFinished()) finished = Now();
    }
    ASSERT_GT(finished, 0);
    EXPECT_GE(finished - start, 0.7f - 0.02f);
    EXPECT_LE(finished - start, 1.45f + 0.02f);
    EXPECT_EQ(AnimState(ai), 0);
}

TEST_F(AttackTest, AlertOncePerEngagementTauntsAfterIt) {
    AI& ai = Shooter({0, 0.2, 10});
    ai.tauntChance = 1;
    ai.tauntDelay = 0.5f;
    Engage(ai);
    EXPECT_TRUE(BoolField(ai, "alertTaunt"));
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_alert", 0), 0u);
    EXPECT_FLOAT_EQ(ai.vocalFx->volume, ai.alertVol);
    Seconds(1);
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_taunt", 0), 0u);
    EXPECT_FLOAT_EQ(ai.vocalFx->volume, ai.tauntVol);

    // Ending because the target drifted out of range keeps the latch: the
    // next engagement shouts no alert and may taunt from its first pass.
    ai.StopAllRoutines();
    SetField(ai, "attackFinished", true);
    ai.attackRangeAmt = 5;
    Engage(ai);
    EXPECT_FALSE(ai.target);
    EXPECT_TRUE(BoolField(ai, "alertTaunt"));
    ai.attackRangeAmt = 40;
    SetField(ai, "lastTauntTime", 0);
    Engage(ai);
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_taunt", 0), 0u);

    // The search time running out resets it.
    ai.StopAllRoutines();
    SetField(ai, "attackFinished", true);
    PlacePlayer({0, 0.2, -10});  // behind: not seen
    Seconds(0.1);
    ai.timeout = 0;
    Engage(ai);
    EXPECT_FALSE(ai.target);
    EXPECT_FALSE(BoolField(ai, "alertTaunt"));
}

TEST_F(AttackTest, CancelAttackTauntCutsTheLineWhenTheShotFires) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        AI& ai = Shooter({0, 0.2, 10});
        ai.cancelAttackTaunt = cancel;
        ai.vocalFx->PlayOneShot({"npc_joke1"});  // 2.6 s long
        AiTestAccess::Start(ai, AiTestAccess::Shoot(ai));
        Seconds(0.4);
        EXPECT_EQ(ai.vocalFx->IsPlaying(), !cancel);
        ai.gameObject().SetActive(false);
    }
}

TEST_F(AttackTest, TurnsEndOnAWorldAxisWhenCancelledOrWhenTimeIsUp) {
    AI& ai = Shooter({0, 0.2, -30}, 0);
    const eng::Vec3 pos = ai.transform().position();
    // Straight north of the NPC: v.x is 0, the turn ends at its first step.
    AiTestAccess::Start(ai, ai.RotateTowards(pos + eng::Vec3{0, 0, 10}, 10, 2, false));
    EXPECT_FALSE(ai.isTurning());
    EXPECT_FLOAT_EQ(Yaw(ai), 0);

    AiTestAccess::Start(ai, ai.RotateTowards(pos + eng::Vec3{10, 0, 10}, 10, 2, false));
    EXPECT_TRUE(ai.isTurning());
    Seconds(0.5);
    EXPECT_NEAR(Yaw(ai), 45, 1);
    ai.GoToPosition(pos, false);  // cancels the turn at its next step
    Frames(1);
    EXPECT_FALSE(ai.isTurning());
    EXPECT_FALSE(ai.cancelRotate);

    ai.cancelRotate = true;  // set with no turn running: the next turn ends at once
    AiTestAccess::Start(ai, ai.RotateTowards(pos + eng::Vec3{-10, 0, 3}, 10, 2, false));
    EXPECT_FALSE(ai.isTurning());
    EXPECT_NEAR(Yaw(ai), 45, 1);

    AiTestAccess::Start(ai, ai.RotateTowards(pos + eng::Vec3{-10, 0, 3}, 0.2f, 0.5f, false));
    Seconds(0.6);
    EXPECT_FALSE(ai.isTurning());  // time is up
}

TEST_F(AttackTest, TheModelTurnsAt180DegreesPerSecondBetweenIdleAndMovingYaw) {
    PlacePlayer({0, 0.2, -30});
    // The poacher template with its model on a child object.
    std::ifstream file(std::string(PRIMEVAL_ASSETS) + "/templates/npc_poacher.json");
    eng::Json npc = eng::Json::parse(file);
    npc["name"] = "Modelled";
    npc["position"] = {5, 0, -5};
    npc["children"] = eng::Json::parse(
        R"([{"name": "Body", "components": [{"kind": "Animator", "fields": {"controller": "npc"}}]}])");
    for (eng::Json& c : npc["components"])
        if (c["kind"] == "AI")
            c["fields"].update(eng::Json::parse(
                R"({"objectWithAnims": "Body", "idleYaw": 0, "movingYaw": 90, "factionNum": 5, "standWatch": true})"));
    std::string err;
    std::vector<eng::GameObject*> roots;
    ASSERT_TRUE(engine->loader().AddObjects(eng::Json::array({npc}), "test", err, &roots)) << err;
    AI& ai = *roots[0]->GetComponent<AI>();
    eng::GameObject& body = roots[0]->transform().Find("Body")->gameObject();
    EXPECT_EQ(ai.objectWithAnims.get(), &body);
    EXPECT_EQ(ai.animationController.get(), body.GetComponent<eng::AnimatorComponent>());
    Seconds(0.5);
    EXPECT_FLOAT_EQ(FloatField(ai, "yawAmt"), 0);
    ai.GoToPosition({5, 0, 15}, true);
    Seconds(0.4);
    ASSERT_GT(FloatField(ai, "stepInterval"), 0);
    // At most 180 degrees per second, and all the way to the moving yaw.
    float last = FloatField(ai, "yawAmt"), fastest = 0;
    for (int i = 0; i < 45; ++i) {
        Frames(1);
        fastest = std::max(fastest, FloatField(ai, "yawAmt") - last);
        last = FloatField(ai, "yawAmt");
    }
    EXPECT_NEAR(fastest, 180.0f / 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(last, 90);
    EXPECT_NEAR(body.transform().localEulerAngles().y, 90, 0.01f);
}
