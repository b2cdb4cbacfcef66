// Fixture for the front-end tests: the whole game's wiring on the shipped
// assets (the Splash and Inventory scenes, the player rig), a fresh
// preference file per test, driven through the console.
#pragma once

#include <string>

#include "support/game_fixture.h"

namespace frontendtest {

using app::Json;

class FrontendTest : public testsupport::GameTest {
protected:
    void Boot() { GameTest::Boot(PRIMEVAL_ASSETS, 7); }
    void SetUp() override { Boot(); }

    void SetActive(const std::string& path, bool on) { Run("set " + path + ".active " + (on ? "true" : "false")); }
    void Seconds(double s) { Run("seconds " + std::to_string(s)); }
    std::string Scene() { return Run("scene")["scene"].get<std::string>(); }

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
