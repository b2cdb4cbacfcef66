#include "app/demo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <unistd.h>

#include "app/autopilot.h"
#include "app/game_setup.h"
#include "app/run_tally.h"
#include "creatures/deer_ai.h"
#include "creatures/dino_ai.h"
#include "creatures/enemy_ai.h"
#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "level/wave_spawner.h"
#include "platform/engine/engine.h"

namespace app {

namespace {

// The wave spawner logs one of these lines for every wave it sees through.
int WavesCompleted(eng::Engine& engine) {
    return static_cast<int>(engine.log().CountOf("wave complete") +
                            engine.log().CountOf("ALL WAVES COMPLETE! Looping..."));
}

}  // namespace

DemoResult RunDemo(const DemoOptions& o, std::ostream& out) {
    DemoResult r;
    std::string prefsPath = o.prefsPath;
    bool tempPrefs = prefsPath.empty();
    if (tempPrefs)
        prefsPath = (std::filesystem::temp_directory_path() / ("primeval-demo-" + std::to_string(::getpid()) + ".json")).string();

    GameOptions g;
    g.assetsRoot = o.assetsRoot;
    g.prefsPath = prefsPath;
    g.seed = o.seed;
    g.echoLog = false;
    std::unique_ptr<eng::Engine> engine = CreateGameEngine(g);
    std::string err;
    if (!engine->loader().LoadSceneNow(o.scene, err)) {
        r.error = err;
        return r;
    }

    Autopilot pilot(*engine);
    std::set<uint64_t> deadDinosaurs, deadEnemies, deadDeer;
    const auto wallStart = std::chrono::steady_clock::now();
    auto lastPrint = wallStart - std::chrono::seconds(2);
    const long long totalFrames = static_cast<long long>(std::ceil(o.seconds / o.dt));
    std::vector<creatures::DinoAi*> dinos;
    std::vector<creatures::EnemyAi*> enemies;
    std::vector<creatures::DeerAi*> deer;
    RunTally tally;
    for (long long f = 0; f < totalFrames; ++f) {
        pilot.Drive();
        engine->Step(o.dt);
        ++r.frames;
        engine->objects().FindAll(dinos);
        for (creatures::DinoAi* d : dinos)
            if (d->BulletHit >= 4) deadDinosaurs.insert(d->gameObject().serial());
        engine->objects().FindAll(enemies);
        for (creatures::EnemyAi* e : enemies)
            if (e->BulletHit >= creatures::EnemyAi::kDeadFrom) deadEnemies.insert(e->gameObject().serial());
        engine->objects().FindAll(deer);
        for (creatures::DeerAi* d : deer)
            if (d->BulletHit >= creatures::DeerAi::kDeadFrom) deadDeer.insert(d->gameObject().serial());
        tally.Observe(*engine);

        // Twice a second is soon enough, and keeps the log scan off most frames.
        if (o.stopAfterWaves > 0 && f % 30 == 0 && WavesCompleted(*engine) >= o.stopAfterWaves) break;

        auto now = std::chrono::steady_clock::now();
        if (!o.quiet && now - lastPrint >= std::chrono::seconds(1)) {
            lastPrint = now;
            const level::WaveSpawner* spawner = engine->objects().FindFirst<level::WaveSpawner>();
            const level::ScoreManager* store = level::ScoreManager::Instance(*engine);
            char line[200];
            std::snprintf(line, sizeof line, "wave %d | creatures left %zu | coins %d | kills %zu | time %.0f s",
                          spawner ? spawner->NextWave() : 0, engine->objects().CountWithTag("Enemy"),
                          store ? store->score : 0, deadDinosaurs.size() + deadEnemies.size(),
                          engine->time().unscaledTime);
            out << line << "\n" << std::flush;
        }
    }
    r.hits = tally.hits;
    r.headHits = tally.headHits;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    r.gameSeconds = engine->time().unscaledTime;
    r.dinosaurKills = static_cast<int>(deadDinosaurs.size());
    r.enemyKills = static_cast<int>(deadEnemies.size());
    r.deerKills = static_cast<int>(deadDeer.size());
    r.kills = r.dinosaurKills + r.enemyKills;
    r.shots = pilot.shots();
    r.revives = pilot.revives();
    r.wavesCompleted = WavesCompleted(*engine);
    r.coins = engine->prefs().GetInt(level::prefkeys::kCoinBalance, 0);
    r.ok = true;
    if (o.stopAfterWaves > 0 && r.wavesCompleted < o.stopAfterWaves) {
        r.ok = false;
        char line[200];
        std::snprintf(line, sizeof line, "%s: %d of %d wave(s) completed in %.0f s of play", o.scene.c_str(),
                      r.wavesCompleted, o.stopAfterWaves, r.gameSeconds);
        r.error = line;
    }
    if (!o.quiet) {
        char line[300];
        std::snprintf(line, sizeof line,
                      "demo: %d wave(s) completed, %d kill(s), %d coin(s), %d shot(s), %d hit(s), "
                      "%.0f%% head hits, %d revive(s); %.0f s of play in %.2f s (%.0fx real time)",
                      r.wavesCompleted, r.kills, r.coins, r.shots, r.hits, 100.0 * r.headHitShare(), r.revives,
                      r.gameSeconds, r.wallSeconds, r.speedFactor());
        out << line << "\n" << std::flush;
    }
    engine.reset();
    if (tempPrefs) std::filesystem::remove(prefsPath);
    return r;
}

}  // namespace app
