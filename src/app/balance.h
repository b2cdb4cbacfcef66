// Balance runs: a level played many times headless by the autopilot at a
// given skill, each run a fresh install with its own seed, in worker
// processes. Writes runs.csv (one row per run and wave), the per-wave summary
// (summary.csv, summary.txt) and, where python3 with matplotlib is installed,
// two charts (tools/balance_charts.py).
//
//   primeval --balance --scene NAME --runs N [--jobs J] [--skill PROFILE]
//            [--seconds S] [--seed FIRST] [--out DIR] [--assets DIR] [--no-charts]
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/balance_stats.h"
#include "app/skill_profile.h"

namespace app {

struct BalanceOptions {
    std::string scene = "Tropical";
    int runs = 20;
    int jobs = 0;  // 0: one per core
    std::string skill = "average";
    double seconds = 900;  // game seconds a run may take at most
    double dt = 1.0 / 60.0;
    uint64_t firstSeed = 1;  // runs use seeds firstSeed .. firstSeed + runs - 1
    std::string outDir;      // empty: balance/<scene>-<skill>
    std::string assetsRoot;
    bool charts = true;
};

std::optional<BalanceOptions> ParseBalanceArguments(const std::vector<std::string>& args, std::string& err);
std::string BalanceUsageText();

// One run: the level from a fresh install, played until every wave has been
// cleared once, the player gives up (revive off) or the time is up. One row per
// wave reached. False with `err` when the level cannot be played at all.
bool PlayBalanceRun(const BalanceOptions& options, const SkillProfile& skill, uint64_t seed,
                    std::vector<BalanceRow>& rows, std::string& err);

// The whole command: exit code 0 when every run played and the files were written.
int RunBalance(const std::vector<std::string>& args, std::ostream& out, std::ostream& errOut);

}  // namespace app
