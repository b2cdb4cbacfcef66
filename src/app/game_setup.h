// Wiring of the whole game: registers every component kind and installs the
// engine services. Used by the executable, the tests and the benchmarks so
// that all of them run the same game.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace app {

struct GameOptions {
    std::string assetsRoot;  // empty: the repository's assets folder
    std::string prefsPath;   // empty: the per-user default
    uint64_t seed = 1;
    bool echoLog = true;
    // Windowed play with someone at the screen: open the real audio device and
    // let links open in the browser. Off for headless runs, tests and screenshots.
    bool useDesktop = false;
};

// The assets folder baked in at build time, unless PRIMEVAL_ASSETS is set.
std::string DefaultAssetsRoot();

// Registers every component kind; safe to call more than once.
void RegisterAllKinds();

std::unique_ptr<eng::Engine> CreateGameEngine(const GameOptions& options);

// For the scene a run was started with, once it has loaded: false, with `err`
// naming the scene and what is missing, when part of it could not be made (a
// terrain whose navigation mesh failed to build, which leaves every creature
// standing). The run then fails instead of playing a broken level.
bool LoadedSceneIsWhole(const eng::Engine& engine, std::string& err);

}  // namespace app
