/*
 * Runs a scene without a human player and measures the outcome. RunDemo lets an Autopilot play for
 * a set time or number of waves, reading kills, hits, wave times and memory from the engine after
 * each step. RunReloads loads one scene again and again, playing about a second each time, to show
 * whether memory grows. Both build their engine through CreateRunEngine on top of a RunPrefs, and
 * both return a result struct with an error text instead of throwing one of their own.
 */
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
#include "platform/packages/shooter/view_ray.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/services/nav/nav_agent.h"

namespace app {

namespace {

// The wave spawner logs one of these lines for every wave it sees through.
int WavesCompleted(eng::Engine& engine) {
    // The count rests on the exact wording of these two log messages, so changing either one in
    // the spawner also changes when RunDemo stops and whether it succeeds.
    return static_cast<int>(engine.log().CountOf("wave complete") +
                            engine.log().CountOf("ALL WAVES COMPLETE! Looping..."));
}

// Whether a shot from `eye` at `point` would meet `e` first: past the
// player's own rig, whose colliders the eye sits in.
bool Sees(eng::Engine& engine, eng::Vec3 eye, eng::Vec3 point, const eng::GameObject& e) {
    // The unnormalised vector supplies both direction and range. The extra 2 units let the ray go
    // on past the point, so a collider lying slightly behind it is still met.
    const eng::Vec3 dir = point - eye;
    auto hit = shooter::RaycastIgnoring(engine, eye, eng::Normalize(dir), eng::Length(dir) + 2.0f,
                                        engine.objects().FindWithTag("Player"));
    // Meeting nothing counts as seen, because nothing stands in the way. Otherwise the hit must
    // belong to the creature: its rigidbody, the object itself or something below it in the
    // hierarchy.
    return !hit || hit->rigidbodyObject == &e || hit->object == &e ||
           (hit->object && hit->object->transform().IsChildOf(e.transform()));
}

// Printed once when a wave has run much longer than waves do: what is left
// and why the player cannot end it, for whoever reads a long run's log.
void ReportStalledWave(eng::Engine& engine, double played, std::ostream& out) {
    char line[320];
    std::snprintf(line, sizeof line, "demo: wave running for %.0f s; creatures left:", played);
    out << line << "\n";
    std::vector<eng::GameObject*> left;
    engine.objects().FindAllWithTag("Enemy", left);
    const eng::GameObject* player = engine.objects().FindWithTag("Player");
    const eng::GameObject* camera = engine.objects().FindWithTag("MainCamera");
    for (eng::GameObject* e : left) {
        const eng::Vec3 p = e->transform().position();
        // In sight when any of its hit volumes (its child objects) or its low body is.
        bool visible = false;
        if (camera) {
            const eng::Vec3 eye = camera->transform().position();
            // The body point, 1 unit above the origin, is tried first. In the loop below, the
            // short-circuit stops casting rays once one part has been seen.
            visible = Sees(engine, eye, p + eng::Vec3{0, 1.0f, 0}, *e);
            for (const eng::GameObject* part : e->transform().children())
                visible = visible || Sees(engine, eye, part->transform().position(), *e);
        }
        // A creature without an agent is still listed, as "no agent", and a missing player shows
        // as a distance of -1.0.
        const eng::NavAgent* agent = e->GetComponent<eng::NavAgent>();
        std::snprintf(line, sizeof line, "  %s at (%.1f, %.1f, %.1f), %.1f from the player, %s, %s", e->name().c_str(),
                      static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                      player ? static_cast<double>(eng::Distance(p, player->transform().position())) : -1.0,
                      agent ? (agent->isOnNavMesh() ? "on the mesh" : "off the mesh") : "no agent",
                      visible ? "in sight" : "hidden");
        out << line << "\n";
    }
    std::vector<shooter::Weapon*> weapons;
    engine.objects().FindAll(weapons);
    for (const shooter::Weapon* w : weapons)
        if (w->carried && w->gameObject().activeInHierarchy()) {
            std::snprintf(line, sizeof line, "  in hand: %s, %d in the magazine, %d in reserve, %d of %d shots hit",
                          w->gameObject().name().c_str(), w->ammoInMagazine, w->reserveAmmo, w->hitsLanded,
                          w->shotsFired);
            out << line << "\n";
        }
}

}  // namespace

// The second field of statm is the number of resident pages. With 4096-byte pages, 25000 pages
// give 25000 * 4 = 100000 KiB. The result is 0 when the file can't be opened or parsed, so 0 means
// unknown.
long ResidentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

namespace {

// The run's preference file: the one given, or a temporary one removed when
// the run ends, early returns included. Declared before the engine, so the
// engine (which writes the file as it closes) is gone first.
class RunPrefs {
public:
    // The process id in the temporary name keeps runs going on at the same time apart, for example
    // primeval-demo-1234.json. A path given by the caller is used as it is and never removed.
    RunPrefs(const std::string& given, const char* stem)
        : path_(given.empty()
                    ? (std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()) + ".json")).string()
                    : given),
          temp_(given.empty()) {}
    ~RunPrefs() {
        std::error_code ignored;  // a destructor must not throw
        if (temp_) std::filesystem::remove(path_, ignored);
    }
    // A copy would remove the temporary file while the other object still relied on it.
    RunPrefs(const RunPrefs&) = delete;
    RunPrefs& operator=(const RunPrefs&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool temp_;
};

// Only the assets root, preference path and seed come from the options here; the time step, quiet
// flag and wave limit are used by the run loops themselves.
std::unique_ptr<eng::Engine> CreateRunEngine(const DemoOptions& o, const RunPrefs& prefs) {
    GameOptions g;
    g.assetsRoot = o.assetsRoot;
    g.prefsPath = prefs.path();
    g.seed = o.seed;
    g.echoLog = false;
    return CreateGameEngine(g);
}

}  // namespace

// Plays until o.seconds of game time have passed or o.stopAfterWaves waves are done, whichever
// comes first. A scene that fails to load, or loads incompletely, returns at once with only the
// error filled in.
DemoResult RunDemo(const DemoOptions& o, std::ostream& out) {
    DemoResult r;
    const RunPrefs prefs(o.prefsPath, "primeval-demo-");
    std::unique_ptr<eng::Engine> engine = CreateRunEngine(o, prefs);
    std::string err;
    if (!engine->loader().LoadSceneNow(o.scene, err) || !LoadedSceneIsWhole(*engine, err)) {
        r.error = err;
        return r;
    }

    Autopilot pilot(*engine);
    // A dead creature can be found again on later frames, so kills are kept as sets of object
    // serials and each one counts once.
    std::set<uint64_t> deadDinosaurs, deadEnemies, deadDeer;
    const auto wallStart = std::chrono::steady_clock::now();
    // Starting two seconds back makes the first progress line appear after the first frame.
    auto lastPrint = wallStart - std::chrono::seconds(2);
    // Rounding up covers the whole time asked for: 1 s at a step of 0.3 gives 4 frames.
    const long long totalFrames = static_cast<long long>(std::ceil(o.seconds / o.dt));
    std::vector<creatures::DinoAi*> dinos;
    std::vector<creatures::EnemyAi*> enemies;
    std::vector<creatures::DeerAi*> deer;
    RunTally tally;
    int32_t lastWave = -1;
    double lastWaveTime = 0, nextSample = 0;
    bool stallReported = false;
    constexpr double kStalledWaveSeconds = 600;  // waves here take a minute or two
    for (long long f = 0; f < totalFrames; ++f) {
        // The pilot acts before the step, and everything below reads the state that the step left
        // behind.
        pilot.Drive();
        engine->Step(o.dt);
        ++r.frames;
        const double played = engine->time().unscaledTime;
        // The baseline is taken after one step, so it includes what the first frame allocates.
        if (f == 0) r.memoryAfterLoadKb = r.memoryPeakKb = ResidentKb();
        // nextSample starts at 0, so the first frame is sampled, then about one frame per 60 s of
        // game time.
        if (played >= nextSample) {
            r.memoryPeakKb = std::max(r.memoryPeakKb, ResidentKb());
            nextSample = played + 60;
        }
        if (const level::WaveSpawner* spawner = engine->objects().FindFirst<level::WaveSpawner>()) {
            // The stored index moves on (or loops to 0) exactly when a wave completes.
            const int32_t wave = spawner->NextWave();
            if (wave != lastWave) {
                // The first index seen has no earlier wave to time, which is why lastWave starts
                // at -1.
                if (lastWave >= 0) r.longestWaveSeconds = std::max(r.longestWaveSeconds, played - lastWaveTime);
                lastWave = wave;
                lastWaveTime = played;
                // Each new wave may be reported as stalled once more.
                stallReported = false;
            } else if (!o.quiet && !stallReported && played - lastWaveTime > kStalledWaveSeconds) {
                ReportStalledWave(*engine, played - lastWaveTime, out);
                stallReported = true;
            }
        }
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

        // Progress is paced by the wall clock, so a run at 50 times real time prints a line about
        // every 50 s of play.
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
    // The clock started after the scene was loaded, so loading is left out, unlike in RunReloads.
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The wave still running at the end has seen no index change, so its time is added to the
    // comparison here.
    r.longestWaveSeconds = std::max(r.longestWaveSeconds, engine->time().unscaledTime - lastWaveTime);
    r.memoryEndKb = ResidentKb();
    r.memoryPeakKb = std::max(r.memoryPeakKb, r.memoryEndKb);
    r.gameSeconds = engine->time().unscaledTime;
    r.dinosaurKills = static_cast<int>(deadDinosaurs.size());
    r.enemyKills = static_cast<int>(deadEnemies.size());
    r.deerKills = static_cast<int>(deadDeer.size());
    // Deer are reported separately and don't count as kills, here or in the progress line.
    r.kills = r.dinosaurKills + r.enemyKills;
    r.shots = pilot.shots();
    r.revives = pilot.revives();
    r.wavesCompleted = WavesCompleted(*engine);
    // Coins come from the preferences, with 0 when the key is absent, while the progress line
    // shows the live score.
    r.coins = engine->prefs().GetInt(level::prefkeys::kCoinBalance, 0);
    r.ok = true;
    // Without a wave goal, playing to the end is success. With one, 3 waves out of 5 is a failure,
    // though the measurements are still filled in and printed.
    if (o.stopAfterWaves > 0 && r.wavesCompleted < o.stopAfterWaves) {
        r.ok = false;
        char line[200];
        std::snprintf(line, sizeof line, "%s: %d of %d wave(s) completed in %.0f s of play", o.scene.c_str(),
                      r.wavesCompleted, o.stopAfterWaves, r.gameSeconds);
        r.error = line;
    }
    if (!o.quiet) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "demo: %d wave(s) completed, %d kill(s), %d coin(s), %d shot(s), %d hit(s), "
                      "%.0f%% head hits, %d revive(s); %.0f s of play in %.2f s (%.0fx real time); "
                      "longest wave %.0f s; memory %ld KiB after load, %ld KiB at most, %ld KiB at the end",
                      r.wavesCompleted, r.kills, r.coins, r.shots, r.hits, 100.0 * r.headHitShare(), r.revives,
                      r.gameSeconds, r.wallSeconds, r.speedFactor(), r.longestWaveSeconds, r.memoryAfterLoadKb,
                      r.memoryPeakKb, r.memoryEndKb);
        out << line << "\n" << std::flush;
    }
    return r;
}

// Reuses one engine for all loads, so memory that a scene fails to give back would show as growth
// from the first load to the end.
ReloadResult RunReloads(const DemoOptions& o, int loads, std::ostream& out) {
    ReloadResult r;
    const RunPrefs prefs(o.prefsPath, "primeval-reloads-");
    std::unique_ptr<eng::Engine> engine = CreateRunEngine(o, prefs);
    const auto wallStart = std::chrono::steady_clock::now();
    // About one second of play per load, rounded up: a step of 0.016 gives 62.5, so 63 frames.
    const int framesEach = static_cast<int>(std::ceil(1.0 / o.dt));
    for (int i = 0; i < loads; ++i) {
        std::string err;
        if (!engine->loader().LoadSceneNow(o.scene, err) || !LoadedSceneIsWhole(*engine, err)) {
            // Loads are numbered from 1 here. If the third fails, the text starts with "load 3: "
            // and r.loads stays at 2.
            r.error = "load " + std::to_string(i + 1) + ": " + err;
            break;
        }
        for (int f = 0; f < framesEach; ++f) engine->Step(o.dt);
        // Without draining, the growing log would look like memory kept by the scenes.
        engine->log().Drain();  // the log keeps what nobody read
        ++r.loads;
        const long now = ResidentKb();
        // The first load is the baseline, since it also pays for what is set up only once.
        if (i == 0) r.memoryAfterFirstKb = now;
        r.memoryPeakKb = std::max(r.memoryPeakKb, now);
    }
    r.memoryEndKb = ResidentKb();
    r.memoryPeakKb = std::max(r.memoryPeakKb, r.memoryEndKb);
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // A failed load ends the loop but not the report; the loads completed before it are still
    // summed up below.
    r.ok = r.error.empty();
    if (!o.quiet) {
        char line[300];
        std::snprintf(line, sizeof line,
                      "reloads: %d load(s) of %s in %.1f s; memory %ld KiB after the first, %ld KiB at most, "
                      "%ld KiB at the end",
                      r.loads, o.scene.c_str(), r.wallSeconds, r.memoryAfterFirstKb, r.memoryPeakKb, r.memoryEndKb);
        out << line << "\n" << std::flush;
    }
    return r;
}

}  // namespace app
