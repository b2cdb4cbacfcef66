// The "Jungle" level on the real assets, through the console: its level
// objects, the river and the dense trees with their paths, the ranger squad
// and the poacher patrol, the second wave's poacher hunters, and the
// armoury's way in.
#include <cmath>

#include "level_fixture.h"

using namespace leveltest;
using app::Json;

namespace {

class JungleTest : public LevelTest {
protected:
    void SetUp() override { Boot(app::DefaultAssetsRoot()); }
    size_t Count(const std::string& tag) { return Run("find tag " + tag)["objects"].size(); }
    Json Objects(const std::string& kind) { return Run("find kind " + kind)["objects"]; }
};

}  // namespace

TEST_F(JungleTest, HasTheLevelObjectsTheRiverTheTreesAndItsNpcs) {
    Run("load Jungle");
    EXPECT_EQ(Count("Player"), 1u);
    for (int i = 1; i <= 20; ++i) Run("inspect Waypoint" + std::to_string(i));
    EXPECT_EQ(Count("SpawnPoint"), 8u);
    EXPECT_EQ(Count("DeerWaypoint"), 10u);
    EXPECT_GE(Count("Deer"), 3u);
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    EXPECT_EQ(Value("\"NPC Manager:NpcRegistry.npcs\"").size(), 6u);  // the squad and the patrol

    // The river runs below the water across the map; its ford on the path north.
    const double water = Value("Water.position")[1].get<double>();
    for (const Json& p : Value("Terrain:Terrain.riverPath")) {
        const double x = p[0].get<double>(), z = p[1].get<double>();
        if (std::fabs(x) > 150) continue;  // the shore falls away at the edges anyway
        Json ray = Run("ray " + std::to_string(x) + " 30 " + std::to_string(z) + " 0 -1 0 60");
        bool ground = false;
        for (const Json& h : ray["hits"])
            if (h["object"] == "Terrain") {
                ground = true;
                EXPECT_LT(h["point"][1].get<double>(), water) << x << ", " << z;
            }
        EXPECT_TRUE(ground) << ray.dump();
    }
    // Dense trees, none in the water.
    const int placed = Value("Props:PropScatter.placed").get<int>();
    EXPECT_GE(placed, 1000);
    EXPECT_EQ(Value("Props:PropScatter.keepDry"), true);

    // The ranger squad by the start: friendly, at their post, following on use.
    for (int i = 1; i <= 3; ++i) {
        const std::string r = "Ranger" + std::to_string(i);
        EXPECT_EQ(Value(r + ":AI.factionNum"), 1) << r;
        EXPECT_EQ(Value(r + ":AI.followOnUse"), true) << r;
        EXPECT_EQ(Value(r + ":AI.standWatch"), true) << r;
        Json p = Value(r + ".position");
        EXPECT_LT(std::hypot(p[0].get<double>(), p[2].get<double>()), 10) << r;
    }
    // The debug view shows the NPCs' markers: seven or eight shapes each.
    Run("gizmos on");
    Run("frames 1");
    EXPECT_GE(Run("gizmos")["shapes"].size(), 6u * 7u);
    Run("gizmos off");

    // The poacher patrol walks the camp's waypoint group.
    EXPECT_EQ(Value("CampPatrol:WaypointGroup.wayPoints").size(), 4u);
    Run("seconds 3");
    for (int i = 1; i <= 3; ++i) {
        const std::string p = "Poacher" + std::to_string(i);
        EXPECT_EQ(Value(p + ":AI.factionNum"), 2) << p;
        EXPECT_EQ(Value(p + ":AI.standWatch"), false) << p;
        EXPECT_EQ(Run("agent " + p)["onMesh"], true) << p;
        EXPECT_EQ(Run("agent " + p)["hasPath"], true) << p;
    }
}

TEST_F(JungleTest, TheSecondWaveSendsTwoPoacherHuntersAfterThePlayer) {
    Run("pref set nextWave 1");
    Run("load Jungle");
    EXPECT_EQ(Value("WaveSpawner:WaveSpawner.waves[1].enemy"), "poacher_hunters");
    Run("seconds 7.5");  // the pause between waves, then the spawner's batch
    Json hunters = Run("find tag Enemy")["objects"];
    ASSERT_EQ(hunters.size(), 2u);
    for (const Json& h : hunters) {
        const std::string id = "#" + std::to_string(h["id"].get<uint64_t>());
        EXPECT_EQ(Value(id + ":AI.huntPlayer"), true) << id;
        EXPECT_EQ(Value(id + ":AI.factionNum"), 2) << id;
        EXPECT_EQ(Value(id + ":AI.spawned"), true) << id;
        EXPECT_EQ(Run("agent " + id)["hasPath"], true) << id;
    }
    EXPECT_EQ(Value("WaveSpawner:WaveSpawner.state"), "WAITING");
}

TEST_F(JungleTest, TheArmourysJungleButtonLoadsIt) {
    Run("load Inventory");
    Run("call Canvas/Armoury:WeaponSwitch.PlayJungle");
    Run("frames 2");
    EXPECT_EQ(Run("scene")["scene"], "Jungle");
    EXPECT_EQ(Count("Player"), 1u);
}
