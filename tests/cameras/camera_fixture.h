// Fixture for the player camera: the whole game's wiring on the shipped
// assets (so the rig is the real player_rig template with its CameraControl)
// and the small scene tests/data/cameras/camera_fixture.json: flat ground,
// the rig at the origin facing +Z, an empty "Carrier" to hang the player on,
// two inactive walls behind the player ("Wall", and "Glass" in front of it,
// tagged "NoHitMark"), an inactive water "Pool" at z 20 and a "Pad" whose
// PlayerMover sends the player to "Destination". Driven through the console.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "cameras/camera_control.h"
#include "platform/engine/engine.h"

namespace cameratest {

using app::Json;

class CameraTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    void SetUp() override {
        app::GameOptions o;
        o.assetsRoot = PRIMEVAL_ASSETS;
        o.prefsPath = (dir.path / "prefs.json").string();
        o.echoLog = false;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, kDt);
    }
    void TearDown() override {
        console.reset();
        engine.reset();
    }

    // Loads the fixture scene and lets the rig settle on the ground.
    void Load(int settleFrames = 90) {
        std::string err;
        ASSERT_TRUE(
            engine->loader().LoadSceneFileNow(std::string(PRIMEVAL_TEST_DATA) + "/cameras/camera_fixture.json", err))
            << err;
        Frames(settleFrames);
    }

    Json Run(const std::string& line) {
        Json a = console->Execute(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    }
    Json Value(const std::string& target) { return Run("get " + target)["value"]; }
    void Set(const std::string& target, const Json& value) { Run("set " + target + " " + value.dump()); }
    void Frames(int n) { console->RunFrames(n); }
    void Seconds(double s) { Frames(static_cast<int>(s / kDt + 0.5)); }
    float Now() const { return static_cast<float>(engine->time().time); }

    void Key(const std::string& name, bool down) { Run("input key " + name + (down ? " down" : " up")); }
    void Tap(const std::string& name) {
        Key(name, true);
        Frames(1);
        Key(name, false);
        Frames(1);
    }
    // Enters the third-person view with a press of the toggle and lets the
    // press age past the tap window, so later presses start afresh.
    void EnterThirdPerson() {
        Tap("V");
        ASSERT_TRUE(cam().thirdPersonActive);
        Seconds(1);
    }

    cameras::CameraControl& cam() const {
        return *engine->objects().FindWithTag("MainCamera")->GetComponent<cameras::CameraControl>();
    }
    eng::GameObject& player() const { return *engine->objects().FindWithTag("Player"); }
    eng::GameObject& object(const std::string& path) const { return *engine->objects().FindByPath(path); }
    eng::Transform& pivot() const { return *cam().transform().parent(); }
    shooter::FpsMovement& movement() const { return *cam().movementComponent; }
    shooter::MouseLook& look() const { return *cam().MouseLookComponent; }
    shooter::Aiming& aiming() const { return *player().GetComponent<shooter::Aiming>(); }
};

inline void ExpectNear(eng::Vec3 a, eng::Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace cameratest
