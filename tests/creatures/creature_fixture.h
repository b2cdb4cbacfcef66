// Fixture for the creature tests: the whole game's wiring on a small flat
// level with the deer waypoints "1" to "10", the twenty "Waypoint" objects,
// the health and blood markers, a "GameManager" and a "GameMaster" object
// (tests/data/creatures), driven through the console.
#pragma once

#include <string>

#include "../level/level_fixture.h"

namespace creaturetest {

using app::Json;

class CreatureTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        Boot(std::string(PRIMEVAL_TEST_DATA) + "/creatures");
        Run("load CreatureFixture");
    }
    // A copy of a template at a place; its console name ("#serial").
    std::string Spawn(const std::string& templateName, eng::Vec3 at = {0, 0, 0}) {
        std::string err;
        eng::GameObject* o = engine->loader().Instantiate(templateName, at, eng::Quat::Identity(), &err);
        EXPECT_NE(o, nullptr) << err;
        return o ? "#" + std::to_string(o->serial()) : "";
    }
    static std::string Vec(eng::Vec3 v) {
        return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
    }
    void Place(const std::string& obj, eng::Vec3 at) { Run("set " + obj + ".position " + Vec(at)); }
    eng::Vec3 PositionOf(const std::string& obj) {
        Json p = Value(obj + ".position");
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
    eng::Vec3 Destination(const std::string& obj) {
        Json p = Value(obj + ":NavAgent.destination");
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
    float Speed(const std::string& obj) { return Value(obj + ":NavAgent.speed").get<float>(); }
    int32_t Coins() { return engine->prefs().GetInt("HightScore", 0); }
};

}  // namespace creaturetest
