// Shared pieces of bench_game, the game's frame-budget benchmarks:
// level_bench.cpp (the Tropical level, the dinosaur stress scene, scene load),
// enemy_bench.cpp (the hostile-enemy stress scene),
// menu_bench.cpp (the menu frame with the reward countdown, the generated music),
// showcase_bench.cpp (the showcase frame with the viewer's panel open),
// engine_bench.cpp (lookups, preferences, routines) and game_bench_main.cpp
// (runs them and prints each figure beside its target).
//
// Every engine here comes from app::CreateGameEngine, so the benchmarks run
// the real game's kinds and services; each gets its own preferences file in a
// scratch folder, so runs never touch the player's saved progress.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/game_setup.h"
#include "bench/alloc_counter.h"
#include "platform/engine/engine.h"

namespace bench {

// Every engine frame in these benchmarks is a 60 Hz phone frame.
inline constexpr double kFrameDt = 1.0 / 60.0;

// A scratch folder for this run's preference files and generated scenes,
// created on first use and removed at exit.
const std::string& ScratchDir();

// The whole game (every kind, every service, silent audio, log not echoed)
// with an empty preferences file of its own.
std::unique_ptr<eng::Engine> CreateBenchEngine();

inline void StepFrames(eng::Engine& engine, int frames) {
    while (frames-- > 0) engine.Step(kFrameDt);
}

// Google Benchmark calls a benchmark function several times while it picks an
// iteration count; building a scene each time would cost more than the
// measurement. One fixture is kept and reused while the same `key` (a size)
// is asked for. `Fixture` is built from the key and sets `error` when it
// could not be made: then the benchmark is skipped with that error and this
// returns null.
template <class Fixture>
Fixture* CachedFixture(benchmark::State& state, int key) {
    static std::unique_ptr<Fixture> fixture;
    static int fixtureKey = -1;
    if (!fixture || fixtureKey != key) {
        fixture.reset();  // the old scene goes before the new one is built
        fixture = std::make_unique<Fixture>(key);
        fixtureKey = key;
    }
    if (!fixture->error.empty()) {
        state.SkipWithError(fixture->error.c_str());
        return nullptr;
    }
    return fixture.get();
}

// Times frames. The allocations are counted once per fixture, over frames
// outside the timed loop (the benchmark library's own loop allocates now and
// then) after the first timed run, so they are the steady state's.
inline void TimeFrames(benchmark::State& state, eng::Engine& engine, std::optional<double>& allocsPerFrame) {
    for (auto _ : state) engine.Step(kFrameDt);
    if (!allocsPerFrame) {
        constexpr int kFrames = 240;
        AllocationScope allocations;
        StepFrames(engine, kFrames);
        allocsPerFrame = static_cast<double>(allocations.count()) / kFrames;
    }
    state.counters["allocs_per_frame"] = *allocsPerFrame;
}

}  // namespace bench
