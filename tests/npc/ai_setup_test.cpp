/*
 * Takes an NPC controller through enabling, a random stay, a spawner's orders, a start off the
 * navigation mesh, a faction change and its death, and checks the state each one leaves. Enabling
 * sets the NPC up and picks its patrol, and a later SpawnNPC call can replace those orders or
 * start an NPC that could not start before. Routine, log and score totals belong to the running
 * engine or a shared store, so the tests read them first and compare the difference.
 */
#include <set>

#include "npc_fixture.h"
#include "level/score_manager.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/npc_spawner.h"

using namespace npctest;

namespace {

// `before` must be read ahead of the spawn, as the count covers the whole engine. Both values are
// unsigned: a total below `before` wraps round to a huge number, which still fails an equality
// check.
size_t LiveRoutinesOf(eng::Engine& engine, size_t before) { return engine.routines().liveCount() - before; }

}  // namespace

TEST_F(NpcTest, EnableTakesItsReferencesAndOverridesTheDesignersPatrol) {
    // "Placed" names the second group and waypoint 4 in the scene; enabling
    // takes the first group and a random first waypoint instead.
    AI& placed = *Obj("Placed").GetComponent<AI>();
    EXPECT_EQ(placed.waypointGroup.get(), Obj("Patrol").GetComponent<shooter::WaypointGroup>());
    EXPECT_EQ(placed.playerObj.get(), &Player());
    EXPECT_EQ(placed.playerPlacement.get(), &Player());
    EXPECT_EQ(placed.movementComponent.get(), &Movement());
    EXPECT_NE(placed.weaponsManager.get(), nullptr);
    EXPECT_EQ(placed.objectWithAnims.get(), &placed.gameObject());
    EXPECT_EQ(placed.animationController.get(), placed.GetComponent<eng::AnimatorComponent>());
    EXPECT_EQ(placed.searchMask.bits, 1059841u);
    EXPECT_FLOAT_EQ(placed.attackedTime, -16);
    // Equal for an ordinary NPC; for a hunter they part, with attackRange at 2048 while
    // attackRangeAmt stays at 40.
    EXPECT_FLOAT_EQ(placed.attackRangeAmt, placed.attackRange);
    EXPECT_EQ(placed.colliders.size(), 1u);
    EXPECT_EQ(placed.registryComponent.get(), Obj("NPC Manager").GetComponent<shooter::NpcRegistry>());
    EXPECT_TRUE(placed.registryComponent->IsRegistered(placed));
    ASSERT_TRUE(placed.vocalFx);
    EXPECT_FLOAT_EQ(placed.vocalFx->maxDistance, 10);
    EXPECT_FLOAT_EQ(placed.vocalFx->dopplerLevel, 0);
    EXPECT_EQ(placed.vocalFx->rolloff, eng::AudioRolloff::Linear);

    // With even draws, 40 tries miss a given one of four numbers with a chance of 0.75^40, about 1
    // in 100,000. The exact set also catches a 0 or a 5, since waypoint numbers count from 1.
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) drawn.insert(Spawn("npc_poacher", {0, 0, 0}).firstWaypoint);
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(NpcTest, EnablingAgainReusesItsTwoAudioSources) {
    AI& ai = Spawn("npc_ranger", {0, 0, 0});
    // Counts through the children too, so a source added below the NPC's own object shows up as
    // well.
    const auto count = [&] { return ai.gameObject().GetComponentsInChildren<eng::AudioSource>().size(); };
    const size_t before = count();
    // Switching off and on runs the enable set-up again; if it did not find its earlier sources,
    // each cycle would add more.
    ai.SetEnabled(false);
    ai.SetEnabled(true);
    EXPECT_EQ(count(), before);
}

TEST_F(NpcTest, RandomSpawnChanceDecidesWhetherTheNpcStays) {
    struct Case {
        float chance;
        bool stays;
    };
    // 1 and 0 are the ends of the range, and 1.5 and -0.5 must act like the nearer end. None of
    // the four leaves anything to luck, so one NPC per case is enough.
    for (const Case c : {Case{1, true}, Case{1.5f, true}, Case{0, false}, Case{-0.5f, false}}) {
        SCOPED_TRACE(c.chance);
        AI& ai = Spawn("npc_ranger", {0, 0, 0});
        ai.randomSpawnChance = c.chance;
        // The reference turns false once the object is destroyed, while `ai` is a plain C++
        // reference and may be used only if the NPC stayed.
        eng::ObjectRef obj = &ai.gameObject();
        Frames(2);
        EXPECT_EQ(static_cast<bool>(obj), c.stays);
        auto* registry = Obj("NPC Manager").GetComponent<shooter::NpcRegistry>();
        if (c.stays) {
            EXPECT_TRUE(registry->IsRegistered(ai));
        }
    }
}

TEST_F(NpcTest, SpawnerRunsSpawnNpcASecondTimeWithItsOwnOrders) {
    eng::GameObject& spawnerObj = engine->objects().Create("Spawner");
    spawnerObj.transform().SetPosition({0, 0, 0});
    auto& spawner = spawnerObj.AddComponent<shooter::NpcSpawner>();
    spawner.npcTemplate = {"npc_poacher"};
    spawner.waypointGroup = Obj("Camp").GetComponent<shooter::WaypointGroup>();
    spawner.firstWaypoint = 2;

    // Read before SpawnOne, because both the enable set-up and the spawner's own call happen
    // inside it.
    const size_t before = engine->routines().liveCount();
    eng::GameObject* obj = spawner.SpawnOne();
    ASSERT_NE(obj, nullptr);
    AI& ai = *obj->GetComponent<AI>();
    // The enable set-up chose a patrol on "Patrol"; the spawner's call
    // stopped it and chose again: its group, waypoint 2, running there.
    EXPECT_TRUE(ai.spawned);
    EXPECT_EQ(ai.spawnerComponent.get(), &spawner);
    EXPECT_EQ(ai.waypointGroup.get(), spawner.waypointGroup.get());
    EXPECT_EQ(Name(AiTestAccess::CurWayPoint(ai)), "C2");
    EXPECT_FALSE(ai.walkOnPatrol);
    EXPECT_TRUE(ai.orderedMove);
    EXPECT_EQ(Field(ai, "startPosition"), Json::array({25.0, 0.0, 25.0}));
    EXPECT_EQ(LiveRoutinesOf(*engine, before), 2u);  // footsteps and one patrol, nothing of the first call
    EXPECT_EQ(spawner.aliveCount(), 1);
}

TEST_F(NpcTest, HunterTakesThePlayerAndKeepsItsSightRange) {
    eng::GameObject& spawnerObj = engine->objects().Create("Hunters");
    auto& spawner = spawnerObj.AddComponent<shooter::NpcSpawner>();
    spawner.npcTemplate = {"npc_ranger"};  // faction 1 in the template
    spawner.huntPlayer = true;
    eng::GameObject* obj = spawner.SpawnOne();
    ASSERT_NE(obj, nullptr);
    AI& ai = *obj->GetComponent<AI>();
    EXPECT_TRUE(ai.huntPlayer);
    // Hunting moves the ranger out of its template's faction 1 into 2, whose target search takes
    // the player first.
    EXPECT_EQ(ai.factionNum, 2);
    EXPECT_EQ(ai.target.get(), &Player());
    // The aim point is this far above the player's position: a quarter of the capsule height, as
    // when sight aims at the body.
    EXPECT_FLOAT_EQ(ai.targetEyeHeight, 0.25f * Movement().capsuleHeight);
    EXPECT_FLOAT_EQ(ai.attackRange, 2048);
    EXPECT_FLOAT_EQ(ai.attackRangeAmt, 40);  // the template's range, not 2048
    EXPECT_TRUE(ai.orderedMove);
    // Flattened on both sides, so a height difference between mesh and player does not count. No
    // frame has run since SpawnOne, so the destination must be set within that call.
    EXPECT_EQ(Flat(ai.agent->destination()), Flat(Player().transform().position()));
}

TEST_F(NpcTest, OffTheMeshTheNpcStaysInertUntilSpawnedAgainOnIt) {
    const size_t logBefore = engine->log().CountOf(AI::kNoNavMeshLine);
    const size_t before = engine->routines().liveCount();
    AI& ai = Spawn("npc_poacher", {300, 0, 300});
    EXPECT_EQ(engine->log().CountOf(AI::kNoNavMeshLine), logBefore + 1);
    EXPECT_EQ(engine->routines().liveCount(), before);
    Seconds(1);
    // Checked again after a second, to catch a routine that starts late instead of at the spawn.
    EXPECT_EQ(engine->routines().liveCount(), before);

    ai.transform().SetPosition({0, 0, 0});
    Frames(2);  // the agent joins the mesh where it now stands
    ai.SpawnNPC();
    EXPECT_GT(engine->routines().liveCount(), before);
    // The time is that of this call, not of the failed start more than a second earlier.
    EXPECT_FLOAT_EQ(FloatField(ai, "spawnTime"), Now());
}

TEST_F(NpcTest, FactionChangeClearsTheTargetButNotItsController) {
    AI& a = Quiet("npc_ranger", {0, 0, 0});
    AI& b = Quiet("npc_poacher", {5, 0, 0});
    a.target = &b.gameObject();
    a.TargetAIComponent = &b;
    a.ChangeFaction(3);
    EXPECT_EQ(a.factionNum, 3);
    // Only the target is cleared, so a controller in TargetAIComponent does not prove that there
    // is a current target.
    EXPECT_FALSE(a.target);
    EXPECT_EQ(a.TargetAIComponent.get(), &b);
}

// A wave's hunters are tagged "Enemy" like its creatures; the player's kill of
// one pays a hostile enemy's 50 coins, once. Another NPC's kill, and an NPC
// that is no wave's foe, pay nothing.
TEST_F(NpcTest, AHunterThePlayerKillsPaysTheEnemyRewardOnce) {
    level::ScoreManager& store = engine->objects().Create("GameManager").AddComponent<level::ScoreManager>();
    Frames(1);
    AI& ranger = Quiet("npc_ranger", {20, 0, 0});
    // The second and third rows each change one thing in the first, the killer or the tag, so the
    // 50 coins depend on both.
    const struct {
        const char* what;
        const char* tag;
        bool byPlayer;
        int paid;
    } cases[] = {
        {"a hunter, the player's kill", "Enemy", true, 50},
        {"a hunter another NPC brought down", "Enemy", false, 0},
        {"a placed NPC, no wave's foe", "Untagged", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI& npc = Quiet("npc_poacher", {0, 0, 10});
        npc.gameObject().SetTag(c.tag);
        shooter::CharacterDamage& body = *npc.GetComponent<shooter::CharacterDamage>();
        eng::GameObject& killer = c.byPlayer ? Player() : ranger.gameObject();
        // The score carries over between rows: the second starts at 50 and must end at 50, a
        // difference of 0.
        const int before = store.score;
        // One point more than the body has left kills in a single hit, whatever the template's hit
        // points are.
        body.ApplyDamageFrom(body.hitPoints + 1, &killer);
        ASSERT_TRUE(body.dead);
        body.ApplyDamageFrom(100, &killer);  // a shot into the body
        npc.OnKilled();                      // told twice, still paid once
        Frames(1);
        EXPECT_EQ(store.score - before, c.paid);
    }
}
