// Fixture for level-play tests: the whole game's wiring (every kind and
// service) on the small level fixture scene, driven through the console.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"

namespace leveltest {

using testsupport::TempDir;

class LevelTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    std::string prefsPath() const { return (dir.path / "prefs.json").string(); }

    void Boot(const std::string& assets = std::string(PRIMEVAL_TEST_DATA) + "/level") {
        console.reset();
        engine.reset();
        app::GameOptions o;
        o.assetsRoot = assets;
        o.prefsPath = prefsPath();
        o.echoLog = false;
        o.seed = 42;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, 1.0 / 60.0);
    }
    void SetUp() override { Boot(); }
    void TearDown() override {
        console.reset();
        engine.reset();
    }

    app::Json Run(const std::string& line) {
        app::Json a = console->Execute(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    }
    app::Json Value(const std::string& target) { return Run("get " + target)["value"]; }
    void Frames(int n) { console->RunFrames(n); }
    void LoadFixture() { Run("load LevelFixture"); }
    size_t LogCount(const std::string& line) const { return engine->log().CountOf(line); }
};

}  // namespace leveltest
