// NPC benchmarks: what a phone frame costs with N NPCs perceiving and
// fighting (AI with its routines, the registry's target search, sight rays,
// NpcAttack shots and CharacterDamage), and how long "Jungle" takes to load.
// Simulation only; nothing is drawn.
//
//   Level_NpcBattle/<N>   N/2 rangers (faction 1) facing N/2 poachers
//                         (faction 2) across 24 units of a generated plain,
//                         in lines 2 units apart; hit points enough never to
//                         die, so the fight keeps its mix of seeking,
//                         turning, chasing and shooting
//   Level_LoadJungle      the Jungle scene file to the end of its first
//                         frame, prop scatter and navigation mesh included
//
// The frames also count heap allocations (allocs_per_frame); the steady state
// should make none. Relies on assets/templates/npc_ranger.json and
// npc_poacher.json, and on assets/scenes/Jungle.json.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "bench/game_bench.h"
#include "npc/ai.h"
#include "platform/engine/terrain.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/services/nav/navigation_service.h"

namespace bench {
namespace {

// A plain with the registry on "NPC Manager" and the player rig far from the
// fight (out of sight and hearing), so the NPCs fight each other.
eng::Json NpcBattleScene() {
    using eng::Json;
    Json objects = Json::array();
    objects.push_back({{"name", "Terrain"},
                       {"components",
                        {{{"kind", "Terrain"},
                          {"fields",
                           {{"size", {260, 260}},
                            {"resolution", 97},
                            {"hillHeight", 0},
                            {"flatRadius", 400},
                            {"shoreWidth", 1},
                            {"waterLevel", -20},
                            {"shoreDepth", 0.5}}}},
                         {{"kind", "TerrainCollider"}}}}});
    objects.push_back({{"name", "NPC Manager"}, {"components", {{{"kind", "NpcRegistry"}}}}});
    objects.push_back({{"template", "player_rig"}, {"name", "Player"}, {"position", {0, 0.2, -115}}});
    return Json{{"name", "NpcBattle"},
                {"settings", {{"navigation", {{"cellSize", 0.6}, {"agentRadius", 0.4}, {"tileSizeCells", 64}}}}},
                {"objects", objects}};
}

struct NpcBattle {
    std::unique_ptr<eng::Engine> engine;
    int npcs = 0;
    std::optional<double> allocsPerFrame;
    std::string error;

    explicit NpcBattle(int n) : engine(CreateBenchEngine()), npcs(n) {
        const std::string path = ScratchDir() + "/npc_battle.json";
        std::ofstream(path) << NpcBattleScene().dump(1);
        if (!engine->loader().LoadSceneFileNow(path, error)) return;
        const eng::NavigationService* nav = engine->service<eng::NavigationService>();
        if (!nav || !nav->mesh()) {
            error = "the NPC battle scene has no navigation mesh";
            return;
        }
        const int perSide = n / 2;
        for (int i = 0; i < n; ++i) {
            const bool ranger = i < perSide;
            const int k = ranger ? i : i - perSide;
            const float x = (static_cast<float>(k % 25) - 12) * 2,
                        z = (ranger ? -12.0f : 12.0f) + (k / 25) * 2.0f * (ranger ? -1 : 1);
            eng::GameObject* obj = engine->loader().Instantiate(ranger ? "npc_ranger" : "npc_poacher", {x, 0, z},
                                                                eng::Quat::Euler(0, ranger ? 0.0f : 180.0f, 0), &error);
            if (!obj) return;
            if (auto* damage = obj->GetComponent<shooter::CharacterDamage>()) damage->hitPoints = 1e9f;
            if (auto* ai = obj->GetComponent<npc::AI>()) {
                ai->standWatch = true;  // hold the line; chasing brings them together anyway
                ai->tauntChance = 0.3f;
            }
        }
        // Twenty seconds: everyone has seen an enemy, turned and fired many
        // times, and the routine lists and queues have their working size; the
        // timed frames see the settled fight.
        StepFrames(*engine, 1200);
    }
};

void Level_NpcBattle(benchmark::State& state) {
    NpcBattle* f = CachedFixture<NpcBattle>(state, static_cast<int>(state.range(0)));
    if (!f) return;
    TimeFrames(state, *f->engine, f->allocsPerFrame);
    // How many were fighting at the end of the timed frames.
    int engaged = 0;
    for (const npc::AI* ai : f->engine->objects().FindAll<npc::AI>())
        if (ai->target.get()) ++engaged;
    state.counters["npcs"] = f->npcs;
    state.counters["engaged"] = engaged;
}
BENCHMARK(Level_NpcBattle)->Arg(100)->Unit(benchmark::kMillisecond);

void Level_LoadJungle(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    for (auto _ : state) {
        if (!engine->loader().LoadSceneNow("Jungle", err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        engine->Step(kFrameDt);
    }
}
BENCHMARK(Level_LoadJungle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
