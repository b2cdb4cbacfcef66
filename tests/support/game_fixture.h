// The fixture most game tests stand on: the whole game's wiring (every kind
// and service, as app::CreateGameEngine makes it) on an assets folder, with a
// preferences file of the test's own, driven through the console.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace testsupport {

class GameTest : public ::testing::Test {
protected:
    static constexpr double kFrameDt = 1.0 / 60.0;

    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    std::string prefsPath() const { return (dir.path / "prefs.json").string(); }

    // A fresh engine on the same preferences file: a restart of the game.
    void Boot(const std::string& assets, uint64_t seed) {
        console.reset();
        engine.reset();
        app::GameOptions o;
        o.assetsRoot = assets;
        o.prefsPath = prefsPath();
        o.echoLog = false;
        o.seed = seed;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, kFrameDt);
    }
    void TearDown() override {
        console.reset();
        engine.reset();
    }

    app::Json Run(const std::string& line) {
        app::Json a = console->Execute(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    }
    // A command that must fail.
    app::Json Refused(const std::string& line) {
        app::Json a = console->Execute(line);
        EXPECT_FALSE(a.value("ok", true)) << line << " -> " << a.dump();
        return a;
    }
    app::Json Value(const std::string& target) { return Run("get " + target)["value"]; }
    bool Active(const std::string& path) { return Value(path + ".active").get<bool>(); }
    app::Json Pref(const std::string& key) { return Run("pref get " + key)["value"]; }
    void Frames(int n) { console->RunFrames(n); }
    size_t LogCount(const std::string& line) const { return engine->log().CountOf(line); }
};

}  // namespace testsupport
