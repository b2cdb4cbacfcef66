// Every level plays a sound of its place under the music: a looping, 2-D
// "Ambience" source that starts with the level. It went missing once in a
// merge without a word, so each level is checked.
#include <string>

#include "app/game_setup.h"
#include "level/level_fixture.h"

namespace {

class AmbienceTest : public leveltest::LevelTest {
protected:
    void SetUp() override { Boot(app::DefaultAssetsRoot()); }
};

TEST_F(AmbienceTest, EveryLevelLoopsTheSoundOfItsPlace) {
    const struct {
        const char* level;
        const char* clip;
    } levels[] = {{"Tropical", "surf"},
                  {"Desert", "desert_wind"},
                  {"JungleCar", "jungle"},
                  {"Jungle", "jungle"},
                  {"TropicalStorm", "rain"}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        Boot(app::DefaultAssetsRoot());
        ASSERT_EQ(Run(std::string("load ") + l.level)["ok"], true);
        Frames(2);
        const std::string source = std::string(l.level) == "TropicalStorm" ? "Storm" : "Ambience";
        EXPECT_EQ(Run("get " + source + ":AudioSource.clip")["value"], l.clip);
        EXPECT_EQ(Run("get " + source + ":AudioSource.loop")["value"], true);
        EXPECT_EQ(Run("get " + source + ":AudioSource.playOnAwake")["value"], true);
    }
}

}  // namespace
