// Menu benchmarks: what a frame of the main menu costs while the daily-reward
// panel counts down (the countdown line is rewritten every frame, and the
// menu's MusicManager walks the audio listeners), and what rendering the
// generated music costs at start. Simulation only; nothing is drawn.
//
//   Menu_RewardCountdownFrame   "Inventory" after the first claim, the panel
//                               open and counting down a day
//   Menu_RenderMusicLoops       both generated loops, menu and level, as the
//                               first engine of a run renders them
//
// The frame benchmark also counts heap allocations per frame
// (allocs_per_frame); the steady state should make none. Relies on
// assets/scenes/Inventory.json and its MenuExtras/DailyReward.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/game_bench.h"
#include "frontend/daily_reward.h"
#include "frontend/music_loops.h"

namespace bench {
namespace {

constexpr int kCountedFrames = 240;

void Menu_RewardCountdownFrame(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    engine->clock().SetFixed("2026-12-24T08:00:00");
    if (!engine->loader().LoadSceneNow("Inventory", err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    engine->Step(kFrameDt);
    frontend::DailyReward* reward = engine->objects().FindFirst<frontend::DailyReward>();
    if (!reward || !reward->canGetReward) {
        state.SkipWithError("Inventory has no DailyReward ready to claim on a fresh install");
        return;
    }
    reward->GetReward();
    // Let the balance settle and the store flush before counting.
    for (int i = 0; i < 30; ++i) engine->Step(kFrameDt);
    for (auto _ : state) {
        engine->clock().AdvanceSeconds(kFrameDt);  // the countdown text changes every second
        engine->Step(kFrameDt);
    }
    AllocationScope allocations;
    for (int i = 0; i < kCountedFrames; ++i) {
        engine->clock().AdvanceSeconds(kFrameDt);
        engine->Step(kFrameDt);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.count()) / kCountedFrames;
}
BENCHMARK(Menu_RewardCountdownFrame)->Unit(benchmark::kMicrosecond);

void Menu_RenderMusicLoops(benchmark::State& state) {
    for (auto _ : state) {
        eng::AudioClip menu = frontend::RenderMenuLoop();
        eng::AudioClip level = frontend::RenderLevelLoop();
        benchmark::DoNotOptimize(menu.samples.data());
        benchmark::DoNotOptimize(level.samples.data());
    }
}
BENCHMARK(Menu_RenderMusicLoops)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
