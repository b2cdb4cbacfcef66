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
