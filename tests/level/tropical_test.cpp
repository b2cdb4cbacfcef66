// End to end on the real "Tropical" level, through the console only.
#include <cmath>
#include <fstream>

#include "platform/engine/prop_scatter.h"
#include "platform/services/nav/nav_obstacle.h"
#include "platform/services/nav/navigation_service.h"

#include "level_fixture.h"

using namespace leveltest;
using app::Json;

namespace {

// Uses the real assets, so the names, counts and times below have to match the Tropical level's
// data.
class TropicalTest : public LevelTest {
protected:
    void SetUp() override { Boot(app::DefaultAssetsRoot()); }
};

}  // namespace

// Plays one full round: the first wave is killed, the panel appears and stops time, Next reloads
// the level, and the stored progress picks the second wave. Each stage relies on the one before
// it.
TEST_F(TropicalTest, WaveOneKilledShowsLevelCompleteAndNextSpawnsWaveTwo) {
    Json load = Run("load Tropical");
    EXPECT_EQ(load["scene"], "Tropical");
    // Keep the player out of the creatures' reach so the test decides the kills.
    Run("set Player.position [0, 1, 0]");
    Run("seconds 5.2");
    EXPECT_EQ(Value("WaveSpawner:WaveSpawner.State"), "SPAWNING");
    Run("seconds 3");
    ASSERT_EQ(Value("WaveSpawner:WaveSpawner.State"), "WAITING");
    Json enemies = Run("find tag Enemy")["objects"];
    // The later score rests on this count: 3 raptors at 20 coins each give 60.
    ASSERT_EQ(enemies.size(), 3u);  // "Raptor pack": three raptors
    for (const Json& e : enemies)
        for (int i = 0; i < 3; ++i) Run("call #" + std::to_string(e["id"].get<uint64_t>()) + ":DinoAi.ApplyDamage");
    // Found complete within 1 s of the 4.4 s removal, panel 2 s after that.
    double waited = 0;
    // Polls in steps of 0.1 s and gives up at 10 s, so a panel that never comes fails the check
    // below instead of looping forever.
    while (Value("GameManager:GameMaster.PanelName") != "LevelCompletPanel" && waited < 10) {
        Run("seconds 0.1");
        waited += 0.1;
    }
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "LevelCompletPanel");
    // The removal takes 4.4 s, the search adds 0 to 1 s and the panel 2 s, which makes 6.4 to 7.4
    // s. The limits leave a little room for the 0.1 s steps.
    EXPECT_GE(waited, 6.3);
    EXPECT_LE(waited, 7.6);
    // The panel name changes first; the canvas object and the time scale are checked a frame
    // later.
    Run("frames 1");
    EXPECT_TRUE(Value("Canvas/LevelCompletPanel.active").get<bool>());
    EXPECT_EQ(Run("time")["timeScale"], 0.0);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 60);

    Run("call GameManager:GameMaster.Next");
    // Counted in frames because the panel has set the time scale to 0. The reload brings it back
    // to 1.
    Run("frames 2");
    EXPECT_EQ(Run("scene")["scene"], "Tropical");
    EXPECT_EQ(Run("time")["timeScale"], 1.0);
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    Run("pref flush");
    // On disk, not only in memory.
    std::ifstream in(prefsPath());
    Json onDisk = Json::parse(in);
    // nextWave is an index from 0, so 1 means the second wave. CURRENTWAVE is the number shown to
    // the player, here 2.
    EXPECT_EQ(onDisk["entries"]["nextWave"]["int"], 1);
    EXPECT_EQ(onDisk["entries"]["CURRENTWAVE"]["int"], 2);
    // The reload has put the player back at the level's own start, so it is moved out of reach
    // again.
    Run("set Player.position [0, 1, 0]");
    Run("seconds 5.5");
    EXPECT_EQ(Value("Canvas/GamePlayPanel/LevelText:Text.text"), "Level: 2");
    bool tyrant = false;
    // The wave's name in the log shows that the reloaded spawner used the stored index and did not
    // begin again with the raptors.
    for (const Json& l : Json(Run("log")["lines"])) tyrant |= l["text"] == "Spawning Wave: Tyrant";
    EXPECT_TRUE(tyrant);
    Run("seconds 1");
    // Only a lower bound, since creatures are released one after another and the wave may still be
    // spawning.
    EXPECT_GE(Run("count tag Enemy")["count"].get<int>(), 1);
}

TEST_F(TropicalTest, LevelHasItsObjectsAndANavigationMesh) {
    Run("load Tropical");
    for (int i = 1; i <= 20; ++i) Run("inspect Waypoint" + std::to_string(i));
    EXPECT_EQ(Run("find tag Player")["objects"].size(), 1u);
    EXPECT_EQ(Run("find tag MainCamera")["objects"].size(), 1u);
    for (const char* panel :
         {"GamePlayPanel", "PausePanel", "GameOverPanel", "LevelCompletPanel", "CrossPromo", "LoadingSplash"})
        Run(std::string("inspect Canvas/") + panel);
    // Only the start of the log line is compared, as the build time that follows differs from run
    // to run.
    bool built = false;
    for (const Json& l : Json(Run("log")["lines"]))
        built |= l["text"].get<std::string>().rfind("Navigation mesh built in", 0) == 0;
    EXPECT_TRUE(built);
    // The first wave's raptors stand on the mesh and head somewhere.
    Run("set Player.position [0, 1, 0]");
    Run("seconds 7");
    Json enemies = Run("find tag Enemy")["objects"];
    // Guards the enemies[0] below.
    ASSERT_FALSE(enemies.empty());
    Json agent = Run("agent #" + std::to_string(enemies[0]["id"].get<uint64_t>()));
    EXPECT_EQ(agent["onMesh"], true);
}

TEST_F(TropicalTest, ScatteredPropsAreInTheNavigationMeshAndKeepTheLevelsPlacesClear) {
    Run("load Tropical");
    eng::GameObject* props = engine->objects().FindAnyByName("Props");
    ASSERT_NE(props, nullptr);
    const auto* scatter = props->GetComponent<eng::PropScatter>();
    ASSERT_NE(scatter, nullptr);
    // Every prop asked for found a place, even with the clearances checked below.
    EXPECT_EQ(scatter->placed, scatter->count);
    const eng::NavigationService* nav = engine->service<eng::NavigationService>();
    ASSERT_NE(nav->mesh(), nullptr);
    std::vector<eng::Vec3> places;  // the player's start, waypoints and spawn points
    for (const char* tag : {"Player", "Waypoint", "SpawnPoint"}) {
        std::vector<eng::GameObject*> tagged;
        engine->objects().FindAllWithTag(tag, tagged);
        for (eng::GameObject* o : tagged) places.push_back(o->transform().position());
    }
    // One player, 20 waypoints and 8 spawn points. If a tag went missing, the distance check would
    // pass while testing fewer places.
    ASSERT_EQ(places.size(), 1u + 20u + 8u);
    int obstacles = 0;
    for (eng::GameObject* p : props->transform().children()) {
        const eng::Vec3 at = p->transform().position();
        // Measured on the ground plane only, so a difference in terrain height cannot make up for
        // a prop that stands too close.
        for (const eng::Vec3& q : places) EXPECT_GE(std::hypot(at.x - q.x, at.z - q.z), 9.0f) << p->name();
        if (p->GetComponent<eng::NavObstacle>()) {
            ++obstacles;
            // Built after the props were placed: a trunk or a rock is a hole in the mesh.
            EXPECT_FALSE(nav->IsOnMesh(at + eng::Vec3{0, 0.3f, 0}, 0.5f)) << p->name();
        }
    }
    // Makes sure the mesh check above ran for more than half of the props, not just a few.
    EXPECT_GT(obstacles, scatter->count / 2);
}
