// The shooter package's NPC components as the controller meets them: hits
// and deaths through CharacterDamage, the move trigger, followers sent by
// the registry, and the debug-view markers.
#include "npc_fixture.h"
#include "platform/packages/shooter/npc_move_trigger.h"
#include "platform/services/ui/debug_draw.h"

using namespace npctest;

// Quiet() has stopped the routines, so the target is changed by the hits below and not by a
// search. Each step starts from the state the hit before it left, and no frame runs between them,
// so Now() stays the same throughout.
TEST_F(NpcTest, HitsTurnTheNpcAgainstItsAttacker) {
    AI& ranger = Quiet("npc_ranger", {0, 0, 0});
    AI& poacher = Quiet("npc_poacher", {6, 0, 0});
    AI& ally = Quiet("npc_ranger", {-6, 0, 0});
    auto& damage = *ranger.GetComponent<shooter::CharacterDamage>();

    damage.ApplyDamageFrom(5, nullptr);  // unknown attacker: only the time is noted
    EXPECT_FLOAT_EQ(ranger.attackedTime, Now());
    EXPECT_FALSE(ranger.damaged);

    damage.ApplyDamageFrom(5, &ally.gameObject());  // same faction: no grudge
    EXPECT_FALSE(ranger.damaged);
    EXPECT_FALSE(ranger.target);

    damage.ApplyDamageFrom(5, &poacher.gameObject());
    EXPECT_TRUE(ranger.damaged);
    EXPECT_EQ(ranger.target.get(), &poacher.gameObject());
    EXPECT_EQ(ranger.TargetAIComponent.get(), &poacher);
    EXPECT_FLOAT_EQ(ranger.targetEyeHeight, poacher.eyeHeight);

    damage.ApplyDamageFrom(5, &Player());  // already turned by a hit: no change
    EXPECT_EQ(ranger.target.get(), &poacher.gameObject());
    EXPECT_FALSE(ranger.playerAttacked);

    // While damaged is set a further hit changes nothing, so it is cleared by hand to let the next
    // one count. The same hit by the player is then tried with ignoreFriendlyFire on and off, so
    // only the flag can explain the difference.
    ranger.damaged = false;
    ranger.ignoreFriendlyFire = true;
    damage.ApplyDamageFrom(5, &Player());
    EXPECT_FALSE(ranger.playerAttacked);
    ranger.ignoreFriendlyFire = false;
    damage.ApplyDamageFrom(5, &Player());
    EXPECT_TRUE(ranger.playerAttacked);
    EXPECT_TRUE(ranger.damaged);
    EXPECT_EQ(ranger.target.get(), &Player());
    // The player carries no AI, so the link to the poacher must be dropped here; otherwise target
    // and TargetAIComponent would name two different characters.
    EXPECT_FALSE(ranger.TargetAIComponent);
    EXPECT_FLOAT_EQ(ranger.targetEyeHeight, 0.25f * Movement().capsuleHeight);

    poacher.huntPlayer = true;  // hunters never turn
    poacher.GetComponent<shooter::CharacterDamage>()->ApplyDamageFrom(5, &ranger.gameObject());
    EXPECT_FALSE(poacher.damaged);
    EXPECT_FLOAT_EQ(poacher.attackedTime, Now());
}

TEST_F(NpcTest, DeathStopsTheNpcAndTakesItOffTheRegistry) {
    AI& poacher = Spawn("npc_poacher", {0, 0, 0});
    Seconds(0.5);
    auto& registry = *Obj("NPC Manager").GetComponent<shooter::NpcRegistry>();
    ASSERT_TRUE(registry.IsRegistered(poacher));
    // Counted after 30 frames, when the NPC's own routines are running. Other routines may be live
    // too, so the check after the death compares with this number and not with zero.
    const size_t routines = engine->routines().liveCount();
    auto& damage = *poacher.GetComponent<shooter::CharacterDamage>();
    damage.ApplyDamageFrom(damage.hitPoints + 1, &Player());
    EXPECT_TRUE(damage.dead);
    EXPECT_FALSE(poacher.enabled());
    EXPECT_FALSE(registry.IsRegistered(poacher));
    EXPECT_TRUE(poacher.agent->isStopped());
    EXPECT_EQ(engine->routines().liveCount(), routines - 2);  // patrol and footsteps
    // From here only this reference may be asked about the NPC: it turns false when the object is
    // gone, while poacher and damage would dangle. removeBodyDelay is still read in time, since
    // the argument is worked out before the first frame runs.
    eng::ObjectRef body = &poacher.gameObject();
    Seconds(damage.removeBodyDelay + 0.1);
    EXPECT_FALSE(body);
}

TEST_F(NpcTest, MoveTriggerSendsNpcsToItsGoalAndTurnsThemToThePlayer) {
    eng::GameObject& goal = engine->objects().Create("Goal");
    goal.transform().SetPosition({10, 0, 0});
    eng::GameObject& zone = engine->objects().Create("Zone");
    zone.transform().SetPosition({0, 0, 0});
    auto& trigger = zone.AddComponent<shooter::NpcMoveTrigger>();
    trigger.goal = &goal;
    trigger.radius = 3;
    // Spawn and not Quiet, because the NPC's own routines have to walk it. It stands about 1.41
    // from the zone's centre, inside the radius of 3, and about 9.1 from the goal, so ending
    // within 2.5 of the goal means it really went.
    AI& ranger = Spawn("npc_ranger", {1, 0, 1});
    Seconds(0.2);
    EXPECT_EQ(trigger.sentCount, 1);
    EXPECT_TRUE(ranger.followed);
    EXPECT_TRUE(ranger.orderedMove);
    Seconds(4);
    EXPECT_LT(eng::Distance(Flat(ranger.transform().position()), eng::Vec3{10, 0, 0}), 2.5f);
    EXPECT_EQ(trigger.arrivedNpcs.size(), 1u);
    EXPECT_EQ(trigger.sentCount, 1);  // once per NPC
}

TEST_F(NpcTest, RegistrySendsOnlyFollowersToAPoint) {
    AI& follower = Quiet("npc_ranger", {0, 0, 0});
    AI& guard = Quiet("npc_ranger", {3, 0, 0});
    follower.followPlayer = true;
    Obj("NPC Manager").GetComponent<shooter::NpcRegistry>()->SendFollowersTo({5, 0, 5}, true);
    EXPECT_TRUE(follower.orderedMove);
    EXPECT_EQ(Field(follower, "startPosition"), Json::array({5.0, 0.0, 5.0}));
    EXPECT_FALSE(guard.orderedMove);
}

TEST_F(NpcTest, DebugMarkersAreDrawnOnlyWhenAsked) {
    auto* draw = engine->service<eng::DebugDraw>();
    ASSERT_NE(draw, nullptr);
    draw->SetEnabled(true);
    AI& ai = Quiet("npc_poacher", {2, 0, 3});
    Frames(1);
    EXPECT_TRUE(draw->shapes().empty());

    const std::string self = "#" + std::to_string(ai.gameObject().serial());
    ASSERT_TRUE(console->Execute("set " + self + ":AI.drawDebugGizmos true").value("ok", false));
    Frames(1);
    using K = eng::DebugShape::Kind;
    const eng::Vec3 pos = ai.transform().position();
    const eng::Vec3 eye = pos + eng::Vec3{0, ai.eyeHeight, 0};
    auto shapes = draw->shapes();
    ASSERT_EQ(shapes.size(), 7u);  // no target: no yellow target line
    EXPECT_EQ(shapes[0].kind, K::Sphere);
    EXPECT_EQ(shapes[0].color, eng::Color::Yellow());
    EXPECT_EQ(shapes[0].a, pos);
    EXPECT_FLOAT_EQ(shapes[0].radius, 0.2f);
    EXPECT_EQ(shapes[1].color, eng::Color::Red());
    EXPECT_EQ(shapes[2].kind, K::Line);  // from the eye to the origin: no aim taken yet
    EXPECT_EQ(shapes[2].b, eng::Vec3{});
    EXPECT_EQ(shapes[2].color, eng::Color::Red());  // the ground is in the way
    EXPECT_EQ(shapes[4].color, eng::Color::Green());
    EXPECT_EQ(shapes[5].color, eng::Color::Blue());
    EXPECT_LT(eng::Distance(shapes[5].a, eye), ai.agent->radius + 1e-4f);
    // The first start is at most one agent radius from the eye and the two are two radii apart, so
    // the second is at least one radius away from the eye.
    EXPECT_NEAR(eng::Distance(shapes[5].a, shapes[6].a), 2 * ai.agent->radius, 1e-4f);

    ai.target = &Player();
    // Five units from the eye at the same height, so the line runs level above the flat ground and
    // shape 2 turns from red to green.
    ai.lastVisibleTargetPosition = eye + eng::Vec3{0, 0, -5};  // open air
    Frames(1);
    shapes = draw->shapes();
    // The target line adds one shape, 7 + 1 = 8, and takes index 4, where the green one was
    // before.
    ASSERT_EQ(shapes.size(), 8u);
    EXPECT_EQ(shapes[2].color, eng::Color::Green());
    EXPECT_EQ(shapes[4].kind, K::Line);
    EXPECT_EQ(shapes[4].color, eng::Color::Yellow());

    ASSERT_TRUE(console->Execute("set " + self + ":AI.drawDebugGizmos false").value("ok", false));
    Frames(1);
    EXPECT_TRUE(draw->shapes().empty());
}
