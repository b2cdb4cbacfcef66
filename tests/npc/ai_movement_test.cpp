#include <vector>

#include "npc_fixture.h"

using namespace npctest;

namespace {

// A group of waypoints `spacing` apart along +x from `start`, made at run time.
shooter::WaypointGroup& MakeGroup(eng::Engine& engine, int count, eng::Vec3 start, float spacing) {
    eng::GameObject& root = engine.objects().Create("Group" + std::to_string(count));
    for (int i = 0; i < count; ++i) {
        eng::GameObject& w = engine.objects().Create("P" + std::to_string(i + 1), &root.transform());
        w.transform().SetPosition(start + eng::Vec3{spacing * static_cast<float>(i), 0, 0});
    }
    return root.AddComponent<shooter::WaypointGroup>();
}

}  // namespace

class PatrolTest : public NpcTest {
protected:
    // A poacher at the group's first waypoint, patrolling it (running).
    AI& Patroller(shooter::WaypointGroup& group, bool once = false) {
        AI& ai = Spawn("npc_poacher", group.At(0)->position() + eng::Vec3{0, 0, -5});
        ai.waypointGroup = &group;
        ai.firstWaypoint = 1;
        ai.walkOnPatrol = false;
        ai.patrolOnce = once;
        ai.factionNum = 7;  // seeks nobody but the player, who stays out of range
        ai.SpawnNPC();
        return ai;
    }
    // The waypoints headed for, as indices, sampled every pass until `seconds` passed.
    std::vector<int> Route(AI& ai, shooter::WaypointGroup& group, double seconds) {
        std::vector<int> route;
        for (int i = 0; i < static_cast<int>(seconds / 0.3); ++i) {
            eng::GameObject* w = AiTestAccess::CurWayPoint(ai);
            const int n = w ? group.IndexOf(&w->transform()) : -1;
            if (route.empty() || route.back() != n) route.push_back(n);
            Seconds(0.3);
        }
        return route;
    }
};

TEST_F(PatrolTest, PatrolsWalkTheGroupBackAndForth) {
    PlacePlayer({0, 0.2, -44});
    shooter::WaypointGroup& four = MakeGroup(*engine, 4, {-9, 0, 0}, 6);
    AI& ai = Patroller(four);
    const std::vector<int> route = Route(ai, four, 14);
    const std::vector<int> expected = {0, 1, 2, 3, 2, 1, 0, 1};
    ASSERT_GE(route.size(), expected.size());
    EXPECT_EQ(std::vector<int>(route.begin(), route.begin() + static_cast<long>(expected.size())), expected);
    // A spawned NPC runs to its first waypoint only; this one was not spawned.
    EXPECT_FALSE(ai.walkOnPatrol);

    shooter::WaypointGroup& two = MakeGroup(*engine, 2, {-9, 0, 20}, 7);
    AI& other = Patroller(two);
    const std::vector<int> pair = Route(other, two, 8);
    ASSERT_GE(pair.size(), 4u);
    EXPECT_EQ(std::vector<int>(pair.begin(), pair.begin() + 4), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(PatrolTest, OneWaypointOrPatrolOnceEndsInStandingWatchThere) {
    PlacePlayer({0, 0.2, -44});
    shooter::WaypointGroup& one = MakeGroup(*engine, 1, {5, 0, 5}, 0);
    AI& single = Patroller(one);
    Seconds(3);
    EXPECT_LT(eng::Distance(Flat(single.transform().position()), Flat(one.At(0)->position())), 2.5f);
    EXPECT_EQ(Field(single, "startPosition"), Json::array({5.0, 0.0, 5.0}));
    EXPECT_FLOAT_EQ(FloatField(single, "speedAmt"), 0);  // stopped at its post

    shooter::WaypointGroup& line = MakeGroup(*engine, 3, {-10, 0, 20}, 6);
    AI& once = Patroller(line, true);
    std::vector<int> route = Route(once, line, 6);
    EXPECT_EQ(route, (std::vector<int>{0, 1, 2}));
    // Stands watch at the last one: the post is the last waypoint's position.
    EXPECT_EQ(Field(once, "startPosition"), Json::array({2.0, 0.0, 20.0}));
}

TEST_F(PatrolTest, ThePassThatReachesAWaypointStillHeadsForIt) {
    PlacePlayer({0, 0.2, -44});
    shooter::WaypointGroup& group = MakeGroup(*engine, 3, {-6, 0, 0}, 6);
    AI& ai = Spawn("npc_poacher", group.At(0)->position());
    ai.factionNum = 7;
    ai.waypointGroup = &group;
    ai.firstWaypoint = 1;
    ai.SpawnNPC();  // the first pass runs inside: already within reach of P1
    EXPECT_EQ(Name(AiTestAccess::CurWayPoint(ai)), "P2");
    EXPECT_LT(eng::Distance(Flat(Destination(ai)), Flat(group.At(0)->position())), 0.6f);
    Seconds(0.35);
    EXPECT_LT(eng::Distance(Flat(Destination(ai)), Flat(group.At(1)->position())), 0.6f);
}

TEST_F(NpcTest, FollowerWalksRunsAndKeepsRunningForTwoSeconds) {
    AI& ai = Spawn("npc_ranger", {0, 0, 0});
    ai.followPlayer = true;
    const float walk = ai.walkSpeed, run = ai.runSpeed;
    HoldPlayer(ai, {2.6f, 0.2f, 0}, 2.5);  // 2 s after it last had to run
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), walk);
    HoldPlayer(ai, {5.1f, 0.2f, 0}, 0.7);
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), run);
    const float ranAt = FloatField(ai, "lastRunTime");
    HoldPlayer(ai, {3.0f, 0.2f, 0}, 1.5);  // closer, but within 2 s of the last run
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), run);
    HoldPlayer(ai, {3.0f, 0.2f, 0}, 1.0);
    EXPECT_GT(Now(), ranAt + 2);
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), walk);
    // Within reach it stops.
    HoldPlayer(ai, {1.5f, 0.2f, 0}, 0.7);
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), 0);
    EXPECT_EQ(AnimState(ai), 0);
}

TEST_F(NpcTest, UseTogglesFollowingAtMostEveryHalfSecondAndCountsTowardsTheJoke) {
    AI& ai = Spawn("npc_ranger", {1, 0, -25});
    Seconds(1);
    ai.CommandNPC();
    EXPECT_TRUE(ai.followPlayer);
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_follow", 0), 0u);
    EXPECT_TRUE(ai.isTurning());  // turns to the player
    Seconds(0.3);
    ai.CommandNPC();  // too soon: only counts towards the joke
    EXPECT_TRUE(ai.followPlayer);
    EXPECT_EQ(Field(ai, "jokeCount"), 2);
    Seconds(0.3);
    ai.CommandNPC();  // 0.6 s after the accepted one
    EXPECT_FALSE(ai.followPlayer);
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_stay", 0), 0u);
    EXPECT_EQ(Field(ai, "startPosition"), eng::Codec<eng::Vec3>::Save(ai.transform().position()));

    // Rapid uses: the 34th in a row plays a joke; lines wait until it is over.
    for (int use = 4; use <= 33; ++use) {
        Seconds(0.1);
        ai.CommandNPC();
    }
    EXPECT_EQ(Field(ai, "jokeCount"), 33);
    Seconds(0.1);
    ai.CommandNPC();
    EXPECT_EQ(Field(ai, "jokeCount"), 0);
    EXPECT_FLOAT_EQ(FloatField(ai, "jokePlaying"), Now());
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_joke", 0), 0u);
    Seconds(0.6);
    const bool followingBefore = ai.followPlayer;
    ai.CommandNPC();  // toggles, but says nothing over the joke
    EXPECT_NE(ai.followPlayer, followingBefore);
    EXPECT_EQ(ai.vocalFx->clip.name.rfind("npc_joke", 0), 0u);

    // A pause longer than 0.5 s starts the count again.
    Seconds(1);
    ai.CommandNPC();
    EXPECT_EQ(Field(ai, "jokeCount"), 0);
}

TEST_F(NpcTest, UseCommandIsOnlyForFriendlyFollowersThroughThePlayersUseAction) {
    // The player looks along +z at an NPC 2 units ahead.
    PlacePlayer({0, 0.2, -10});
    AI& ranger = Spawn("npc_ranger", {0, 0, -8}, 180);
    Seconds(0.5);
    auto& player = PlayerHealth();
    EXPECT_TRUE(player.UseObject());
    EXPECT_TRUE(ranger.followPlayer);
    ranger.followOnUse = false;
    Seconds(0.6);
    EXPECT_FALSE(player.UseObject());
    EXPECT_TRUE(ranger.followPlayer);
}

TEST_F(NpcTest, MoveOrdersRunToThePostAndTravelWaitsForTheShot) {
    AI& ai = Spawn("npc_ranger", {0, 0, 0});
    Seconds(0.5);
    ai.GoToPosition({10, 0, 5}, false);
    EXPECT_TRUE(ai.cancelRotate);
    EXPECT_FALSE(ai.orderedMove);
    Seconds(0.4);
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), ai.walkSpeed);  // walks back to its new post

    SetField(ai, "attackFinished", false);  // a shot under way
    ai.agent->ResetPath();
    ai.GoToPosition({-10, 0, 5}, true);
    Seconds(0.4);
    EXPECT_FALSE(ai.agent->hasPath());  // the order was dropped
    SetField(ai, "attackFinished", true);
    Seconds(0.4);
    EXPECT_TRUE(ai.agent->hasPath());  // the next pass gives it again
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), ai.runSpeed);
    EXPECT_LT(eng::Distance(Flat(Destination(ai)), eng::Vec3{-10, 0, 5}), 0.6f);
    Seconds(6);
    EXPECT_LT(eng::Distance(Flat(ai.transform().position()), eng::Vec3{-10, 0, 5}), 2.5f);
    EXPECT_FLOAT_EQ(FloatField(ai, "speedAmt"), 0);
}

TEST_F(NpcTest, FootstepsFollowTheStepIntervalAndStopWhenStanding) {
    AI& ai = Spawn("npc_ranger", {0, 0, 0});
    Seconds(0.5);
    EXPECT_FLOAT_EQ(FloatField(ai, "stepInterval"), -1);
    ai.GoToPosition({0, 0, 20}, true);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(FloatField(ai, "stepInterval"), ai.runStepTime);
    const eng::AudioSource* steps = nullptr;
    for (eng::AudioSource* s : ai.gameObject().GetComponentsInChildren<eng::AudioSource>())
        if (s != ai.vocalFx.get()) steps = steps ? steps : s;
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->clip.name.rfind("leafstep", 0), 0u);
}
