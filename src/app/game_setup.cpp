#include "app/game_setup.h"

#include <cstdlib>

#include "app/console.h"

#ifndef PRIMEVAL_ASSETS_DIR
#define PRIMEVAL_ASSETS_DIR "assets"
#endif

namespace app {

std::string DefaultAssetsRoot() {
    if (const char* env = std::getenv("PRIMEVAL_ASSETS"); env && *env) return env;
    return PRIMEVAL_ASSETS_DIR;
}

void RegisterAllKinds() {}

std::unique_ptr<eng::Engine> CreateGameEngine(const GameOptions& options) {
    RegisterAllKinds();
    eng::EngineConfig cfg;
    cfg.assetsRoot = options.assetsRoot.empty() ? DefaultAssetsRoot() : options.assetsRoot;
    cfg.prefsPath = options.prefsPath;
    cfg.seed = options.seed;
    cfg.echoLog = options.echoLog;
    return std::make_unique<eng::Engine>(cfg);
}

void AddServiceCommands(Console&, eng::Engine&) {}

}  // namespace app
