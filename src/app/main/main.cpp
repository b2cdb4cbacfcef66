// primeval: the game. In a window with a display; offscreen for
// --screenshot; headless with --headless, --demo or --script, or when there is
// no display (then the demo runs). --window keeps the window even with a
// --script, which then runs alongside play. --check-level checks level data
// and exits (app/level_check.h).
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/balance.h"
#include "app/headless.h"
#include "app/level_check.h"
#include "app/windowed.h"

namespace {

// What a plain start falls back to when no window can be had.
int RunDemoInstead(app::RunOptions options) {
    options.headless = true;
    options.demo = true;  // plays for the demo's own default length unless --seconds says otherwise
    return app::RunHeadless(options);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), "--balance") != args.end())
        return app::RunBalance(args, std::cout, std::cerr);
    const auto windowFlag = std::find(args.begin(), args.end(), "--window");
    const bool forceWindow = windowFlag != args.end();
    if (forceWindow) args.erase(windowFlag);
    std::string err;
    std::optional<app::RunOptions> options = app::ParseArguments(args, err);
    if (!options) {
        if (err == "help") {
            std::cout << app::UsageText() << "                [--window]  a window even with --script\n";
            return 0;
        }
        std::cerr << "primeval: " << err << "\n" << app::UsageText();
        return 2;
    }
    if (!options->checkLevel.empty()) {
        app::GameOptions g;
        g.assetsRoot = options->assetsRoot;
        g.prefsPath = options->prefsPath;
        g.seed = options->seed;
        return app::RunLevelCheck(options->checkLevel, g, std::cout, std::cerr);
    }
    if (!options->screenshot.empty() || forceWindow) return app::RunWindowed(*options);
    if (options->headless || options->demo || !options->script.empty()) return app::RunHeadless(*options);
    if (!app::HasDisplay()) {
        std::cerr << "primeval: no display (DISPLAY and WAYLAND_DISPLAY are unset); running the headless demo\n";
        return RunDemoInstead(*options);
    }
    const int rc = app::RunWindowed(*options);
    if (rc != app::kNoWindowExitCode) return rc;
    std::cerr << "primeval: no window could be opened; running the headless demo\n";
    return RunDemoInstead(*options);
}
