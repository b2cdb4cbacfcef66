// Enemy benchmarks: what a phone frame costs with N hostile creatures
// (EnemyAi on the clip player). Every enemy looks up the on-screen health
// and blood markers by kind every frame, so this row shows that those
// lookups stay cheap as the scene grows. Simulation only; nothing is drawn.
//
//   Level_EnemyStress/<N>   N enemies patrolling twenty waypoints on a
//                           generated plain, the player walking a circle
//                           through them so some chase and attack
//
// The frames also count heap allocations (allocs_per_frame); the steady
// state should make none. Relies on assets/templates/enemy.json.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "bench/game_bench.h"
#include "platform/engine/snap_to_ground.h"
#include "platform/engine/terrain.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/services/nav/navigation_service.h"

namespace bench {
namespace {

constexpr float kPi = 3.14159265f;

// The stress scene's player: walks a circle of radius 60 round the origin,
// one turn per 20 s, so the enemies near its path chase and attack it.
class EnemyBenchWalker : public eng::Component {
public:
    float walked = 0;  // seconds
    static void Describe(eng::TypeBuilder<EnemyBenchWalker>& t) { t.state("walked", &EnemyBenchWalker::walked); }
    void Start() override { terrain_ = engine().objects().FindFirst<eng::Terrain>(); }
    void Update() override {
        walked += static_cast<float>(engine().time().deltaTime);
        const float a = walked * 2 * kPi / 20;
        const float x = 60 * std::cos(a), z = 60 * std::sin(a);
        transform().SetPosition({x, terrain_ ? terrain_->HeightAt(x, z) : 0, z});
    }

private:
    const eng::Terrain* terrain_ = nullptr;
};

// A plain with the level objects an enemy looks up: twenty waypoints in a
// ring, the health image and blood effect markers, and the "GameMaster"
// store it pays through.
eng::Json EnemyStressScene() {
    using eng::Json;
    Json objects = Json::array();
    objects.push_back({{"name", "Terrain"},
                       {"components",
                        {{{"kind", "Terrain"},
                          {"fields",
                           {{"size", {320, 320}},
                            {"resolution", 129},
                            {"hillHeight", 3},
                            {"hillScale", 70},
                            {"flatRadius", 60},
                            {"shoreWidth", 10},
                            {"waterLevel", -20},
                            {"shoreDepth", 1}}}},
                         {{"kind", "TerrainCollider"}}}}});
    for (int i = 0; i < 20; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 20;
        objects.push_back({{"name", "Waypoint" + std::to_string(i + 1)},
                           {"position", {100 * std::cos(a), 0, 100 * std::sin(a)}},
                           {"components", {{{"kind", "SnapToGround"}}}}});
    }
    objects.push_back({{"name", "GameMaster"}, {"components", {{{"kind", "ScoreManager"}}}}});
    objects.push_back(
        {{"name", "Canvas"},
         {"components", {{{"kind", "Canvas"}}}},
         {"children",
          {{{"name", "HealthImage"},
            {"components", {{{"kind", "RectPlacement"}}, {{"kind", "Image"}}, {{"kind", "healthFind"}}}}},
           {{"name", "Blood"},
            {"components",
             {{{"kind", "RectPlacement"}},
              {{"kind", "Image"}},
              {{"kind", "ClipAnimation"},
               {"fields", {{"clips", {{{"name", "blood"}, {"length", 0.5}}}}, {"playAutomatically", false}}}},
              {{"kind", "bloodFind"}}}}}}}});
    // Hit points enough never to die: the scene keeps its mix of states.
    objects.push_back({{"name", "Player"},
                       {"tag", "Player"},
                       {"components",
                        {{{"kind", "FpsPlayer"}, {"fields", {{"hitPoints", 1e9}, {"maxHitPoints", 1e9}}}},
                         {{"kind", "BenchEnemyWalker"}}}}});
    return Json{{"name", "EnemyStress"},
                {"settings", {{"navigation", {{"cellSize", 0.6}, {"agentRadius", 0.5}, {"tileSizeCells", 64}}}}},
                {"objects", objects}};
}

struct EnemyStress {
    std::unique_ptr<eng::Engine> engine;
    int enemies = 0;
    std::optional<double> allocsPerFrame;
    std::string error;

    explicit EnemyStress(int n) : engine(CreateBenchEngine()), enemies(n) {
        if (!eng::KindInfo<EnemyBenchWalker>::info) eng::RegisterKind<EnemyBenchWalker>("BenchEnemyWalker");
        const std::string path = ScratchDir() + "/enemy_stress.json";
        std::ofstream(path) << EnemyStressScene().dump(1);
        if (!engine->loader().LoadSceneFileNow(path, error)) return;
        const eng::Terrain* terrain = engine->objects().FindFirst<eng::Terrain>();
        const eng::NavigationService* nav = engine->service<eng::NavigationService>();
        if (!terrain || !nav || !nav->mesh()) {
            error = "the enemy stress scene has no navigation mesh";
            return;
        }
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> unit(0, 1);
        int placed = 0, tries = 0;
        while (placed < n && tries++ < 100 * n) {
            const float r = 130 * std::sqrt(unit(rng)), a = 2 * kPi * unit(rng);
            eng::Vec3 p{r * std::cos(a), 0, r * std::sin(a)};
            p.y = terrain->HeightAt(p.x, p.z);
            if (!nav->IsOnMesh(p, 0.5f)) continue;
            if (!engine->loader().Instantiate("enemy", p, eng::Quat::Euler(0, 360 * unit(rng), 0), &error)) return;
            ++placed;
        }
        if (placed < n) {
            error = "placed only " + std::to_string(placed) + " enemies on the mesh";
            return;
        }
        // Half a turn of the walker: the chase near its path has begun.
        StepFrames(*engine, 600);
    }
};

void Level_EnemyStress(benchmark::State& state) {
    EnemyStress* f = CachedFixture<EnemyStress>(state, static_cast<int>(state.range(0)));
    if (!f) return;
    TimeFrames(state, *f->engine, f->allocsPerFrame);
    state.counters["enemies"] = f->enemies;
    state.counters["alive"] = static_cast<double>(f->engine->objects().CountWithTag("Enemy"));
}
BENCHMARK(Level_EnemyStress)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
