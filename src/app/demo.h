// The demo: a level ("Tropical" unless --scene names another) played headless
// by the autopilot (app/autopilot.h) at its default, exact skill. It revives after game over
// and presses "Next" on the level-complete panel, so it plays wave after wave,
// or stops after a given number of waves (CI plays each level's first).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace app {

struct DemoOptions {
    double seconds = 90;  // game seconds to play
    double dt = 1.0 / 60.0;
    uint64_t seed = 1;
    std::string scene = "Tropical";
    std::string prefsPath;   // empty: a fresh temporary store, removed afterwards
    std::string assetsRoot;  // empty: the default
    bool quiet = false;      // no progress lines (tests)
    // Stop once this many waves are complete (0: play all `seconds`); the
    // run then fails when `seconds` run out first.
    int stopAfterWaves = 0;
};

struct DemoResult {
    bool ok = false;
    std::string error;
    int wavesCompleted = 0;
    int kills = 0;  // dinosaurs and hostile enemies
    int dinosaurKills = 0;
    int enemyKills = 0;
    int deerKills = 0;  // not aimed at; a stray shot may still bring one down
    int32_t coins = 0;
    int shots = 0;
    int hits = 0;      // shots that reached a creature or other target
    int headHits = 0;  // of those, shots that struck a head
    int revives = 0;
    long long frames = 0;
    // The longest stretch of game time in which no wave was completed,
    // the one still open at the end included (a wave that never ends shows
    // here as a gap as long as the rest of the run).
    double longestWaveSeconds = 0;
    // Resident memory in KiB: after the level's first load and frame, the
    // most seen (sampled once a game minute) and at the end of play.
    long memoryAfterLoadKb = 0;
    long memoryPeakKb = 0;
    long memoryEndKb = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    double headHitShare() const { return hits > 0 ? static_cast<double>(headHits) / hits : 0; }
    double speedFactor() const { return wallSeconds > 0 ? gameSeconds / wallSeconds : 0; }
};

DemoResult RunDemo(const DemoOptions& options, std::ostream& out);

// The reload soak: loads the demo's scene `loads` times, a second of play
// after each, and measures resident memory (KiB) after the first load, at
// most and at the end. Prints one summary line ("reloads: ...") unless quiet.
struct ReloadResult {
    bool ok = false;
    std::string error;
    int loads = 0;
    long memoryAfterFirstKb = 0;
    long memoryPeakKb = 0;
    long memoryEndKb = 0;
    double wallSeconds = 0;
};
ReloadResult RunReloads(const DemoOptions& options, int loads, std::ostream& out);

// Resident memory of this process in KiB (0 where /proc is missing).
long ResidentKb();

}  // namespace app
