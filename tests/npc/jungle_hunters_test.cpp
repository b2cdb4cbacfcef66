// The "Jungle" level's hunters wave, from each of its eight spawn points on
// the real assets: every hunter a `poacher_hunters` spawner sends must come
// in to the player. One of them, from the east spawn point, used to stop for
// good among the trees 12 units out, a step short of a sharp corner of its
// path, so the wave never ended (a tenth of all runs).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/npc_spawner.h"
#include "support/temp_dir.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

TEST(JungleHunters, FromEverySpawnPointEveryHunterComesInToThePlayer) {
    testsupport::TempDir dir;
    app::GameOptions o;
    o.assetsRoot = PRIMEVAL_ASSETS;
    o.prefsPath = dir / "prefs.json";
    o.echoLog = false;
    std::unique_ptr<eng::Engine> engine = app::CreateGameEngine(o);
    app::Console console(*engine, kDt);
    auto run = [&](const std::string& line) {
        const app::Json a = console.Execute(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    };
    run("load Jungle");
    // Only the hunters: no waves, and a player who outlasts sixteen of them.
    run("set WaveSpawner.active false");
    run("set Player:FpsPlayer.hitPoints 1000000");
    run("frames 2");

    struct Hunter {
        std::string from;
        eng::ObjectRef npc;
    };
    std::vector<Hunter> hunters;
    for (int i = 1; i <= 8; ++i) {
        const std::string point = "WaveSpawner/SpawnPoint" + std::to_string(i);
        eng::GameObject* p = engine->objects().FindByPath(point);
        ASSERT_NE(p, nullptr) << point;
        std::string err;
        eng::GameObject* spawner =
            engine->loader().Instantiate("poacher_hunters", p->transform().position(), p->transform().rotation(), &err);
        ASSERT_NE(spawner, nullptr) << err;
        run("seconds 0.7");  // the spawner's second hunter follows 0.6 s after the first
        for (const eng::ObjectRef& npc : spawner->GetComponent<shooter::NpcSpawner>()->spawnedNpcs)
            hunters.push_back({point, npc});
    }
    ASSERT_EQ(hunters.size(), 16u);

    // 118 units at a run of 5 a second, round the trees: well inside 45 s.
    run("seconds 45");
    const eng::Vec3 player = engine->objects().FindWithTag("Player")->transform().position();
    for (const Hunter& h : hunters) {
        if (!h.npc || h.npc->isDestroyed()) continue;  // down and cleared away: it came in
        const shooter::CharacterDamage* body = h.npc->GetComponent<shooter::CharacterDamage>();
        if (body && body->dead) continue;
        const eng::Vec3 at = h.npc->transform().position();
        EXPECT_LT(eng::Distance(at, player), 40)
            << "a hunter from " << h.from << " stands at (" << at.x << ", " << at.z << ")";
    }
}

}  // namespace
