#include <cmath>
#include <functional>

#include "npc_fixture.h"
#include "platform/services/physics/sphere_collider.h"

using namespace npctest;

namespace {

// An NPC of `tpl` at `at` facing `yaw`, its routines stopped, past its
// first-second grace, with the player standing at `player`.
class SightTest : public NpcTest {
protected:
    AI* npc = nullptr;
    void Arrange(const std::string& tpl, eng::Vec3 at, float yaw, eng::Vec3 player) {
        PlacePlayer(player);
        npc = &Quiet(tpl, at, yaw);
        Seconds(3.2);  // past the grace and the player's drop time
        npc->StopAllRoutines();
    }
    void See() { AiTestAccess::CanSeeTarget(*npc); }
    void TargetPlayer() {
        npc->target = &Player();
        npc->targetEyeHeight = 0.25f * Movement().capsuleHeight;
    }
    eng::GameObject* Lean() { return Movement().leanPoint.get(); }
    // Turns the NPC so that its facing and the ray to its aim point have this dot product.
    void FaceWithDot(float dot) {
        const eng::Vec3 eye = npc->transform().position() + eng::Vec3{0, npc->eyeHeight, 0};
        const eng::Vec3 aim = Player().transform().position() + eng::Vec3{0, npc->targetEyeHeight, 0};
        const eng::Vec3 d = eng::Normalize(aim - eye);
        const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
        const float phi = std::atan2(d.x, d.z);
        const float psi = phi + std::acos(dot / horizontal);
        npc->transform().SetRotation(eng::Quat::Euler(0, psi * 57.29578f, 0));
    }
};

}  // namespace

TEST_F(SightTest, TheFirstSecondAfterSpawnChangesNothing) {
    PlacePlayer({0, 0.2, -10});
    Seconds(3);
    AI& ai = Quiet("npc_poacher", {0, 0, 0}, 180);
    npc = &ai;
    TargetPlayer();
    AiTestAccess::CanSeeTarget(ai);
    EXPECT_FALSE(ai.targetVisible);
    EXPECT_EQ(Field(ai, "targetDistance"), 0);
    Seconds(1);
    AiTestAccess::CanSeeTarget(ai);
    EXPECT_TRUE(ai.targetVisible);
    EXPECT_NEAR(FloatField(ai, "targetDistance"), 10.1f, 0.3f);
}

TEST_F(SightTest, ATargetNpcThatIsSwitchedOffOrDeactivatedIsDropped) {
    Arrange("npc_ranger", {0, 0, 0}, 0, {0, 0.2, -30});
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate);
        AI& enemy = Quiet("npc_poacher", {0, 0, 8}, 180);
        npc->target = &enemy.gameObject();
        npc->TargetAIComponent = &enemy;
        npc->heardTarget = true;
        if (deactivate) enemy.gameObject().SetActive(false);
        else enemy.SetEnabled(false);
        See();
        EXPECT_FALSE(npc->target);
        EXPECT_FALSE(npc->TargetAIComponent);
        EXPECT_FALSE(npc->heardTarget);
        EXPECT_FALSE(npc->targetVisible);
    }
}

TEST_F(SightTest, HostileNpcsHearThePlayersGunfire) {
    // The player stands 10 units behind the NPC: out of its field of view.
    Arrange("npc_poacher", {0, 0, 0}, 0, {0, 0.2, -10});
    shooter::Weapon* weapon = npc->weaponsManager->currentWeapon();
    ASSERT_NE(weapon, nullptr);
    struct Case {
        const char* what;
        bool silent;
        float shotAgo, dropAgo;
        bool heard;
    };
    const Case cases[] = {
        {"a shot 0.5 s ago", false, 0.5f, 3, true},
        {"a silent shot", true, 0.5f, 3, false},
        {"a shot 2.1 s ago", false, 2.1f, 3, false},
        {"within 2.5 s of the drop", false, 0.5f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc->heardPlayer = false;
        npc->target = nullptr;
        npc->timeout = 0;
        npc->targetVisible = false;
        weapon->silentShots = c.silent;
        weapon->shotStartTime = Now() - c.shotAgo;
        Movement().dropTime = Now() - c.dropAgo;
        See();
        EXPECT_EQ(npc->heardPlayer, c.heard);
        if (c.heard) {
            EXPECT_EQ(npc->target.get(), &Player());
            EXPECT_FLOAT_EQ(npc->timeout, Now() + 6);
            EXPECT_FALSE(npc->targetVisible);  // heard, not seen: the test returns at once
        }
    }

    // A ranger hears nothing until the player has hurt it.
    weapon->silentShots = false;
    weapon->shotStartTime = Now() - 0.5f;
    Movement().dropTime = Now() - 3;
    AI& ranger = Quiet("npc_ranger", {3, 0, 0}, 0);
    Seconds(1.1);
    weapon->shotStartTime = Now() - 0.5f;
    AiTestAccess::CanSeeTarget(ranger);
    EXPECT_FALSE(ranger.heardPlayer);
    ranger.playerAttacked = true;
    AiTestAccess::CanSeeTarget(ranger);
    EXPECT_TRUE(ranger.heardPlayer);
}

TEST_F(SightTest, LeaningSwitchesBetweenBodyAndLeanPoint) {
    struct Case {
        float lean;
        float distance;  // NPC to player, along z
        bool fromLean;
        bool toLean;
    };
    const Case cases[] = {
        {0.5f, 10, false, true},                              // leaning out: aim at the head
        {0.1f, 10, false, false},                             // exactly 0.1 switches neither way
        {0.1f, 10, true, true},    {0.05f, 10, true, false},  // upright again
        {0.5f, 10, true, true},    {-0.5f, 10, false, true},  // either side
        {0.5f, 1.2f, true, false},                            // closer than 2: always the body
    };
    Arrange("npc_poacher", {0, 0, 0}, 180, {0, 0.2, -10});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lean << " at " << c.distance << (c.fromLean ? " from lean" : ""));
        PlacePlayer({0, 0, -c.distance});
        npc->attackedTime = Now();  // hit just now: the lean rule applies
        npc->heardPlayer = false;
        Movement().leanAmt = c.lean;
        if (c.fromLean) {
            npc->target = Lean();
            npc->targetEyeHeight = 0;
        } else {
            TargetPlayer();
        }
        See();
        EXPECT_EQ(npc->target.get(), c.toLean ? Lean() : &Player());
        EXPECT_FLOAT_EQ(npc->targetEyeHeight, c.toLean ? 0 : 0.25f * Movement().capsuleHeight);
    }
    // Neither hit nor heard: no switch to the lean point.
    PlacePlayer({0, 0, -10});
    npc->attackedTime = -16;
    Movement().leanAmt = 0.5f;
    TargetPlayer();
    See();
    EXPECT_EQ(npc->target.get(), &Player());
}

TEST_F(SightTest, FieldOfViewEndsAtADotProductOfMinusPoint45) {
    Arrange("npc_poacher", {0, 0, 0}, 0, {6, 0.2, -10});
    struct Case {
        const char* what;
        float dot;
        std::function<void()> arrange;
        bool visible;
    };
    const Case cases[] = {
        {"just inside", -0.44f, [] {}, true},
        {"just behind", -0.46f, [] {}, false},
        {"behind, sprinting", -0.46f, [this] { Movement().sprinting = true; }, true},
        {"behind, hit lately", -0.46f, [this] { npc->attackedTime = Now() - 5; }, true},
        {"behind, after a hearing", -0.46f, [this] { npc->timeout = Now() + 1; }, true},
        {"behind, heard", -0.46f, [this] { npc->heardPlayer = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Movement().sprinting = false;
        npc->attackedTime = -16;
        npc->timeout = 0;
        npc->heardPlayer = false;
        TargetPlayer();
        FaceWithDot(c.dot);
        c.arrange();
        See();
        EXPECT_EQ(npc->targetVisible, c.visible);
        EXPECT_EQ(npc->playerIsBehind, !c.visible);
    }
}

TEST_F(SightTest, TheRayWalkDecidesWhatBlocksTheView) {
    // Behind the wall at (30, 1.5, -20) from the player at (30, 0, -26).
    Arrange("npc_poacher", {30, 0, -14}, 180, {30, 0.2, -26});
    TargetPlayer();
    See();
    EXPECT_FALSE(npc->targetVisible);
    EXPECT_TRUE(BoolField(*npc, "sightBlocked"));

    // Its own colliders never block: a collider on a child in front of its eye.
    AI& clear = Quiet("npc_poacher", {0, 0, 0}, 180);
    eng::GameObject& visor = engine->objects().Create("Visor", &clear.transform());
    visor.SetLayer(13);
    visor.transform().SetLocalPosition({0, 1.6f, 0.5f});
    visor.AddComponent<eng::SphereCollider>().radius = 0.2f;
    PlacePlayer({0, 0.2, -10});
    Seconds(3.2);
    clear.StopAllRoutines();
    clear.target = &Player();
    clear.targetEyeHeight = 0.45f;
    AiTestAccess::CanSeeTarget(clear);
    EXPECT_TRUE(clear.targetVisible);
    EXPECT_EQ(clear.attackHit.object, &Player());
}

TEST_F(SightTest, AFriendlyNpcDoesNotSeeThroughThePlayerButHearsItsTargetFire) {
    // Ranger, player and poacher on one line.
    Arrange("npc_ranger", {0, 0, 0}, 180, {0, 0, -5});
    AI& poacher = Quiet("npc_poacher", {0, 0, -12}, 0);
    Seconds(0.2);
    npc->StopAllRoutines();
    poacher.StopAllRoutines();
    npc->target = &poacher.gameObject();
    npc->TargetAIComponent = &poacher;
    npc->targetEyeHeight = poacher.eyeHeight;
    npc->heardTarget = false;
    See();
    EXPECT_FALSE(npc->targetVisible);
    EXPECT_FALSE(npc->heardTarget);
    poacher.attackTime = Now() + 1.5f;  // it fired half a second ago
    See();
    EXPECT_FALSE(npc->targetVisible);
    EXPECT_TRUE(npc->heardTarget);
    EXPECT_FLOAT_EQ(npc->timeout, Now() + 6);
    // With the player out of the way it sees the poacher.
    PlacePlayer({8, 0, -5});
    Seconds(0.1);
    See();
    EXPECT_TRUE(npc->targetVisible);
}

TEST_F(SightTest, RegistrySearchPrefersThePlayerThenTheNearestHostile) {
    Arrange("npc_poacher", {0, 0, 0}, 0, {0, 0.2, -10});
    auto& registry = *Obj("NPC Manager").GetComponent<shooter::NpcRegistry>();
    AI& ranger = Quiet("npc_ranger", {4, 0, 0});
    AI& ranger2 = Quiet("npc_ranger", {-4, 0, 0});  // as near, later in the list
    AI& merc = Quiet("npc_mercenary", {0, 0, 6});
    const auto search = [&](AI& who) {
        registry.FindClosestTarget(who.gameObject(), who, who.transform().position(), who.attackRangeAmt,
                                   who.factionNum);
    };

    search(*npc);  // faction 2: the player first, though the rangers are nearer
    EXPECT_EQ(npc->target.get(), &Player());
    EXPECT_FALSE(npc->TargetAIComponent);

    Movement().crouched = true;  // 10 units away, noticed within 0.4 x 40 = 16
    npc->target = nullptr;
    search(*npc);
    EXPECT_EQ(npc->target.get(), &Player());
    PlacePlayer({0, 0.2, -20});  // beyond 16: the nearest hostile NPC, the earlier of two
    Frames(1);
    Movement().crouched = true;
    npc->transform().SetPosition({0, 0, 0});
    ranger.transform().SetPosition({4, 0, 0});
    ranger2.transform().SetPosition({-4, 0, 0});
    search(*npc);
    EXPECT_EQ(npc->TargetAIComponent.get(), &ranger);
    EXPECT_EQ(npc->target.get(), &ranger.gameObject());
    EXPECT_FLOAT_EQ(npc->targetEyeHeight, ranger.eyeHeight);
    EXPECT_EQ(npc->lastVisibleTargetPosition, (ranger.transform().position() + eng::Vec3{0, ranger.eyeHeight, 0}));
    npc->heardPlayer = true;  // once heard, crouching does not hide the player
    search(*npc);
    EXPECT_EQ(npc->target.get(), &Player());
    Movement().crouched = false;

    search(ranger2);  // faction 1: hostiles only, never the player; the mercenary is nearer
    EXPECT_EQ(ranger2.TargetAIComponent.get(), npc);

    // Nothing in range leaves the target alone.
    AI& far = Quiet("npc_ranger", {40, 0, 40});
    far.target = &Obj("Wall");
    search(far);
    EXPECT_EQ(far.target.get(), &Obj("Wall"));
    (void)merc;
}

TEST_F(SightTest, SearchingRunsToTheTargetUnlessAShotIsUnderWay) {
    Arrange("npc_poacher", {0, 0, 0}, 0, {0, 0.2, -20});
    TargetPlayer();
    SetField(*npc, "attackFinished", false);
    npc->damaged = true;
    AiTestAccess::SearchTarget(*npc);
    EXPECT_FALSE(npc->agent->hasPath());
    SetField(*npc, "attackFinished", true);
    AiTestAccess::SearchTarget(*npc);
    EXPECT_TRUE(npc->agent->hasPath());
    EXPECT_FLOAT_EQ(FloatField(*npc, "speedAmt"), npc->runSpeed);

    npc->agent->ResetPath();
    npc->target = &Obj("Wall");  // neither the player nor an NPC
    npc->timeout = Now() + 3;
    AiTestAccess::SearchTarget(*npc);
    EXPECT_FALSE(npc->damaged);
    EXPECT_FLOAT_EQ(npc->timeout, 0);
    EXPECT_FALSE(npc->agent->hasPath());
}
