/*
 * Loads a level, plays a few frames and gathers what is miswired in it as lines of text, each
 * starting with the scene's name. CheckLevel first reads the log, then inspects the game manager,
 * player, waves and named waypoints, and last the buttons and the navigation mesh. The wave check
 * builds a copy of each creature template, which also tells which waypoints and stores the level
 * must have, so it comes before those checks. Checks add to one shared Problems list and carry on
 * where they can, so one run shows many faults at once. RunLevelCheck wraps this for the command
 * line and turns the number of problems into an exit code.
 */
#include "app/level_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <unistd.h>

#include "cameras/camera_control.h"
#include "creatures/deer_ai.h"
#include "creatures/dino_ai.h"
#include "creatures/enemy_ai.h"
#include "frontend/gun_lock_managemnt.h"
#include "level/game_master.h"
#include "level/score_manager.h"
#include "level/wave_spawner.h"
#include "platform/engine/engine.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/npc_spawner.h"
#include "platform/services/nav/nav_obstacle.h"
#include "platform/services/nav/navigation_service.h"
#include "platform/services/ui/button.h"
#include "platform/services/ui/canvas.h"

namespace app {

namespace {

// Frames played before looking: Awake, Start and the first Updates have run,
// so whatever they log about missing references is in the log.
constexpr int kFramesBeforeChecking = 3;
// A fixed step, so the frames played before the checks do not depend on how fast the machine is.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kWavesAtLeast = 3;
constexpr size_t kSpawnPointsAtLeast = 4;
// Horizontal room a creature needs round a spawn point (a T-rex's half width).
constexpr float kSpawnClearance = 1.5f;
// Far below the level, where a creature copied for inspection meets nothing.
constexpr eng::Vec3 kInspectionSpot{0, -500, 0};

// Collects the findings of one scene. An empty list at the end means the level passed.
class Problems {
public:
    explicit Problems(std::string_view scene) : scene_(scene) {}
    void Add(const std::string& what) { lines_.push_back(scene_ + ": " + what); }
    std::vector<std::string>& lines() { return lines_; }

private:
    std::string scene_;
    std::vector<std::string> lines_;
};

// Depth first, with a parent before its children. The object itself is included, so a lone object
// gives a list of one.
void CollectTree(eng::GameObject& obj, std::vector<eng::GameObject*>& out) {
    out.push_back(&obj);
    for (eng::GameObject* child : obj.transform().children()) CollectTree(*child, out);
}

// Every object of the scene, hidden ones too (the end panels start hidden).
std::vector<eng::GameObject*> AllObjects(const eng::Engine& engine) {
    std::vector<eng::GameObject*> all;
    for (eng::GameObject* root : engine.objects().Roots()) CollectTree(*root, all);
    return all;
}

// Takes at most one T from each object, in the order of the list it is given.
template <class T>
std::vector<T*> AllComponents(const std::vector<eng::GameObject*>& objects) {
    std::vector<T*> out;
    for (eng::GameObject* o : objects)
        if (T* c = o->GetComponent<T>()) out.push_back(c);
    return out;
}

std::string PathOf(const eng::GameObject& obj) { return eng::ObjectPathOf(obj); }

// Warnings count as problems just as errors do. The buffer holds this level's lines alone because
// CheckLevel drains it before loading.
void CheckLog(eng::Engine& engine, Problems& problems) {
    for (const eng::LogLine& line : engine.log().Buffered())
        if (line.level != eng::LogLevel::Info)
            problems.Add(std::string(eng::LogLevelName(line.level)) + " logged: " + line.text);
}

// The level state, the progress store and the gun lock on "GameManager",
// and the panels the level state switches between.
void CheckGameManager(eng::Engine& engine, Problems& problems) {
    eng::GameObject* gm = engine.objects().Find("GameManager");
    if (!gm) {
        problems.Add("no active object 'GameManager' (the level state, the progress store and the gun lock)");
        return;
    }
    // A missing GameMaster is reported but does not end the check yet, so that faults in the score
    // manager and gun lock show up in the same run.
    auto* master = gm->GetComponent<level::GameMaster>();
    if (!master) problems.Add("'GameManager' has no GameMaster");
    if (!gm->GetComponent<level::ScoreManager>()) problems.Add("'GameManager' has no ScoreManager");
    else if (!gm->GetComponent<level::ScoreManager>()->scoreText)
        problems.Add("GameManager:ScoreManager.scoreText is not set");
    if (auto* lock = gm->GetComponent<frontend::GunLockManagemnt>()) {
        if (lock->weaponObje.empty()) problems.Add("GameManager:GunLockManagemnt.weaponObje lists no gun");
        for (size_t i = 0; i < lock->weaponObje.size(); ++i)
            if (!lock->weaponObje[i])
                problems.Add("GameManager:GunLockManagemnt.weaponObje[" + std::to_string(i) + "] is not set");
    } else {
        problems.Add("'GameManager' has no GunLockManagemnt");
    }
    // Everything from here on reads through master.
    if (!master) return;

    // Pairs each field's name with its reference so that one loop can test them all. The object's
    // own name must match as well, which catches references that are set but swapped: PausePanel
    // pointing at an object called GameOverPanel is reported.
    const std::pair<const char*, const eng::ObjectRef*> panels[] = {
        {level::kGamePlayPanel, &master->GamePlayPanel},
        {level::kPausePanel, &master->PausePanel},
        {level::kGameOverPanel, &master->GameOverPanel},
        {level::kLevelCompletPanel, &master->LevelCompletPanel},
        {"CrossPromo", &master->CrossPromo},
        {"LoadingSplash", &master->LoadingSplash},
    };
    for (const auto& [name, ref] : panels) {
        const eng::GameObject* panel = ref->get();
        if (!panel) problems.Add(std::string("GameManager:GameMaster.") + name + " is not set");
        else if (panel->name() != name)
            problems.Add(std::string("GameManager:GameMaster.") + name + " is '" + PathOf(*panel) +
                         "', not a panel named '" + name + "'");
    }
    // These references have different types, so each is reduced to whether it is set before they
    // share a table.
    const std::pair<const char*, bool> refs[] = {
        {"enemyLeft", static_cast<bool>(master->enemyLeft)},
        {"scoreanim", static_cast<bool>(master->scoreanim)},
        {"HealthText", static_cast<bool>(master->HealthText)},
        {"healthimage", static_cast<bool>(master->healthimage)},
        {"PlayerHealth", static_cast<bool>(master->PlayerHealth)},
    };
    for (const auto& [name, set] : refs)
        if (!set) problems.Add(std::string("GameManager:GameMaster.") + name + " is not set");
    // Read after the first frames have run, so this is the state the level has settled in, not
    // just the value stored in the scene.
    if (master->PanelName != level::kGamePlayPanel)
        problems.Add("the level state starts in '" + master->PanelName + "', not '" + level::kGamePlayPanel + "'");
    // The buttons the demo and a player press to go on.
    for (const char* path : {"Canvas/LevelCompletPanel/NextButton", "Canvas/GameOverPanel/ReviveButton",
                             "Canvas/GamePlayPanel/PauseButton", "Canvas/PausePanel/ResumeButton"}) {
        eng::GameObject* b = engine.objects().FindByPath(path);
        if (!b || !b->GetComponent<eng::Button>()) problems.Add(std::string("no button '") + path + "'");
    }
}

// The count and the lookup are separate on purpose: with two players the count is reported, and
// the one that FindWithTag returns is still examined. With none, the count line says it all and
// the component test is skipped.
void CheckPlayer(eng::Engine& engine, Problems& problems) {
    const size_t players = engine.objects().CountWithTag("Player");
    if (players != 1) problems.Add(std::to_string(players) + " active objects tagged 'Player' (one wanted)");
    eng::GameObject* player = engine.objects().FindWithTag("Player");
    if (player && !player->GetComponent<shooter::FpsPlayer>())
        problems.Add("'" + PathOf(*player) + "' (tag Player) has no FpsPlayer");
    const size_t cameras = engine.objects().CountWithTag("MainCamera");
    if (cameras != 1) problems.Add(std::to_string(cameras) + " active objects tagged 'MainCamera' (one wanted)");
    eng::GameObject* camera = engine.objects().FindWithTag("MainCamera");
    // The camera count above has already reported this case.
    if (!camera) return;
    auto* control = camera->GetComponent<cameras::CameraControl>();
    if (!control) {
        problems.Add("the main camera '" + PathOf(*camera) + "' has no CameraControl");
        return;
    }
    if (!control->playerObj) problems.Add(PathOf(*camera) + ":CameraControl.playerObj is not set");
    if (!control->weaponObj) problems.Add(PathOf(*camera) + ":CameraControl.weaponObj is not set");
}

// Named objects the creatures find with a first-active-of-that-name lookup.
void CheckNamed(eng::Engine& engine, Problems& problems, const char* what, const char* prefix, int count,
                const char* tag) {
    // Missing names are joined into one line, while a wrong tag gets a line of its own. Numbering
    // starts at 1: with the prefix "Waypoint" and objects 3 and 7 absent, the line ends in
    // "Waypoint3, Waypoint7". An empty prefix looks for objects named by the bare number.
    std::string missing;
    for (int i = 1; i <= count; ++i) {
        const std::string name = prefix + std::to_string(i);
        eng::GameObject* o = engine.objects().Find(name);
        if (!o) missing += (missing.empty() ? "" : ", ") + name;
        else if (o->tag() != tag) problems.Add("'" + PathOf(*o) + "' is tagged '" + o->tag() + "', not '" + tag + "'");
    }
    if (!missing.empty()) problems.Add(std::string("no active ") + what + " " + missing);
}

// What the level must provide because of the creatures in it. CheckLevel asks for deer waypoints
// or the "GameMaster" store only when the matching flag is set.
struct CreatureNeeds {
    bool deerWaypoints = false;
    bool gameMasterStore = false;  // EnemyAi pays through "GameMaster"
};

// Only sets flags and never clears them, so calls for several roots and templates add up in the
// same needs. The whole tree is searched because the creature's component may sit on a child.
void NeedsOf(const eng::GameObject& root, CreatureNeeds& needs) {
    std::vector<eng::GameObject*> tree;
    // CollectTree wants a mutable object, but the tree is only read here, so the cast changes
    // nothing in it.
    CollectTree(const_cast<eng::GameObject&>(root), tree);
    for (eng::GameObject* o : tree) {
        if (o->GetComponent<creatures::EnemyAi>()) needs.gameMasterStore = true;
        if (o->GetComponent<creatures::DeerAi>()) needs.deerWaypoints = true;
    }
}

// A wave whose template is an NPC spawner: it must send NPCs when the wave
// creates it, and tag them "Enemy" (its spawnTag, or their template's tag),
// or the wave would end before they are down.
void CheckNpcWave(eng::Engine& engine, const std::string& wave, const std::string& name,
                  const shooter::NpcSpawner& spawner, Problems& problems) {
    const std::string at = wave + ": NPC spawner template '" + name + "'";
    if (!spawner.spawnOnStart) problems.Add(at + " does not spawn on start (spawnOnStart false), so it sends no one");
    if (spawner.spawnCount <= 0) problems.Add(at + " sends " + std::to_string(spawner.spawnCount) + " NPCs");
    std::string tag = spawner.spawnTag;
    // The spawner's own tag wins. Only when it is empty is the NPC template built, to read the tag
    // from the copy. With neither a tag nor a template, tag stays empty and is reported at the
    // end.
    if (tag.empty() && !spawner.npcTemplate.empty()) {
        std::string err;
        if (eng::GameObject* npc =
                engine.loader().Instantiate(spawner.npcTemplate, kInspectionSpot, eng::Quat{}, &err)) {
            tag = npc->tag();
            // The copy was made just to read its tag and must not stay in the level for the later
            // checks.
            engine.objects().Destroy(*npc);
        } else {
            problems.Add(at + ": its npcTemplate '" + spawner.npcTemplate.name + "' does not build: " + err);
            return;
        }
    }
    if (tag != "Enemy")
        problems.Add(at + " tags its NPCs '" + tag +
                     "', so the wave would end before they are down (spawnTag Enemy wanted)");
}

// The waves: enough of them, each creating something, and no creature
// coming back in smaller numbers than before; their templates must build.
void CheckWaves(eng::Engine& engine, const std::vector<eng::GameObject*>& objects, Problems& problems,
                CreatureNeeds& needs, std::vector<eng::Vec3>& spawnPoints) {
    std::vector<level::WaveSpawner*> spawners = AllComponents<level::WaveSpawner>(objects);
    // With several spawners the first one is still checked, so its faults are listed beside the
    // wrong count. With none there is nothing to look at, and spawnPoints stays as it was.
    if (spawners.size() != 1) {
        problems.Add(std::to_string(spawners.size()) + " WaveSpawner components (one wanted)");
        if (spawners.empty()) return;
    }
    level::WaveSpawner& s = *spawners.front();
    const std::string at = PathOf(s.gameObject()) + ":WaveSpawner";
    if (static_cast<int>(s.waves.size()) < kWavesAtLeast)
        problems.Add(at + " has " + std::to_string(s.waves.size()) + " waves (at least " +
                     std::to_string(kWavesAtLeast) + " wanted)");
    // Both maps are keyed by template name: lastCount holds the largest count seen so far, and
    // built records the templates already tried, including those that failed.
    std::map<std::string, int32_t> lastCount;
    std::map<std::string, bool> built;
    for (size_t i = 0; i < s.waves.size(); ++i) {
        const level::WaveSpawner::Wave& w = s.waves[i];
        const std::string wave = at + ".waves[" + std::to_string(i) + "] '" + w.name + "'";
        if (w.count <= 0) problems.Add(wave + " creates nothing (count " + std::to_string(w.count) + ")");
        // Written as "not above 0" so that a rate that is not a number is caught too; every
        // comparison with NaN is false.
        if (!(w.rate > 0))
            problems.Add(wave + " has rate " + std::to_string(w.rate) + " (creatures per second, above 0)");
        if (w.enemy.empty()) {
            problems.Add(wave + " names no creature template");
            continue;
        }
        // Compares with the largest earlier count of the same template, not just the previous one.
        // For counts 3, 5, 4 the third wave is reported against 5, and since the maximum stays 5,
        // a fourth wave of 4 would be reported again.
        if (auto it = lastCount.find(w.enemy.name); it != lastCount.end() && w.count < it->second)
            problems.Add(wave + " has " + std::to_string(w.count) + " " + w.enemy.name +
                         ", fewer than an earlier wave's " + std::to_string(it->second));
        lastCount[w.enemy.name] = std::max(lastCount[w.enemy.name], w.count);
        // A template used by several waves is inspected once, so its faults appear under the first
        // wave that names it. The count and rate checks above still run for each wave.
        if (built.contains(w.enemy.name)) continue;
        std::string err;
        // Instantiating is the test itself: a template that cannot be built returns null and
        // leaves the reason in err.
        eng::GameObject* copy = engine.loader().Instantiate(w.enemy, kInspectionSpot, eng::Quat{}, &err);
        built[w.enemy.name] = copy != nullptr;
        if (!copy) {
            problems.Add(wave + ": template '" + w.enemy.name + "' does not build: " + err);
            continue;
        }
        // Creatures that come only in waves are not among the scene's objects, so what they need
        // has to be learned from the copy.
        NeedsOf(*copy, needs);
        if (const shooter::NpcSpawner* npcs = copy->GetComponent<shooter::NpcSpawner>()) {
            // A spawner in a wave sends NPCs: they are what the wave waits for.
            CheckNpcWave(engine, wave, w.enemy.name, *npcs, problems);
        } else if (copy->tag() != "Enemy") {
            problems.Add(wave + ": template '" + w.enemy.name + "' is tagged '" + copy->tag() +
                         "', so the wave would end before it is down (tag Enemy wanted)");
        }
        // Each copy goes before the next one is built, so the templates are not left standing
        // together at the inspection spot.
        engine.objects().Destroy(*copy);
    }
    if (!s.levelno) problems.Add(at + ".levelno is not set");

    if (s.spawnPoints.size() < kSpawnPointsAtLeast)
        problems.Add(at + " has " + std::to_string(s.spawnPoints.size()) + " spawn points (at least " +
                     std::to_string(kSpawnPointsAtLeast) + " wanted)");
    for (size_t i = 0; i < s.spawnPoints.size(); ++i) {
        const eng::GameObject* p = s.spawnPoints[i].get();
        // An empty slot is reported by its index, as there is no object to name, and the loop goes
        // on to the next slot.
        if (!p) {
            problems.Add(at + ".spawnPoints[" + std::to_string(i) + "] is not set");
            continue;
        }
        if (p->tag() != "SpawnPoint")
            problems.Add("spawn point '" + PathOf(*p) + "' is tagged '" + p->tag() + "', not 'SpawnPoint'");
        spawnPoints.push_back(p->transform().position());
    }
    // The reverse of the loop above: an object tagged as a spawn point that the spawner does not
    // list would otherwise go unnoticed. The search covers hidden objects too.
    for (eng::GameObject* o : objects) {
        if (o->tag() != "SpawnPoint") continue;
        const bool listed = std::any_of(s.spawnPoints.begin(), s.spawnPoints.end(),
                                        [&](const eng::ObjectRef& r) { return r.get() == o; });
        if (!listed) problems.Add("'" + PathOf(*o) + "' is tagged SpawnPoint but not in " + at + ".spawnPoints");
    }
}

// Every binding of every button, hidden panels included, must name an
// object, a kind on it and one of that kind's operations or routines.
void CheckButtons(eng::Engine& engine, const std::vector<eng::GameObject*>& objects, Problems& problems) {
    // Each step needs the result of the one before, from target to component to operation, so a
    // binding is reported for its first fault and the loop moves on to the next binding.
    for (eng::Button* button : AllComponents<eng::Button>(objects)) {
        const std::string at = "button '" + PathOf(button->gameObject()) + "'";
        for (size_t i = 0; i < button->onClick.size(); ++i) {
            const eng::ButtonBinding& b = button->onClick[i];
            const std::string binding = at + " onClick[" + std::to_string(i) + "]";
            if (b.target.empty() || b.kind.empty() || b.op.empty()) {
                problems.Add(binding + " needs a target, a kind and an op");
                continue;
            }
            eng::GameObject* target = engine.objects().FindByPath(b.target);
            if (!target) {
                problems.Add(binding + ": no object '" + b.target + "'");
                continue;
            }
            // Looks the component up by the kind's name as the binding spells it, so a misspelt
            // kind is reported the same way as an absent one.
            eng::Component* c = target->GetComponent(b.kind);
            if (!c) {
                problems.Add(binding + ": '" + b.target + "' has no " + b.kind);
                continue;
            }
            // Operations are tried first, then routines. An operation marked as a property does
            // not count as callable, so it falls through to the routine lookup and is reported if
            // no routine has that name.
            const eng::OpInfo* op = c->type().FindOp(b.op);
            if (op && !op->property) {
                // A binding carries one argument or none. An operation of arity 1 bound without
                // one gives "takes 1 argument(s), the button gives 0".
                const size_t args = b.arg.present() ? 1 : 0;
                if (op->arity != args)
                    problems.Add(binding + ": " + b.kind + "." + b.op + " takes " + std::to_string(op->arity) +
                                 " argument(s), the button gives " + std::to_string(args));
            } else if (c->type().FindRoutine(b.op)) {
                if (b.arg.present()) problems.Add(binding + ": routine " + b.kind + "." + b.op + " takes no argument");
            } else {
                problems.Add(binding + ": " + b.kind + " has no operation '" + b.op + "'");
            }
        }
    }
}

// Distance in x and z from a point to an upright box, 0 inside it.
float FlatDistanceToBox(eng::Vec3 p, const eng::NavBox& box) {
    // Turns the offset back by the box's yaw, so that the box lies along the axes. For a box
    // turned 90 degrees, a point 3 units away along z gets lx = 3 and lz = 0, and is measured
    // against the x half extent.
    const float yaw = -box.yawDegrees * eng::kDeg2Rad;
    const float dx = p.x - box.center.x, dz = p.z - box.center.z;
    const float lx = dx * std::cos(yaw) - dz * std::sin(yaw);
    const float lz = dx * std::sin(yaw) + dz * std::cos(yaw);
    // What sticks out beyond the box on each axis, or 0 within its span. With half extents 2 and 1
    // and an offset of 5 and 5, this leaves 3 and 4, a distance of 5.
    const float ox = std::max(0.0f, std::abs(lx) - box.halfExtents.x);
    const float oz = std::max(0.0f, std::abs(lz) - box.halfExtents.z);
    return std::sqrt(ox * ox + oz * oz);
}

// One decimal is enough to find the spot in the scene. snprintf cuts off text that would not fit
// the buffer.
std::string Where(eng::Vec3 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return buf;
}

// A position the navigation mesh has to reach. The name goes into the report, and spawn asks for
// the clearance test on top of the reachability test.
struct Place {
    std::string name;
    eng::Vec3 position;
    bool spawn = false;
};

// The mesh must join the player's start to every place a creature is sent
// to or created at, and no prop may stand on a spawn point.
void CheckNavigation(eng::Engine& engine, const std::vector<eng::GameObject*>& objects,
                     const std::vector<Place>& places, Problems& problems) {
    const eng::NavigationService* nav = engine.service<eng::NavigationService>();
    if (!nav || !nav->mesh()) {
        problems.Add("no navigation mesh (the scene needs a Terrain)");
        return;
    }
    // Disabled obstacles and those on hidden objects are left out, so a prop that is switched off
    // does not count against a spawn point.
    std::vector<eng::NavBox> obstacles;
    for (eng::NavObstacle* o : AllComponents<eng::NavObstacle>(objects))
        if (o->enabled() && o->gameObject().activeInHierarchy()) obstacles.push_back(o->WorldBox());

    eng::GameObject* player = engine.objects().FindWithTag("Player");
    std::optional<eng::Vec3> start;
    if (player) {
        start = nav->ClosestPoint(player->transform().position());
        // The nearest mesh point may lie some way off, so it is accepted only within 2.5 units of
        // the player. Otherwise start is emptied, which skips the path tests below; they would
        // repeat the same fault for every place.
        if (!start || eng::Distance(*start, player->transform().position()) > 2.5f) {
            problems.Add("the player's start " + Where(player->transform().position()) + " is off the navigation mesh");
            start.reset();
        }
    }
    for (const Place& p : places) {
        // A place off the mesh gets this one line. Looking for a path to it, or for props around
        // it, would only add lines that follow from the same fault.
        if (!nav->IsOnMesh(p.position, 1.0f)) {
            problems.Add("'" + p.name + "' " + Where(p.position) + " is off the navigation mesh");
            continue;
        }
        if (start) {
            const eng::NavPath path = nav->FindPath(*start, p.position);
            // A path that gets only part of the way has another status and counts as unreachable.
            if (path.status != eng::NavPathStatus::Complete)
                problems.Add("'" + p.name + "' " + Where(p.position) +
                             " cannot be reached from the player's start on the navigation mesh");
        }
        // Waypoints need to be reachable but may have props close by; the clearance test is for
        // spawn points.
        if (!p.spawn) continue;
        for (const eng::NavBox& box : obstacles)
            if (FlatDistanceToBox(p.position, box) < kSpawnClearance) {
                char within[32];
                std::snprintf(within, sizeof within, "%.1f", kSpawnClearance);
                problems.Add("spawn point '" + p.name + "' " + Where(p.position) + " is not clear: an obstacle at " +
                             Where(box.center) + " stands within " + within + " units");
                // One obstacle is enough to report the point, so a spawn point inside a cluster of
                // props gives one line.
                break;
            }
    }
}

}  // namespace

// The levels that "all" stands for, in the order they are checked. The list is built on the first
// call and lives until the program ends, so the returned reference stays valid.
const std::vector<std::string>& LevelSceneNames() {
    static const std::vector<std::string> names = {"Tropical", "Jungle", "JungleCar", "Desert", "TropicalStorm"};
    return names;
}

// Levels that the build list does not hold are passed over without a report.
std::vector<std::string> LevelsToCheck(const eng::Engine& engine) {
    std::vector<std::string> out;
    for (const std::string& name : LevelSceneNames())
        if (engine.loader().HasScene(name)) out.push_back(name);
    return out;
}

// Returns the problems found, empty when there are none. It replaces the engine's current scene
// and leaves the checked level loaded, so several levels can be checked one after another with the
// same engine.
std::vector<std::string> CheckLevel(eng::Engine& engine, std::string_view scene) {
    Problems problems(scene);
    // Empties the log before the load, so that lines from an earlier level are not charged to this
    // one while lines logged during the load are kept.
    engine.log().Drain();
    std::string err;
    if (!engine.loader().LoadSceneNow(scene, err)) {
        problems.Add("does not load: " + err);
        // lines() returns a reference, so without the move the whole list would be copied.
        return std::move(problems.lines());
    }
    for (int i = 0; i < kFramesBeforeChecking; ++i) engine.Step(kFrameSeconds);
    // Comes before the wave check, which builds copies of creatures: whatever those log is not
    // counted as the level's own.
    CheckLog(engine, problems);

    // Taken once, before any copy is built, so the checks that share it see the level's own
    // objects and not the inspection copies. No frame is stepped after this point.
    const std::vector<eng::GameObject*> objects = AllObjects(engine);
    CheckGameManager(engine, problems);
    CheckPlayer(engine, problems);

    CreatureNeeds needs;
    // Creatures placed in the scene count from the start, and CheckWaves adds those that come from
    // templates. The flags are complete only after that call.
    for (eng::GameObject* root : engine.objects().Roots()) NeedsOf(*root, needs);
    std::vector<eng::Vec3> spawnPoints;
    CheckWaves(engine, objects, problems, needs, spawnPoints);

    std::vector<Place> places;
    // Every level keeps its twenty roam waypoints, whichever creatures it has.
    CheckNamed(engine, problems, "roam waypoints", "Waypoint", creatures::DinoAi::kWaypointCount, "Waypoint");
    // Missing waypoints were reported just above, so here they are passed over and only those that
    // exist go on to the navigation check.
    for (int i = 1; i <= creatures::DinoAi::kWaypointCount; ++i)
        if (eng::GameObject* w = engine.objects().Find("Waypoint" + std::to_string(i)))
            places.push_back({w->name(), w->transform().position()});
    if (needs.deerWaypoints) {
        // Deer waypoints are named by the bare numbers from 1, hence the empty prefix.
        CheckNamed(engine, problems, "deer waypoints", "", creatures::DeerAi::kWaypointCount, "DeerWaypoint");
        for (int i = 1; i <= creatures::DeerAi::kWaypointCount; ++i)
            if (eng::GameObject* w = engine.objects().Find(std::to_string(i)))
                places.push_back({w->name(), w->transform().position()});
    }
    if (needs.gameMasterStore) {
        eng::GameObject* store = engine.objects().Find("GameMaster");
        if (!store || !store->GetComponent<level::ScoreManager>())
            problems.Add("hostile enemies pay through an object 'GameMaster' with a ScoreManager, and there is none");
    }
    // Chosen by tag and not from the spawner's list, so a spawn point that was left out of that
    // list is still tested for reach and clearance.
    for (const eng::GameObject* o : objects)
        if (o->tag() == "SpawnPoint") places.push_back({PathOf(*o), o->transform().position(), true});

    CheckButtons(engine, objects, problems);
    CheckNavigation(engine, objects, places, problems);
    return std::move(problems.lines());
}

// Problems go to out, one per line, and the summary and usage errors to err, so the list can be
// piped on its own. Returns 0 when nothing was found, 1 when there are problems and 2 when the
// name is not a scene of the build list.
int RunLevelCheck(const std::string& name, const GameOptions& options, std::ostream& out, std::ostream& err) {
    GameOptions o = options;
    // The log is still buffered, which is where CheckLog reads it; it is just not echoed between
    // the report's lines.
    o.echoLog = false;
    std::string prefsPath = o.prefsPath;
    // Remembered now because the path is filled in just below. A store the caller named is used
    // and kept; the process id in the temporary name keeps two checks running at once apart.
    const bool tempPrefs = prefsPath.empty();
    // A scratch store: checking a level must not touch the player's progress.
    if (tempPrefs)
        prefsPath =
            (std::filesystem::temp_directory_path() / ("primeval-check-" + std::to_string(::getpid()) + ".json"))
                .string();
    o.prefsPath = prefsPath;
    std::unique_ptr<eng::Engine> engine = CreateGameEngine(o);

    std::vector<std::string> levels;
    if (name == "all") {
        // Any scene of the build list can be named on its own, but "all" takes only the level
        // scenes, since other scenes need not have waves or a player.
        levels = LevelsToCheck(*engine);
    } else if (!engine->loader().HasScene(name)) {
        err << "primeval: '" << name << "' is not a scene of the build list\n";
        return 2;
    } else {
        levels.push_back(name);
    }
    size_t count = 0;
    for (const std::string& level : levels) {
        const std::vector<std::string> problems = CheckLevel(*engine, level);
        for (const std::string& line : problems) out << line << "\n";
        count += problems.size();
    }
    out << std::flush;
    err << "level check: " << levels.size() << " level(s), " << count << " problem(s)\n";
    // The engine goes before its store, so that the file is no longer in use when it is removed.
    engine.reset();
    if (tempPrefs) std::filesystem::remove(prefsPath);
    return count == 0 ? 0 : 1;
}

}  // namespace app
