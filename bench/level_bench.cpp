// Level benchmarks: what a phone frame of the game costs with the real level,
// how it scales with the number of dinosaurs, and how long the level takes to
// load. Simulation only (behaviours, routines, physics, navigation, animation,
// audio and widgets); nothing is drawn.
//
//   Level_TropicalLargestWave     Tropical with every creature of its largest
//                                 wave out, the player kept beyond their reach
//   Level_DinosaurStress/<N>      N raptors on the Tropical terrain and mesh,
//                                 the player walking a circle through them
//   Level_DinosaurStressAllCores/10000
//                                 the same with navigation on every processor,
//                                 by the wall clock
//   Level_LoadTropical            scene file to the end of the first frame,
//                                 navigation mesh build included
//   Level_LoadDesert              the same for Desert
//   Level_LoadJungleCar           the same for JungleCar (the car and its track)
//   Level_LoadTropicalStorm       the same for TropicalStorm (the island, its weather)
//   Level_BuildTropicalNavMesh    the mesh build alone (part of the load)
//
// The frame benchmarks also count heap allocations per frame
// (allocs_per_frame); the steady state should make none.
//
// Relies on assets/scenes/Tropical.json (its WaveSpawner's waves, its
// "Waypoint" objects, its Terrain and Water) and assets/templates/raptor.json.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/game_bench.h"
#include "bench/tropical_wave.h"
#include "creatures/dino_ai.h"
#include "level/pref_keys.h"
#include "level/wave_spawner.h"
#include "platform/engine/terrain.h"
#include "platform/engine/water.h"
#include "platform/services/anim/animation_service.h"
#include "platform/services/audio/audio_service.h"
#include "platform/services/nav/navigation_service.h"
#include "platform/services/physics/physics_service.h"

namespace bench {
namespace {

// Each service's share of the frame, in percent, over a profiled stretch of
// frames outside the timed loop: physics, navigation, animation and audio by
// their service hooks, behaviours by the components' Update, LateUpdate and
// FixedUpdate, and the rest (routines, other services, starts and removals).
struct Shares {
    double physics = 0, navigation = 0, animation = 0, audio = 0, behaviours = 0, rest = 0;
    double physicsPairSearchBodies = 0;
};

Shares MeasureShares(eng::Engine& engine, int frames) {
    engine.SetProfiling(true);
    StepFrames(engine, frames);
    const eng::FrameProfile& p = engine.profile();
    Shares s;
    double total = static_cast<double>(p.fixedUpdateNs + p.updateNs + p.routinesNs + p.lateUpdateNs + p.otherNs);
    const eng::EngineService* physics = engine.service<eng::PhysicsService>();
    const eng::EngineService* nav = engine.service<eng::NavigationService>();
    const eng::EngineService* anim = engine.service<eng::AnimationService>();
    const eng::EngineService* audio = engine.service<eng::AudioService>();
    double rest = static_cast<double>(p.routinesNs + p.otherNs);
    for (const auto& [service, ns] : p.serviceNs) {
        total += static_cast<double>(ns);
        const double v = static_cast<double>(ns);
        if (service == physics) s.physics += v;
        else if (service == nav) s.navigation += v;
        else if (service == anim) s.animation += v;
        else if (service == audio) s.audio += v;
        else rest += v;
    }
    s.behaviours = static_cast<double>(p.fixedUpdateNs + p.updateNs + p.lateUpdateNs);
    s.rest = rest;
    if (total > 0)
        for (double* v : {&s.physics, &s.navigation, &s.animation, &s.audio, &s.behaviours, &s.rest}) *v *= 100 / total;
    engine.SetProfiling(false);
    if (auto* service = engine.service<eng::PhysicsService>())
        s.physicsPairSearchBodies = static_cast<double>(service->world().PairSearchBodyCount());
    return s;
}

void ReportShares(benchmark::State& state, const Shares& s) {
    state.counters["share_physics_pct"] = s.physics;
    state.counters["share_navigation_pct"] = s.navigation;
    state.counters["share_animation_pct"] = s.animation;
    state.counters["share_audio_pct"] = s.audio;
    state.counters["share_behaviours_pct"] = s.behaviours;
    state.counters["share_rest_pct"] = s.rest;
    state.counters["pair_search_bodies"] = s.physicsPairSearchBodies;
}

// ---------------------------------------------------------------------------
// Tropical at its largest wave

struct TropicalLargestWave {
    std::unique_ptr<eng::Engine> engine;
    int waveIndex = -1;
    int creatures = 0;
    std::optional<double> allocsPerFrame;
    std::string error;

    explicit TropicalLargestWave(int) : engine(CreateBenchEngine()) {
        TropicalWave wave;
        if (!SetUpTropicalLargestWave(*engine, kFrameDt, wave, error)) return;
        waveIndex = wave.waveIndex;
        creatures = wave.creatures;
    }
};

void Level_TropicalLargestWave(benchmark::State& state) {
    TropicalLargestWave* f = CachedFixture<TropicalLargestWave>(state, 0);
    if (!f) return;
    TimeFrames(state, *f->engine, f->allocsPerFrame);
    state.counters["wave"] = f->waveIndex;
    state.counters["creatures"] = f->creatures;
    // Still all there: nothing reached the player, nothing died.
    state.counters["alive_after"] = static_cast<double>(f->engine->objects().CountWithTag("Enemy"));
}
BENCHMARK(Level_TropicalLargestWave)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Dinosaur stress scene

// The player of the stress scene: walks a circle of radius 60 round the
// origin, one turn per 20 s, on the ground, so creatures near its path chase
// and attack it while the rest roam.
class CircleWalker : public eng::Component {
public:
    static constexpr float kRadius = 60;
    static constexpr float kSecondsPerTurn = 20;
    float walked = 0;  // seconds

    static void Describe(eng::TypeBuilder<CircleWalker>& t) { t.state("walked", &CircleWalker::walked); }
    void Start() override { terrain_ = engine().objects().FindFirst<eng::Terrain>(); }
    void Update() override {
        walked += static_cast<float>(engine().time().deltaTime);
        const float a = walked * 2 * 3.14159265f / kSecondsPerTurn;
        const float x = kRadius * std::cos(a), z = kRadius * std::sin(a);
        transform().SetPosition({x, terrain_ ? terrain_->HeightAt(x, z) : 0, z});
    }

private:
    const eng::Terrain* terrain_ = nullptr;
};

// Writes the stress scene: Tropical's settings, terrain, water and waypoints,
// and a walking player; the dinosaurs are added after the mesh exists.
bool WriteStressScene(const std::string& path, std::string& err) {
    std::ifstream in(app::DefaultAssetsRoot() + "/scenes/Tropical.json");
    eng::Json tropical = eng::Json::parse(in, nullptr, false);
    if (tropical.is_discarded() || !tropical.contains("objects")) {
        err = "cannot read assets/scenes/Tropical.json";
        return false;
    }
    eng::Json scene;
    scene["name"] = "DinosaurStress";
    scene["settings"] = tropical.value("settings", eng::Json::object());
    eng::Json objects = eng::Json::array();
    for (const eng::Json& o : tropical["objects"]) {
        const std::string name = o.value("name", "");
        if (name == "Terrain" || name == "Water" || name.rfind("Waypoint", 0) == 0) objects.push_back(o);
    }
    objects.push_back({{"name", "Player"}, {"tag", "Player"}, {"components", {{{"kind", "BenchCircleWalker"}}}}});
    scene["objects"] = std::move(objects);
    std::ofstream(path) << scene.dump(1);
    return true;
}

struct DinosaurStress {
    std::unique_ptr<eng::Engine> engine;
    int dinosaurs = 0;
    std::optional<double> allocsPerFrame;
    std::optional<Shares> shares;
    std::string error;

    explicit DinosaurStress(int n) : engine(CreateBenchEngine()), dinosaurs(n) {
        if (!eng::KindInfo<CircleWalker>::info) eng::RegisterKind<CircleWalker>("BenchCircleWalker");
        const std::string path = ScratchDir() + "/dinosaur_stress.json";
        if (!WriteStressScene(path, error) || !engine->loader().LoadSceneFileNow(path, error)) return;
        const eng::Terrain* terrain = engine->objects().FindFirst<eng::Terrain>();
        const eng::NavigationService* nav = engine->service<eng::NavigationService>();
        if (!terrain || !nav || !nav->mesh()) {
            error = "the stress scene has no terrain or no navigation mesh";
            return;
        }
        // Evenly over the play area (radius 130, where Tropical's waypoints
        // are), on the mesh; the same places every run.
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> unit(0, 1);
        int placed = 0, tries = 0;
        while (placed < n && tries++ < 100 * n) {
            const float r = 130 * std::sqrt(unit(rng)), a = 2 * 3.14159265f * unit(rng);
            eng::Vec3 p{r * std::cos(a), 0, r * std::sin(a)};
            p.y = terrain->HeightAt(p.x, p.z);
            if (!nav->IsOnMesh(p, 0.5f)) continue;
            if (!engine->loader().Instantiate("raptor", p, eng::Quat::Euler(0, 360 * unit(rng), 0), &error)) return;
            ++placed;
        }
        if (placed < n) {
            error = "placed only " + std::to_string(placed) + " dinosaurs on the mesh";
            return;
        }
        // Ten seconds, half a turn of the walker: the dinosaurs near its path
        // have taken up the chase, so the timed frames see the mix of roaming,
        // chasing and attacking that the scene keeps from then on.
        StepFrames(*engine, 600);
    }
};

void Level_DinosaurStress(benchmark::State& state) {
    DinosaurStress* f = CachedFixture<DinosaurStress>(state, static_cast<int>(state.range(0)));
    if (!f) return;
    TimeFrames(state, *f->engine, f->allocsPerFrame);
    if (!f->shares) f->shares = MeasureShares(*f->engine, 120);
    ReportShares(state, *f->shares);
    state.counters["dinosaurs"] = f->dinosaurs;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(Level_DinosaurStress)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same scene with navigation's steering and separation shared out over
// every processor (up to the service's maximum); timed by the clock on the
// wall, since the CPU time would add up every thread. It reuses the scene the
// one-core run left, which is in its steady state.
void Level_DinosaurStressAllCores(benchmark::State& state) {
    DinosaurStress* f = CachedFixture<DinosaurStress>(state, static_cast<int>(state.range(0)));
    if (!f) return;
    eng::NavigationService* nav = f->engine->service<eng::NavigationService>();
    nav->SetThreads(0);
    StepFrames(*f->engine, 60);  // the threads start and settle
    for (auto _ : state) f->engine->Step(kFrameDt);
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    state.counters["threads"] = std::min(hardware, eng::NavigationService::kMaxThreads);
    nav->SetThreads(1);
}
BENCHMARK(Level_DinosaurStressAllCores)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// Scene load

void Level_LoadTropical(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    for (auto _ : state) {
        if (!engine->loader().LoadSceneNow("Tropical", err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        engine->Step(kFrameDt);
    }
}
BENCHMARK(Level_LoadTropical)->Unit(benchmark::kMillisecond);

void Level_LoadDesert(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    for (auto _ : state) {
        if (!engine->loader().LoadSceneNow("Desert", err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        engine->Step(kFrameDt);
    }
}
BENCHMARK(Level_LoadDesert)->Unit(benchmark::kMillisecond);

void Level_LoadJungleCar(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    for (auto _ : state) {
        if (!engine->loader().LoadSceneNow("JungleCar", err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        engine->Step(kFrameDt);
    }
}
BENCHMARK(Level_LoadJungleCar)->Unit(benchmark::kMillisecond);

void Level_LoadTropicalStorm(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    for (auto _ : state) {
        if (!engine->loader().LoadSceneNow("TropicalStorm", err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        engine->Step(kFrameDt);
    }
}
BENCHMARK(Level_LoadTropicalStorm)->Unit(benchmark::kMillisecond);

void Level_BuildTropicalNavMesh(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    if (!engine->loader().LoadSceneNow("Tropical", err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    eng::NavigationService* nav = engine->service<eng::NavigationService>();
    for (auto _ : state)
        if (!nav->BuildMesh()) {
            state.SkipWithError("the navigation mesh did not build");
            return;
        }
}
BENCHMARK(Level_BuildTropicalNavMesh)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
