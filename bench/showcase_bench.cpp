// Showcase benchmark: a frame of the "Showcase" scene with the viewer's panel
// open on the raptor and every creature wandering (the AI switch on), so the
// camera's panel is drawn, its values written to the creature every frame,
// and each creature's look and level of detail reasserted. Simulation only;
// nothing is drawn.
//
//   Showcase_PanelOpenFrame   the whole frame
//
// Also counts heap allocations per frame (allocs_per_frame); the steady state
// should make none. Relies on assets/scenes/Showcase.json.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/game_bench.h"
#include "cameras/camera_cs.h"
#include "platform/packages/creaturepack/creature_controller.h"

namespace bench {
namespace {

constexpr int kShowcaseFrames = 240;

void Showcase_PanelOpenFrame(benchmark::State& state) {
    std::unique_ptr<eng::Engine> engine = CreateBenchEngine();
    std::string err;
    if (!engine->loader().LoadSceneNow("Showcase", err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    std::vector<creaturepack::CreatureController*> creatures;
    engine->objects().FindAll(creatures);
    if (creatures.size() < 5) {
        state.SkipWithError("Showcase has fewer than five creatures");
        return;
    }
    for (creaturepack::CreatureController* c : creatures) c->ai = true;
    // The pointer at the left edge opens the panel; then it rests inside it.
    engine->input().SetPointer({2, 300});
    engine->Step(kFrameDt);
    engine->input().SetPointer({150, 700});
    for (int i = 0; i < 30; ++i) engine->Step(kFrameDt);
    const cameras::camera_cs* viewer = engine->objects().FindFirst<cameras::camera_cs>();
    if (!viewer || !viewer->gui || !viewer->load) {
        state.SkipWithError("the Showcase camera's panel did not open on a loaded creature");
        return;
    }
    for (auto _ : state) engine->Step(kFrameDt);
    AllocationScope allocations;
    for (int i = 0; i < kShowcaseFrames; ++i) engine->Step(kFrameDt);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.count()) / kShowcaseFrames;
}
BENCHMARK(Showcase_PanelOpenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
