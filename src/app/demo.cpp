#include "app/demo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <unistd.h>

#include "app/game_setup.h"
#include "creatures/deer_ai.h"
#include "creatures/dino_ai.h"
#include "creatures/enemy_ai.h"
#include "level/game_master.h"
#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "level/wave_spawner.h"
#include "platform/engine/engine.h"
#include "platform/services/physics/physics_service.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/services/ui/button.h"

namespace app {

namespace {

constexpr auto kSrc = eng::InputSource::Autopilot;
constexpr float kFireRange = 45;   // units: the rifle reaches further, but hits get rare beyond this
constexpr float kStopRange = 22;   // walk no closer than this
constexpr float kAimTolerance = 2.5f;  // degrees off target before firing

// Dinosaurs die at 4 hits of state, hostile enemies at 6.
bool IsAlive(const eng::GameObject& o) {
    if (const creatures::DinoAi* ai = o.GetComponent<creatures::DinoAi>()) return ai->BulletHit < 4 && ai->BulletHit > 0;
    if (const creatures::EnemyAi* ai = o.GetComponent<creatures::EnemyAi>())
        return ai->BulletHit < creatures::EnemyAi::kDeadFrom && ai->BulletHit > 0;
    return false;
}

// The wave spawner logs one of these lines for every wave it sees through.
int WavesCompleted(eng::Engine& engine) {
    return static_cast<int>(engine.log().CountOf("wave complete") +
                            engine.log().CountOf("ALL WAVES COMPLETE! Looping..."));
}

float YawTo(eng::Vec3 d) { return std::atan2(d.x, d.z) * eng::kRad2Deg; }
float PitchTo(eng::Vec3 d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * eng::kRad2Deg; }

}  // namespace

eng::GameObject* Autopilot::PickTarget(eng::GameObject& player, eng::GameObject& camera) {
    std::vector<eng::GameObject*>& enemies = enemies_;
    engine_.FindAllWithTag("Enemy", enemies);
    const eng::Vec3 eye = camera.transform().position();
    eng::GameObject* best = nullptr;
    float bestDistance = 1e9f;
    hunting_ = nullptr;
    float huntDistance = 1e9f;
    for (eng::GameObject* e : enemies) {
        if (!IsAlive(*e)) continue;
        const float d = eng::Distance(e->transform().position(), player.transform().position());
        if (d < huntDistance) {
            hunting_ = e;
            huntDistance = d;
        }
        if (d >= bestDistance) continue;
        // In sight: the first thing a ray from the eye to its body meets is it.
        eng::Vec3 aim = e->transform().position() + eng::Vec3{0, 1.0f, 0};
        eng::Vec3 dir = aim - eye;
        auto hit = eng::Physics::Raycast(engine_, eye, eng::Normalize(dir), eng::Length(dir) + 2.0f);
        bool visible = !hit || hit->rigidbodyObject == e || hit->object == e ||
                       (hit->object && hit->object->transform().IsChildOf(e->transform()));
        if (!visible && d > 60) continue;  // hidden and far: look for another
        best = e;
        bestDistance = d;
    }
    return best;
}

void Autopilot::PressPanelButtons() {
    eng::GameObject* gm = engine_.Find("GameManager");
    level::GameMaster* master = gm ? gm->GetComponent<level::GameMaster>() : nullptr;
    if (!master) return;
    const std::string& panel = master->PanelName;
    if (panel != lastPanel_) {
        lastPanel_ = panel;
        panelSince_ = engine_.time().unscaledTime;
    }
    // Give a human's second to the end panels before pressing on.
    if (engine_.time().unscaledTime - panelSince_ < 1.0) return;
    const char* buttonPath = nullptr;
    if (panel == level::kLevelCompletPanel) buttonPath = "Canvas/LevelCompletPanel/NextButton";
    if (panel == level::kGameOverPanel) buttonPath = "Canvas/GameOverPanel/ReviveButton";
    if (!buttonPath) return;
    eng::GameObject* b = engine_.FindByPath(buttonPath);
    eng::Button* button = b ? b->GetComponent<eng::Button>() : nullptr;
    std::string err;
    if (button && eng::ClickButton(*button, err)) {
        if (panel == level::kGameOverPanel) ++revives_;
        else ++advanced_;
        panelSince_ = engine_.time().unscaledTime;
    }
}

void Autopilot::Drive() {
    eng::Input& in = engine_.input();
    in.SetAxis(kSrc, "Vertical", 0);
    PressPanelButtons();
    eng::GameObject* player = engine_.FindWithTag("Player");
    eng::GameObject* camera = engine_.FindWithTag("MainCamera");
    shooter::MouseLook* look = player ? player->GetComponentInChildren<shooter::MouseLook>() : nullptr;
    if (!player || !camera || !look || engine_.timeScale() == 0) {
        if (fireDown_) in.SetButton(kSrc, 0, false);
        fireDown_ = false;
        return;
    }
    eng::GameObject* target = PickTarget(*player, *camera);
    if (!target && hunting_) {
        // Everything left is hidden far away: walk toward the nearest, as a
        // player would go looking, instead of waiting for it to come.
        const eng::Vec3 to = hunting_->transform().position() - player->transform().position();
        const float dYaw = eng::Clamp(eng::DeltaAngle(YawTo(camera->transform().forward()), YawTo(to)), -12.0f, 12.0f);
        in.AddAxisDelta(kSrc, "Mouse X", dYaw / std::max(0.01f, look->sensitivityX));
        in.SetAxis(kSrc, "Vertical", 1);
        if (fireDown_) in.SetButton(kSrc, 0, false);
        fireDown_ = false;
        return;
    }
    if (!target) {
        // Nothing in sight: turn slowly to look around.
        in.AddAxisDelta(kSrc, "Mouse X", 0.4f / std::max(0.01f, look->sensitivityX));
        if (fireDown_) in.SetButton(kSrc, 0, false);
        fireDown_ = false;
        return;
    }
    const eng::Vec3 eye = camera->transform().position();
    const eng::Vec3 aim = target->transform().position() + eng::Vec3{0, 1.0f, 0};
    const eng::Vec3 forward = camera->transform().forward();
    const eng::Vec3 wanted = aim - eye;
    // Turn through the look axes, as a player's mouse would, at most 12 degrees a frame.
    float dYaw = eng::DeltaAngle(YawTo(forward), YawTo(wanted));
    float dPitch = PitchTo(wanted) - PitchTo(forward);
    dYaw = eng::Clamp(dYaw, -12.0f, 12.0f);
    dPitch = eng::Clamp(dPitch, -8.0f, 8.0f);
    in.AddAxisDelta(kSrc, "Mouse X", dYaw / std::max(0.01f, look->sensitivityX));
    in.AddAxisDelta(kSrc, "Mouse Y", dPitch / std::max(0.01f, look->sensitivityY));

    const float distance = eng::Distance(target->transform().position(), player->transform().position());
    if (distance > kStopRange) in.SetAxis(kSrc, "Vertical", 1);
    const bool aimed = eng::AngleBetween(forward, wanted) < kAimTolerance;
    // Semi-automatic: press on one frame, release on the next.
    if (fireDown_) {
        in.SetButton(kSrc, 0, false);
        fireDown_ = false;
    } else if (aimed && distance < kFireRange) {
        in.SetButton(kSrc, 0, true);
        fireDown_ = true;
        ++shots_;
    }
}

namespace {

// The rig's hit counts, kept over level reloads (each brings a new rig).
struct HitTally {
    uint64_t rig = 0;
    int banked = 0, bankedHead = 0;
    int current = 0, currentHead = 0;
    std::vector<shooter::Weapon*> weapons;
    void Count(eng::Engine& engine) {
        eng::GameObject* player = engine.FindWithTag("Player");
        if (!player) return;
        if (player->serial() != rig) {
            banked += current;
            bankedHead += currentHead;
            rig = player->serial();
        }
        // Every gun of the rig, in hand or not.
        weapons.clear();
        player->GetComponentsInChildren(weapons, true);
        current = currentHead = 0;
        for (const shooter::Weapon* w : weapons) {
            current += w->hitsLanded;
            currentHead += w->headHits;
        }
    }
};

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
    if (!engine->LoadSceneNow(o.scene, err)) {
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
    HitTally hits;
    for (long long f = 0; f < totalFrames; ++f) {
        pilot.Drive();
        engine->Step(o.dt);
        ++r.frames;
        engine->FindAll(dinos);
        for (creatures::DinoAi* d : dinos)
            if (d->BulletHit >= 4) deadDinosaurs.insert(d->gameObject().serial());
        engine->FindAll(enemies);
        for (creatures::EnemyAi* e : enemies)
            if (e->BulletHit >= creatures::EnemyAi::kDeadFrom) deadEnemies.insert(e->gameObject().serial());
        engine->FindAll(deer);
        for (creatures::DeerAi* d : deer)
            if (d->BulletHit >= creatures::DeerAi::kDeadFrom) deadDeer.insert(d->gameObject().serial());
        hits.Count(*engine);

        // Twice a second is soon enough, and keeps the log scan off most frames.
        if (o.stopAfterWaves > 0 && f % 30 == 0 && WavesCompleted(*engine) >= o.stopAfterWaves) break;

        auto now = std::chrono::steady_clock::now();
        if (!o.quiet && now - lastPrint >= std::chrono::seconds(1)) {
            lastPrint = now;
            const level::WaveSpawner* spawner = engine->FindFirst<level::WaveSpawner>();
            const level::ScoreManager* store = level::ScoreManager::Instance(*engine);
            char line[200];
            std::snprintf(line, sizeof line, "wave %d | creatures left %zu | coins %d | kills %zu | time %.0f s",
                          spawner ? spawner->NextWave() : 0, engine->CountWithTag("Enemy"),
                          store ? store->score : 0, deadDinosaurs.size() + deadEnemies.size(),
                          engine->time().unscaledTime);
            out << line << "\n" << std::flush;
        }
    }
    r.hits = hits.banked + hits.current;
    r.headHits = hits.bankedHead + hits.currentHead;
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
