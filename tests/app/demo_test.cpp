#include "app/demo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/game_setup.h"
#include "app/level_check.h"
#include "support/temp_dir.h"

TEST(Demo, AutopilotCompletesAWaveAndIsPaidForTheKills) {
    app::DemoOptions o;
    o.seconds = 60;
    o.quiet = true;
    std::ostringstream out;
    app::DemoResult r = app::RunDemo(o, out);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.wavesCompleted, 1);
    EXPECT_GE(r.kills, 3);
    EXPECT_EQ(r.coins, 20 * r.kills + 500 * r.deerKills);  // every dinosaur pays 20 coins, once; a deer the level's 500
    EXPECT_GT(r.shots, 0);
    EXPECT_GE(r.hits, 3 * r.kills);  // three hits bring a dinosaur down
    EXPECT_LE(r.headHits, r.hits);
    EXPECT_EQ(r.frames, 3600);
}

TEST(Demo, PlaysDesertThroughAWaveFightingHostileEnemies) {
    app::DemoOptions o;
    o.scene = "Desert";
    o.seconds = 90;
    o.quiet = true;
    std::ostringstream out;
    app::DemoResult r = app::RunDemo(o, out);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.wavesCompleted, 1);
    EXPECT_GE(r.enemyKills, 3);  // the raiders on patrol stand between the player and the first wave's end
    // 20 a dinosaur, 50 a hostile enemy, once each; a deer pays the level's 500.
    EXPECT_EQ(r.coins, 20 * r.dinosaurKills + 50 * r.enemyKills + 500 * r.deerKills);
}

TEST(Demo, PrintsProgressAndASummary) {
    app::DemoOptions o;
    o.seconds = 2;
    std::ostringstream out;
    ASSERT_TRUE(app::RunDemo(o, out).ok);
    const std::string text = out.str();
    EXPECT_NE(text.find("wave 1 | creatures left"), std::string::npos) << text;
    EXPECT_NE(text.find("demo: "), std::string::npos) << text;
    EXPECT_NE(text.find("x real time"), std::string::npos) << text;
    EXPECT_NE(text.find("% head hits"), std::string::npos) << text;
}

TEST(Demo, PlaysTheFirstWaveOfEveryLevelAndStopsThere) {
    testsupport::TempDir dir;
    app::GameOptions g;
    g.prefsPath = (dir.path / "prefs.json").string();
    g.echoLog = false;
    const std::vector<std::string> levels = app::LevelsToCheck(*app::CreateGameEngine(g));
    ASSERT_GE(levels.size(), 3u);
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        app::DemoOptions o;
        o.scene = level;
        o.seconds = 150;
        o.stopAfterWaves = 1;
        o.quiet = true;
        std::ostringstream out;
        const app::DemoResult r = app::RunDemo(o, out);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.wavesCompleted, 1);
        EXPECT_GE(r.kills, 3);  // every first wave brings at least three
        EXPECT_LT(r.gameSeconds, o.seconds);
    }
}

TEST(Demo, AWaveNotCompletedInTimeFailsTheRun) {
    app::DemoOptions o;
    o.scene = "TropicalStorm";
    o.seconds = 4;  // the first wave has not even spawned
    o.stopAfterWaves = 1;
    o.quiet = true;
    std::ostringstream out;
    const app::DemoResult r = app::RunDemo(o, out);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "TropicalStorm: 0 of 1 wave(s) completed in 4 s of play");
}

// --- Soak: a slice of the long runs scripts/soak makes ------------------------

namespace {

// The sanitizer's quarantine keeps freed memory. GCC names AddressSanitizer
// with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

}  // namespace

// Waves once stopped ending for good (a rifle out of rounds, a dinosaur
// standing behind a rock, one off the mesh); every wave must end, on every seed.
TEST(Soak, EveryWaveEndsAndMemoryStaysFlatAcrossSeeds) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        app::DemoOptions o;
        o.seed = seed;
        o.seconds = kMemoryIsMeasurable ? 600 : 240;  // the sanitizer build runs ten times slower
        o.quiet = true;
        std::ostringstream out;
        app::DemoResult r = app::RunDemo(o, out);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_GE(r.wavesCompleted, static_cast<int>(o.seconds / 75));
        // A wave of the Tropical level takes about a minute of play here.
        EXPECT_LT(r.longestWaveSeconds, 180) << r.wavesCompleted << " waves, " << r.kills << " kills";
        if (kMemoryIsMeasurable) {
            EXPECT_LT(r.memoryEndKb - r.memoryAfterLoadKb, 8 * 1024) << "after load " << r.memoryAfterLoadKb;
        }
    }
}

// Scene loads must give back what they take: memory after many reloads of
// the largest level is where it was after the first few.
TEST(Soak, ReloadingTheLevelLeavesMemoryWhereItWas) {
    if (!kMemoryIsMeasurable) GTEST_SKIP() << "resident memory means nothing under the sanitizer";
    testsupport::TempDir dir;
    app::GameOptions g;
    g.prefsPath = dir / "prefs.json";
    g.echoLog = false;
    std::unique_ptr<eng::Engine> engine = app::CreateGameEngine(g);
    auto reload = [&](int times) {
        for (int i = 0; i < times; ++i) {
            std::string err;
            ASSERT_TRUE(engine->loader().LoadSceneNow("Tropical", err)) << err;
            for (int f = 0; f < 3; ++f) engine->Step(1.0 / 60.0);
            engine->log().Drain();
        }
    };
    reload(5);  // caches, pools and the allocator settle
    const long before = app::ResidentKb();
    reload(40);
    const long after = app::ResidentKb();
    EXPECT_LT(after - before, 4 * 1024) << before << " KiB before, " << after << " KiB after";
}

// What scripts/soak runs for its thousand reloads: every load counted, memory
// read, and a scene that does not load ends the run with the reason.
TEST(Soak, TheReloadRunCountsLoadsAndStopsAtOneThatFails) {
    app::DemoOptions o;
    o.quiet = true;
    std::ostringstream out;
    const app::ReloadResult r = app::RunReloads(o, 3, out);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.loads, 3);
    if (kMemoryIsMeasurable) {
        EXPECT_GT(r.memoryAfterFirstKb, 0);
        EXPECT_GE(r.memoryPeakKb, r.memoryEndKb);
    }
    o.scene = "Nowhere";
    const app::ReloadResult bad = app::RunReloads(o, 3, out);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.loads, 0);
    EXPECT_EQ(bad.error.rfind("load 1: ", 0), 0u) << bad.error;
}
