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

#include <memory>
#include <string>

#include "app/game_setup.h"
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

}  // namespace bench
