// Engine benchmarks: the per-frame engine operations the game's components
// lean on, each measured alone at several scene sizes so the report can show
// how the cost grows.
//
//   Lookup_FindWithTag/<objects>       the object tagged "Player" (every
//                                      creature, every frame)
//   Lookup_FindFirst/<objects>         the first ScoreManager (the store's
//                                      Instance, markers found by kind)
//   Lookup_FindAllAudioSources/<objects>  every audio source (the level
//                                      state's mute passes); 16 of them
//   Prefs_StoreUnchanged               ScoreManager's per-frame show, write and
//                                      flush of an unchanged balance
//   Prefs_StoreChanged                 the same when the balance changed
//   Routines_WaitSeconds/<routines>    resuming routines that wait seconds
//   Routines_WaitFrames/<routines>     resuming routines that wait a frame
//
// Lookups put the objects they look for last in creation order, behind the
// rest of the scene, so a lookup that walked the scene would show it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/game_bench.h"
#include "level/score_manager.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/engine/routine.h"
#include "platform/services/ui/text.h"

namespace bench {
namespace {

constexpr int kAudioSources = 16;

// A scene of `objects` objects under a spread of tags, with kAudioSources
// audio sources among the last ones, then the player and the progress store.
std::unique_ptr<eng::Engine> LookupScene(int objects) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    static const char* const kTags[] = {"Untagged", "Enemy", "Flesh", "Usable", "NoHitMark", "Untagged"};
    const int filler = objects - kAudioSources - 2;
    for (int i = 0; i < filler; ++i) {
        eng::GameObject& o = engine->objects().Create("Prop" + std::to_string(i));
        o.SetTag(kTags[i % 6]);
    }
    for (int i = 0; i < kAudioSources; ++i)
        engine->objects().Create("Speaker" + std::to_string(i)).AddComponent<eng::AudioSource>();
    engine->objects().Create("Player").SetTag("Player");
    engine->objects().Create("GameManager").AddComponent<level::ScoreManager>();
    engine->Step(kFrameDt);
    return engine;
}

void Lookup_FindWithTag(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = LookupScene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(engine->objects().FindWithTag("Player"));
    if (!engine->objects().FindWithTag("Player")) state.SkipWithError("no player found");
}
BENCHMARK(Lookup_FindWithTag)->Arg(100)->Arg(1000)->Arg(10000);

void Lookup_FindFirst(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = LookupScene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(engine->objects().FindFirst<level::ScoreManager>());
    if (!engine->objects().FindFirst<level::ScoreManager>()) state.SkipWithError("no ScoreManager found");
}
BENCHMARK(Lookup_FindFirst)->Arg(100)->Arg(1000)->Arg(10000);

void Lookup_FindAllAudioSources(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = LookupScene(static_cast<int>(state.range(0)));
    std::vector<eng::AudioSource*> sources;  // kept, as a caller that looks every frame would
    for (auto _ : state) {
        engine->objects().FindAll(sources);
        benchmark::DoNotOptimize(sources.data());
    }
    if (sources.size() != kAudioSources) state.SkipWithError("wrong number of audio sources");
    state.counters["sources"] = static_cast<double>(sources.size());
}
BENCHMARK(Lookup_FindAllAudioSources)->Arg(100)->Arg(1000)->Arg(10000);

// ---------------------------------------------------------------------------
// Preferences: the progress store's per-frame UpdateScore

struct StoreScene {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    level::ScoreManager* store = nullptr;

    StoreScene() {
        eng::GameObject& canvasObject = engine->objects().Create("CoinText");
        eng::Text& text = canvasObject.AddComponent<eng::Text>();
        store = &engine->objects().Create("GameManager").AddComponent<level::ScoreManager>();
        store->scoreText = &text;
        engine->Step(kFrameDt);  // Start reads the balance; the first flush creates the file
        engine->Step(kFrameDt);
    }
};

void Prefs_StoreUnchanged(benchmark::State& state) {
    StoreScene scene;
    const uint64_t writesBefore = scene.engine->prefs().WriteCount();
    for (auto _ : state) scene.store->Update();
    state.counters["writes_per_frame"] = benchmark::Counter(
        static_cast<double>(scene.engine->prefs().WriteCount() - writesBefore), benchmark::Counter::kAvgIterations);
    // Counted apart from the timed loop, which allocates now and then itself.
    constexpr int kCounted = 1000;
    AllocationScope allocations;
    for (int i = 0; i < kCounted; ++i) scene.store->Update();
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.count()) / kCounted;
}
BENCHMARK(Prefs_StoreUnchanged);

void Prefs_StoreChanged(benchmark::State& state) {
    StoreScene scene;
    const uint64_t writesBefore = scene.engine->prefs().WriteCount();
    for (auto _ : state) {
        scene.store->score += 1;  // as the armoury assigns it
        scene.store->Update();
    }
    state.counters["writes_per_frame"] = benchmark::Counter(
        static_cast<double>(scene.engine->prefs().WriteCount() - writesBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(Prefs_StoreChanged)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Routines: the engine's scheduler alone, on a clock of its own

uint64_t gResumes = 0;

// Waits of 1 to 4 frames, mixed, so the timed queue holds wakes at several
// times, as a level's routines do.
eng::Routine WaitSecondsForever(double seconds) {
    for (;;) {
        co_await eng::WaitSeconds{seconds};
        ++gResumes;
    }
}

eng::Routine WaitFramesForever() {
    for (;;) {
        co_await eng::NextFrame{};
        ++gResumes;
    }
}

template <class MakeRoutine>
void TimeResumes(benchmark::State& state, MakeRoutine&& make) {
    double now = 0;
    eng::RoutineScheduler scheduler(now);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) scheduler.Start(make(i), nullptr);
    for (int i = 0; i < 8; ++i) {  // the queue at its working size
        now += kFrameDt;
        scheduler.ResumeDue();
    }
    AllocationScope allocations;
    for (int i = 0; i < 60; ++i) {  // counted apart from the timed loop, which allocates itself
        now += kFrameDt;
        scheduler.ResumeDue();
    }
    const double allocsPerPass = static_cast<double>(allocations.count()) / 60;
    gResumes = 0;
    for (auto _ : state) {
        now += kFrameDt;
        scheduler.ResumeDue();
    }
    // Time per resumed routine, not per pass: the waits differ in length.
    state.counters["resumed_per_pass"] =
        benchmark::Counter(static_cast<double>(gResumes), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_pass"] = allocsPerPass;
    state.SetItemsProcessed(static_cast<int64_t>(gResumes));
}

void Routines_WaitSeconds(benchmark::State& state) {
    TimeResumes(state, [](int i) { return WaitSecondsForever((1 + i % 4) * kFrameDt); });
}
BENCHMARK(Routines_WaitSeconds)->Arg(100)->Arg(1000)->Arg(10000);

void Routines_WaitFrames(benchmark::State& state) {
    TimeResumes(state, [](int) { return WaitFramesForever(); });
}
BENCHMARK(Routines_WaitFrames)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace bench
