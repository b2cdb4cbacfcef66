// The headless runner: the game with no window at a fixed frame time, driven
// by a console script. Exit code 0 when every command succeeded, 1 otherwise.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
    bool headless = false;
    bool demo = false;
    std::string scene;
    std::string sceneFile;
    std::string prefsPath;
    std::string assetsRoot;
    std::string script;  // "-" reads standard input
    std::string screenshot;
    std::string checkLevel;  // a level scene or "all": run the level check instead of the game
    int width = 1280, height = 720;
    uint64_t seed = 1;
    double dt = 1.0 / 60.0;
    long long frames = -1;
    double seconds = -1;
    int waves = 0;    // the demo stops after this many waves (0: plays its seconds)
    int reloads = 0;  // the demo loads its scene this many times instead of playing (app::RunReloads)
    bool stats = false;
};

// Parses the command line; nullopt with `err` on bad arguments.
std::optional<RunOptions> ParseArguments(const std::vector<std::string>& args, std::string& err);
std::string UsageText();

int RunHeadless(const RunOptions& options);

}  // namespace app
