// "TropicalStorm": the Tropical island in a storm, with harder waves.
#include "creatures/dino_ai.h"
#include "level/wave_spawner.h"
#include "platform/engine/model.h"
#include "platform/engine/terrain.h"
#include "platform/engine/weather.h"
#include "platform/services/audio/weather_sound.h"

#include "level_fixture.h"

using namespace leveltest;

namespace {

// Boots with the real assets instead of the small fixture scene, so these tests also pin the
// numbers in the level data: retuning a wave or the weather can fail them.
class TropicalStormTest : public LevelTest {
protected:
    void SetUp() override { Boot(app::DefaultAssetsRoot()); }

    // Returns a copy of the waves, because loading the next scene replaces the spawner they came
    // from. With no spawner it records a failure and returns an empty list, leaving pause as it
    // was.
    std::vector<level::WaveSpawner::Wave> WavesOf(const std::string& scene, float* pause) {
        Run("load " + scene);
        const auto* s = engine->objects().FindFirst<level::WaveSpawner>();
        EXPECT_NE(s, nullptr);
        if (!s) return {};
        *pause = s->timeBetweenWaves;
        return s->waves;
    }
};

TEST_F(TropicalStormTest, WavesBringMoreTyrantsFasterThanOnTheCalmIsland) {
    float calmPause = 0, stormPause = 0;
    const auto calm = WavesOf("Tropical", &calmPause);
    const auto storm = WavesOf("TropicalStorm", &stormPause);
    // Has to stop the test on a mismatch: the loop below indexes both lists with the calm island's
    // size.
    ASSERT_EQ(calm.size(), storm.size());
    int calmTyrants = 0, stormTyrants = 0;
    for (size_t i = 0; i < calm.size(); ++i) {
        EXPECT_EQ(storm[i].enemy, calm[i].enemy) << i;
        EXPECT_GT(storm[i].count, calm[i].count) << i;
        EXPECT_GT(storm[i].rate, calm[i].rate) << i;  // released faster
        if (calm[i].enemy.name == "trex") calmTyrants += calm[i].count;
        if (storm[i].enemy.name == "trex") stormTyrants += storm[i].count;
    }
    EXPECT_GT(stormTyrants, calmTyrants);
    EXPECT_LT(stormPause, calmPause);
    // The level state counts them all.
    EXPECT_EQ(Value("GameManager:GameMaster.totalEnemy"), 21);
}

TEST_F(TropicalStormTest, ItRainsOnTheSameIslandThePalmsBendAndThunderFollowsTheLightning) {
    Run("load Tropical");
    // Kept before the second load replaces the scene. An equal seed is what makes it the same
    // island.
    const app::Json calmTerrain = Value("Terrain:Terrain.seed");
    Run("load TropicalStorm");
    EXPECT_EQ(Value("Terrain:Terrain.seed"), calmTerrain);
    const auto* weather = engine->objects().FindFirst<eng::Weather>();
    ASSERT_NE(weather, nullptr);
    EXPECT_GT(weather->rainDrops, 0);
    EXPECT_GT(weather->wetness, 0.5f);
    EXPECT_GT(eng::Length(weather->windLean()), 0.0f);
    EXPECT_TRUE(weather->hasLightning());
    // The palms bend in the wind; the rocks do not.
    int palms = 0;
    for (eng::GameObject* p : engine->objects().FindAnyByName("Props")->transform().children()) {
        const auto* model = p->GetComponent<eng::Model>();
        ASSERT_NE(model, nullptr);
        if (model->kind == "palm") {
            ++palms;
            EXPECT_GT(model->sway, 0.0f);
        }
        if (model->kind == "rock") {
            EXPECT_EQ(model->sway, 0.0f);
        }
    }
    // Without this the loop above would also pass on an island with no palms.
    EXPECT_GT(palms, 10);
    // Rain sounds from the start; the first thunder comes after its flash.
    EXPECT_TRUE(Run("audio Storm")["sources"][0]["playing"].get<bool>());
    Run("set Player.position [0, 1, 0]");
    double flashAt = -1, thunderAt = -1;
    const auto* sound = engine->objects().FindFirst<eng::WeatherSound>();
    // Gives up after 1200 frames, 20 s at 60 frames per second, so a storm without thunder fails
    // instead of hanging.
    for (int i = 0; i < 60 * 20 && thunderAt < 0; ++i) {
        Frames(1);
        // The flash is noted when it is first seen above half strength, which can be a little
        // after it began. The 0.05 s allowance below covers such frame-sized errors.
        if (flashAt < 0 && weather->flash() > 0.5f) flashAt = engine->time().time;
        if (sound->played() > 0) thunderAt = engine->time().time;
    }
    ASSERT_GT(flashAt, 0);
    ASSERT_GT(thunderAt, 0);
    EXPECT_GE(thunderAt - flashAt, weather->thunderDelayMin - 0.05);
}

}  // namespace
