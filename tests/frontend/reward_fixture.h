// Fixture for the reward, audio-switch and promotion tests: the whole game's
// wiring on small fixture scenes (tests/data/reward), driven through the
// console with the wall clock fixed.
#pragma once

#include <string>

#include "support/game_fixture.h"

namespace rewardtest {

using app::Json;
using testsupport::TempDir;

class RewardTest : public testsupport::GameTest {
protected:
    void Boot(const std::string& assets = std::string(PRIMEVAL_TEST_DATA) + "/reward") { GameTest::Boot(assets, 1); }
    void SetUp() override { Boot(); }

    std::string Text(const std::string& path) { return Value(path + ":Text.text").get<std::string>(); }

    template <class T>
    T* Component(const std::string& path) {
        eng::GameObject* o = engine->objects().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }
};

}  // namespace rewardtest
