// Fixture for the small view components (orbit, follow, turntable,
// crosshair, display gun): the whole game's wiring with no scene loaded,
// objects built from inline scene data, frames and input through the
// console at a chosen frame time.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"

namespace viewtest {

using app::Json;

class ViewTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    void SetUp() override { MakeEngine(1.0 / 60.0); }
    void TearDown() override {
        console.reset();
        engine.reset();
    }
    void MakeEngine(double dt) {
        console.reset();
        engine.reset();
        app::GameOptions o;
        o.assetsRoot = PRIMEVAL_ASSETS;
        o.prefsPath = (dir.path / "prefs.json").string();
        o.echoLog = false;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, dt);
    }
    void Build(const std::string& objects) {
        std::string err;
        ASSERT_TRUE(engine->loader().AddObjects(Json::parse(objects), "test", err)) << err;
    }
    Json Run(const std::string& line) {
        Json a = console->Execute(line);
        EXPECT_TRUE(a.value("ok", false)) << line << " -> " << a.dump();
        return a;
    }
    void Frames(int n) { console->RunFrames(n); }
    eng::GameObject& object(const std::string& path) const { return *engine->objects().FindByPath(path); }
    template <class T>
    T& component(const std::string& path) const {
        return *object(path).GetComponent<T>();
    }
};

inline void ExpectNear(eng::Vec3 a, eng::Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Signed yaw in (-180, 180].
inline float SignedYaw(const eng::Transform& t) {
    const float y = t.eulerAngles().y;
    return y > 180 ? y - 360 : y;
}

}  // namespace viewtest
