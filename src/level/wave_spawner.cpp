#include "level/wave_spawner.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "level/game_master.h"
#include "level/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/packages/shooter/weapon.h"

namespace level {

void WaveSpawner::Describe(eng::TypeBuilder<WaveSpawner>& t) {
    t.field("waves", &WaveSpawner::waves);
    t.field("nextWave", &WaveSpawner::nextWave);
    t.field("levelno", &WaveSpawner::levelno);
    t.field("spawnPoints", &WaveSpawner::spawnPoints);
    t.field("timeBetweenWaves", &WaveSpawner::timeBetweenWaves);
    t.state("waveCountdown", &WaveSpawner::waveCountdown);
    t.state("searchCountdown", &WaveSpawner::searchCountdown);
    t.state("state", &WaveSpawner::state);
    t.property("NextWave", &WaveSpawner::NextWave);
    t.property("WaveCountdown", &WaveSpawner::WaveCountdown);
    t.property("State", &WaveSpawner::State);
    t.op("EnemyIsAlive", &WaveSpawner::EnemyIsAlive);
    t.op("WaveCompleted", &WaveSpawner::WaveCompleted);
    t.op("SpawnWave", &WaveSpawner::SpawnWave);
    t.op("SpawnEnemy", &WaveSpawner::SpawnEnemy);
    t.op("CompleteOff", &WaveSpawner::CompleteOff);
}

int32_t WaveSpawner::NextWave() const {
    int32_t n = engine().prefs().GetInt(prefkeys::kNextWave, 0);
    return n == INT32_MAX ? n : n + 1;
}

void WaveSpawner::Start() {
    if (spawnPoints.empty()) engine().log().Error("No spawn points referenced.");
    waveCountdown = timeBetweenWaves;
}

void WaveSpawner::Update() {
    if (state == SpawnState::WAITING) {
        if (EnemyIsAlive()) {
            ResupplyWhenDry();
            return;
        }
        WaveCompleted();
    }
    eng::Preferences& prefs = engine().prefs();
    if (waveCountdown > 0) {
        waveCountdown -= static_cast<float>(engine().time().deltaTime);
    } else if (state != SpawnState::SPAWNING && !waves.empty()) {
        int32_t index = prefs.GetInt(prefkeys::kNextWave, 0);
        if (index < 0 || static_cast<size_t>(index) >= waves.size()) {
            // The index is shared by every level; a level with fewer waves than
            // the one played before starts again at its first wave.
            if (!warnedBadIndex_)
                engine().log().Warning("Stored wave " + std::to_string(index) + " is not a wave of this level (" +
                                       std::to_string(waves.size()) + " waves); starting at wave 0");
            warnedBadIndex_ = true;
            index = 0;
            prefs.SetInt(prefkeys::kNextWave, 0);
        }
        StartRoutine(SpawnWave(waves[static_cast<size_t>(index)]));
    }
    if (eng::Text* text = levelno.get()) {
        char buf[32] = "Level: ";
        const size_t prefix = std::strlen(buf);
        auto [end, ec] = std::to_chars(buf + prefix, buf + sizeof buf, NextWave());
        (void)ec;
        text->text.assign(buf, static_cast<size_t>(end - buf));
    }
}

void WaveSpawner::ResupplyWhenDry() {
    // Every carried gun empty, magazine and reserve, with creatures left: the
    // wave could never end. After a while the guns are filled again.
    dryCheckCountdown_ -= static_cast<float>(engine().time().deltaTime);
    if (dryCheckCountdown_ > 0) return;
    dryCheckCountdown_ = 1;
    engine().objects().FindAll(weapons_);
    bool anyGun = false, anyRounds = false;
    for (const shooter::Weapon* w : weapons_) {
        if (!w->carried || w->magazineSize <= 0) continue;
        anyGun = true;
        anyRounds |= w->ammoInMagazine > 0 || w->reserveAmmo > 0;
    }
    if (!anyGun || anyRounds) {
        drySeconds_ = 0;
        return;
    }
    drySeconds_ += 1;
    if (drySeconds_ < kDryResupplySeconds) return;
    drySeconds_ = 0;
    for (shooter::Weapon* w : weapons_)
        if (w->carried) w->Resupply();
    engine().log().Info("Resupply: every gun ran dry with creatures left");
}

bool WaveSpawner::EnemyIsAlive() {
    searchCountdown -= static_cast<float>(engine().time().deltaTime);
    if (searchCountdown > 0) return true;
    searchCountdown = 1;
    return engine().objects().AnyWithTag("Enemy");
}

void WaveSpawner::WaveCompleted() {
    state = SpawnState::COUNTING;
    waveCountdown = timeBetweenWaves;
    eng::Preferences& prefs = engine().prefs();
    const int64_t n = prefs.GetInt(prefkeys::kNextWave, 0);
    if (n + 1 > static_cast<int64_t>(waves.size()) - 1) {
        prefs.SetInt(prefkeys::kNextWave, 0);
        engine().log().Info("ALL WAVES COMPLETE! Looping...");
        return;
    }
    engine().log().Info("wave complete");
    if (eng::GameObject* gm = engine().objects().Find("GameManager"))
        if (GameMaster* master = gm->GetComponent<GameMaster>()) master->StartRoutine("WaitFroWhile");
    prefs.SetInt(prefkeys::kNextWave, static_cast<int32_t>(n + 1));
    const int32_t current = prefs.GetInt(prefkeys::kCurrentWave, 1);
    prefs.SetInt(prefkeys::kCurrentWave, current == INT32_MAX ? current : current + 1);
}

eng::Routine WaveSpawner::SpawnWave(Wave w) {
    engine().log().Info("Spawning Wave: " + w.name);
    state = SpawnState::SPAWNING;
    // Every wave starts with full guns. Without it a player who has fired
    // everything can never finish the wave (nor the level), however long
    // they play: creatures cannot be hurt without rounds.
    engine().objects().FindAll(weapons_);
    for (shooter::Weapon* weapon : weapons_)
        if (weapon->carried) weapon->Resupply();
    for (int32_t i = 0; i < w.count; ++i) {
        SpawnEnemy(w.enemy);
        // A rate of 0 or below (or not a number) would mean an endless wait:
        // such a wave releases one creature per frame instead.
        if (w.rate > 0 && std::isfinite(w.rate)) co_await eng::WaitSeconds{1.0 / static_cast<double>(w.rate)};
        else co_await eng::NextFrame{};
    }
    state = SpawnState::WAITING;
}

void WaveSpawner::SpawnEnemy(const eng::TemplateRef& enemy) {
    engine().log().Info("Spawning Enemy: " + enemy.name);
    // Without spawn points the spawner's own placement is used, so a level
    // with a missing reference still plays (the error was logged at start).
    eng::Vec3 position = transform().position();
    eng::Quat rotation = transform().rotation();
    if (!spawnPoints.empty()) {
        const eng::ObjectRef& p =
            spawnPoints[static_cast<size_t>(engine().random().Range(0, static_cast<int>(spawnPoints.size())))];
        if (eng::GameObject* point = p.get()) {
            position = point->transform().position();
            rotation = point->transform().rotation();
        }
    }
    engine().loader().Instantiate(enemy, position, rotation);
}

}  // namespace level
