// The "Desert" level and the deer of "Tropical", on the real assets, through
// the console.
#include <cmath>

#include "level_fixture.h"

using namespace leveltest;
using app::Json;

namespace {

class CreatureLevelTest : public LevelTest {
protected:
    void SetUp() override { Boot(app::DefaultAssetsRoot()); }
    eng::Vec3 At(const std::string& obj) {
        Json p = Value(obj + ".position");
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
    size_t Count(const std::string& tag) { return Run("find tag " + tag)["objects"].size(); }
};

}  // namespace

TEST_F(CreatureLevelTest, DesertHasTheLevelObjectsEnemiesOnPatrolAndASentry) {
    Run("load Desert");
    EXPECT_EQ(Count("Player"), 1u);
    for (int i = 1; i <= 20; ++i) Run("inspect Waypoint" + std::to_string(i));
    EXPECT_EQ(Count("SpawnPoint"), 8u);
    EXPECT_GE(Value("WaveSpawner:WaveSpawner.waves").size(), 3u);
    // The hostile enemies pay through the store on "GameMaster".
    EXPECT_EQ(Value("GameMaster:ScoreManager.score"), 0);
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    // Raiders on patrol from the start, a deer herd with its own waypoints.
    EXPECT_EQ(Count("Enemy"), 3u);
    EXPECT_EQ(Count("DeerWaypoint"), 10u);
    EXPECT_GE(Count("Deer"), 3u);
    Json log = Run("log")["lines"];
    bool built = false;
    for (const Json& l : log) built |= l["text"].get<std::string>().rfind("Navigation mesh built in", 0) == 0;
    EXPECT_TRUE(built);
    // The first raider walks towards a waypoint on the mesh.
    Run("set Player.position [0, 1, 0]");
    Run("seconds 2");
    EXPECT_EQ(Run("agent Raider1")["onMesh"], true);
    EXPECT_EQ(Value("Raider1:ClipAnimation.playingClips")[0], "walk");
    // The watchtower sentry turns to a raider that comes into its volume.
    EXPECT_EQ(LogCount("Enemy"), 0u);
    const eng::Vec3 tower = At("Watchtower");
    Run("set Raider1.position [" + std::to_string(tower.x + 12) + ", " + std::to_string(tower.y) + ", " +
        std::to_string(tower.z) + "]");
    Run("frames 3");
    EXPECT_EQ(LogCount("Enemy"), 1u);
    const double yaw = Value("Watchtower/Sentry.rotation")[1].get<double>();
    EXPECT_NEAR(std::fmod(yaw + 360.0, 360.0), 90.0, 1.0);
}

TEST_F(CreatureLevelTest, TropicalDeerGrazeByTheirTenWaypointsAwayFromThePlayersStart) {
    Run("load Tropical");
    const eng::Vec3 start = At("Player");
    for (int i = 1; i <= 10; ++i) {
        const eng::Vec3 w = At(std::to_string(i));
        EXPECT_GT(std::hypot(w.x - start.x, w.z - start.z), 100.0f) << i;
    }
    Json deer = Run("find tag Deer")["objects"];
    ASSERT_GE(deer.size(), 3u);
    Run("seconds 3");
    for (const Json& d : deer) {
        const std::string id = "#" + std::to_string(d["id"].get<uint64_t>());
        EXPECT_EQ(Run("agent " + id)["onMesh"], true) << id;
        // Roaming (walking, or standing at a waypoint), not fleeing: the player is far.
        EXPECT_LE(Run("anim " + id)["params"]["AnimState"].get<int>(), 1) << id;
    }
}
