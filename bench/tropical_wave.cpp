#include "bench/tropical_wave.h"

#include <cmath>

#include "creatures/dino_ai.h"
#include "level/pref_keys.h"
#include "level/wave_spawner.h"
#include "platform/engine/terrain.h"

namespace bench {

namespace {

// A dry place on the Tropical terrain farther than `clearance` from every
// waypoint and spawn point and from the disc they span, so no creature's
// roaming brings it within chase range. Searches the corners inwards.
bool FindRemotePlace(eng::Engine& engine, float clearance, eng::Vec3& out) {
    const eng::Terrain* terrain = engine.objects().FindFirst<eng::Terrain>();
    if (!terrain) return false;
    float spanned = 0;  // radius of the disc the creatures roam in
    for (int i = 1; i <= creatures::DinoAi::kWaypointCount; ++i)
        if (eng::GameObject* w = engine.objects().Find("Waypoint" + std::to_string(i))) {
            eng::Vec3 p = w->transform().position();
            spanned = std::max(spanned, std::hypot(p.x, p.z));
        }
    if (const level::WaveSpawner* spawner = engine.objects().FindFirst<level::WaveSpawner>())
        for (const eng::ObjectRef& s : spawner->spawnPoints)
            if (eng::GameObject* o = s.get()) {
                eng::Vec3 p = o->transform().position();
                spanned = std::max(spanned, std::hypot(p.x, p.z));
            }
    for (float c = 190; c > 0; c -= 5) {
        for (float sx : {1.f, -1.f})
            for (float sz : {1.f, -1.f}) {
                float x = sx * c, z = sz * c;
                float h = terrain->HeightAt(x, z);
                if (std::hypot(x, z) > spanned + clearance && h > terrain->waterLevel + 1) {
                    out = {x, h + 0.2f, z};
                    return true;
                }
            }
    }
    return false;
}

}  // namespace

bool SetUpTropicalLargestWave(eng::Engine& engine, double dt, TropicalWave& out, std::string& error) {
    if (!engine.loader().LoadSceneNow("Tropical", error)) return false;
    level::WaveSpawner* spawner = engine.objects().FindFirst<level::WaveSpawner>();
    if (!spawner || spawner->waves.empty()) {
        error = "Tropical has no WaveSpawner with waves";
        return false;
    }
    int waveIndex = -1;
    for (size_t i = 0; i < spawner->waves.size(); ++i)
        if (waveIndex < 0 || spawner->waves[i].count > spawner->waves[static_cast<size_t>(waveIndex)].count)
            waveIndex = static_cast<int>(i);
    out.waveIndex = waveIndex;
    out.creatures = spawner->waves[static_cast<size_t>(waveIndex)].count;
    // The spawner reads the stored index when the wave starts, after its pause.
    engine.prefs().SetInt(level::prefkeys::kNextWave, waveIndex);

    // Out of reach, the player is never attacked, so the level never pauses
    // on the game-over panel and the creatures keep roaming.
    eng::GameObject* player = engine.objects().FindWithTag("Player");
    eng::Vec3 remote;
    if (!player || !FindRemotePlace(engine, 2 * creatures::DinoAi::kRoamBeyond, remote)) {
        error = "no player, or no place out of the creatures' reach";
        return false;
    }
    player->transform().SetPosition(remote);

    const auto& wave = spawner->waves[static_cast<size_t>(waveIndex)];
    const double spawning = wave.rate > 0 ? wave.count / wave.rate : 0;
    const double limit = spawner->timeBetweenWaves + spawning + 5;
    for (int frames = static_cast<int>(limit / dt); frames > 0; --frames) {
        if (spawner->State() == level::WaveSpawner::SpawnState::WAITING) break;
        engine.Step(dt);
    }
    if (spawner->State() != level::WaveSpawner::SpawnState::WAITING) {
        error = "the largest wave did not finish spawning";
        return false;
    }
    for (int i = 0; i < 120; ++i) engine.Step(dt);  // first paths planned, pools and buffers at their working size
    if (static_cast<int>(engine.objects().CountWithTag("Enemy")) != out.creatures) {
        error = "expected " + std::to_string(out.creatures) + " creatures, found " +
                std::to_string(engine.objects().CountWithTag("Enemy"));
        return false;
    }
    return true;
}

}  // namespace bench
