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

}  // namespace app
