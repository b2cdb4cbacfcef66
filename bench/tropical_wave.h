// Tropical at its largest wave, shared by the simulation benchmark
// (level_bench.cpp) and the drawn one (render_bench.cpp): the level loaded,
// the wave with the most creatures stored as the next, the player moved out
// of every creature's reach, and the engine stepped until the whole wave is
// out and settled.
//
// Relies on assets/scenes/Tropical.json (its WaveSpawner's waves and spawn
// points, its "Waypoint" objects, its Terrain).
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace bench {

struct TropicalWave {
    int waveIndex = -1;
    int creatures = 0;
};

// On an engine from app::CreateGameEngine; steps it at `dt`. False with
// `error` set when the level, its waves or a safe place is missing, or the
// wave did not come out whole.
bool SetUpTropicalLargestWave(eng::Engine& engine, double dt, TropicalWave& out, std::string& error);

}  // namespace bench
