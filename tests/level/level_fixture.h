// Fixture for level-play tests: the whole game's wiring (every kind and
// service) on the small level fixture scene, driven through the console.
#pragma once

#include <string>

#include "support/game_fixture.h"

namespace leveltest {

using testsupport::TempDir;

class LevelTest : public testsupport::GameTest {
protected:
    void Boot(const std::string& assets = std::string(PRIMEVAL_TEST_DATA) + "/level") { GameTest::Boot(assets, 42); }
    void SetUp() override { Boot(); }
    void LoadFixture() { Run("load LevelFixture"); }
};

}  // namespace leveltest
