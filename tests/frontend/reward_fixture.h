// Fixture for the reward, audio-switch and promotion tests: the whole game's
// wiring on small fixture scenes (tests/data/reward), driven through the
// console with the wall clock fixed.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"

namespace rewardtest {

using app::Json;
using testsupport::TempDir;

class RewardTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    std::string prefsPath() const { return (dir.path / "prefs.json").string(); }

    // A fresh engine on the same preferences file: a restart of the game.
    void Boot(const std::string& assets = std::string(PRIMEVAL_TEST_DATA) + "/reward") {
        console.reset();
        engine.reset();
        app::GameOptions o;
        o.assetsRoot = assets;
        o.prefsPath = prefsPath();
        o.echoLog = false;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, 1.0 / 60.0);
    }
    void SetUp() override { Boot(); }
    void TearDown() override {
        console.reset();
        engine.reset();
    }

    Json Run(const std::string& line) {
        Json a = console->Execute(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    }
    // A command that must fail.
    Json Refused(const std::string& line) {
        Json a = console->Execute(line);
        EXPECT_FALSE(a.value("ok", true)) << line << " -> " << a.dump();
        return a;
    }
    Json Value(const std::string& target) { return Run("get " + target)["value"]; }
    std::string Text(const std::string& path) { return Value(path + ":Text.text").get<std::string>(); }
    bool Active(const std::string& path) { return Value(path + ".active").get<bool>(); }
    Json Pref(const std::string& key) { return Run("pref get " + key)["value"]; }
    void Frames(int n) { console->RunFrames(n); }
    size_t LogCount(const std::string& line) const { return engine->log().CountOf(line); }

    template <class T>
    T* Component(const std::string& path) {
        eng::GameObject* o = engine->objects().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }
};

}  // namespace rewardtest
