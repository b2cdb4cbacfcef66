// A pack of eight raptors (the game's own template) started on one spot and
// chasing a player who walks away keeps apart: after 5 s no two are closer
// than their radius, and every one is still on the chase.
#include "../level/level_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "platform/engine/terrain.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/services/nav/navigation_service.h"

using namespace leveltest;
using app::Json;

namespace {

// Builds the smallest scene the chase needs: level ground with a collider, the score keeper and
// the player. The raptors are not listed here; the test instantiates them after the load, once it
// has the terrain, whose height it needs to place them.
Json PackScene() {
    Json objects = Json::array();
    objects.push_back({{"name", "Terrain"},
                       {"components",
                        {{{"kind", "Terrain"},
                          {"fields",
                           {{"size", {90, 90}},
                            {"resolution", 65},
                            {"hillHeight", 0},
                            {"flatRadius", 45},
                            {"shoreWidth", 5},
                            {"waterLevel", -20},
                            {"shoreDepth", 1}}}},
                         {{"kind", "TerrainCollider"}}}}});
    objects.push_back({{"name", "GameMaster"}, {"components", {{{"kind", "ScoreManager"}}}}});
    // The huge hit points keep the player from being killed during the five seconds, however often
    // the pack bites, so the chase has a target to the end.
    objects.push_back(
        {{"name", "Player"},
         {"tag", "Player"},
         {"components", {{{"kind", "FpsPlayer"}, {"fields", {{"hitPoints", 1e9}, {"maxHitPoints", 1e9}}}}}}});
    return Json{{"name", "RaptorPack"},
                {"settings", {{"navigation", {{"cellSize", 0.3}, {"agentRadius", 0.5}, {"tileSizeCells", 64}}}}},
                {"objects", objects}};
}

class RaptorPack : public LevelTest {
protected:
    void SetUp() override { Boot(PRIMEVAL_ASSETS); }
};

}  // namespace

TEST_F(RaptorPack, EightRaptorsChasingThePlayerKeepTheirRadiusApart) {
    const std::string path = (dir.path / "pack.json").string();
    std::ofstream(path) << PackScene().dump();
    std::string err;
    ASSERT_TRUE(engine->loader().LoadSceneFileNow(path, err)) << err;
    const eng::Terrain* terrain = engine->objects().FindFirst<eng::Terrain>();
    const eng::NavigationService* nav = engine->service<eng::NavigationService>();
    ASSERT_TRUE(terrain && nav && nav->mesh()) << "the pack scene has no terrain or no navigation mesh";
    const float ground = terrain->HeightAt(0, 0);
    // Writes the console's vector text with y on the terrain surface and z at 0, so the player
    // only ever moves along X.
    auto at = [&](float x) { return "[" + std::to_string(x) + ", " + std::to_string(ground) + ", 0]"; };
    Run("set Player.position " + at(0));
    Frames(1);

    std::vector<eng::GameObject*> pack;
    for (int i = 0; i < 8; ++i) {
        // Even raptors start at x = -20 and odd ones at -19.98, so four share each exact point.
        // The test thus covers agents with zero distance between them, where no direction apart
        // can be read from their positions.
        eng::GameObject* r = engine->loader().Instantiate(
            "raptor", {-20.0f + 0.02f * static_cast<float>(i % 2), ground, 0}, eng::Quat::Identity(), &err);
        ASSERT_NE(r, nullptr) << err;
        pack.push_back(r);
    }
    ASSERT_TRUE(nav->IsOnMesh({-20, ground, 0})) << "the pack's start is not on the mesh";
    // One radius stands for the whole pack because all eight come from the same template.
    const float radius = pack[0]->GetComponent<eng::NavAgent>()->radius;
    ASSERT_TRUE(pack[0]->GetComponent<eng::NavAgent>()->keepApart);

    // The player walks away along +X at 4 units per second, slower than the chase.
    for (int frame = 0; frame < 300; ++frame) {
        // The last frame gives 4 * 299 / 60, about 19.93.
        const float x = 4.0f * static_cast<float>(frame) / 60.0f;
        Run("set Player.position " + at(x));
        Frames(1);
    }
    // Read back after the last frame, so the distances below use where the player really ended.
    const eng::Vec3 player = engine->objects().Find("Player")->transform().position();
    float closest = 1e9f;
    for (size_t i = 0; i < pack.size(); ++i) {
        const eng::Vec3 a = pack[i]->transform().position();
        EXPECT_TRUE(pack[i]->GetComponent<eng::NavAgent>()->isOnNavMesh());
        // The chase starts 20 units behind, so ending under 16 means a raptor gained on the
        // player. One left standing at -20 would be almost 40 away.
        EXPECT_LT(eng::Distance(a, player), 16.0f) << "raptor " << i << " gave up the chase";
        for (size_t j = i + 1; j < pack.size(); ++j) {
            const eng::Vec3 b = pack[j]->transform().position();
            // Only the ground-plane distance counts; a difference in height must not pass for
            // separation. The positions are those after the final frame, so overlaps on the way
            // are not measured.
            closest = std::min(closest, std::hypot(a.x - b.x, a.z - b.z));
        }
    }
    EXPECT_GE(closest, radius);
}
