// Fixture for the front-end tests: the whole game's wiring on the shipped
// assets (the Splash and Inventory scenes, the player rig), a fresh
// preference file per test, driven through the console.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"

namespace frontendtest {

using app::Json;

class FrontendTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    void Boot() {
        console.reset();
        engine.reset();
        app::GameOptions o;
        o.assetsRoot = PRIMEVAL_ASSETS;
        o.prefsPath = dir / "prefs.json";
        o.echoLog = false;
        o.seed = 7;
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
    Json Value(const std::string& target) { return Run("get " + target)["value"]; }
    bool Active(const std::string& path) { return Value(path + ".active").get<bool>(); }
    void SetActive(const std::string& path, bool on) { Run("set " + path + ".active " + (on ? "true" : "false")); }
    void Frames(int n) { console->RunFrames(n); }
    void Seconds(double s) { Run("seconds " + std::to_string(s)); }
    std::string Scene() { return Run("scene")["scene"].get<std::string>(); }
    Json Pref(const std::string& key) { return Run("pref get " + key)["value"]; }
    size_t LogCount(const std::string& line) const { return engine->log().CountOf(line); }

    // The menu scene with its first frame run: the main menu is up.
    void OpenMenu() {
        Run("load Inventory");
        Frames(1);
    }
    // The menu scene with the main menu closed, so the armoury shows and starts.
    void OpenArmoury() {
        OpenMenu();
        SetActive("Canvas/Menu", false);
        Frames(3);  // the armoury appears, starts, then shows gun 0
    }
    static constexpr const char* kArmoury = "Canvas/Armoury:WeaponSwitch";
};

}  // namespace frontendtest
