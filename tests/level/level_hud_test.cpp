// The level HUD on the real "Tropical" level: ammunition and reloading,
// the coin pop, the wave banner, creatures left and the radar, the hurt
// marker's direction, the low-health vignette and heartbeat.
#include "level_fixture.h"

#include "app/game_setup.h"
#include "platform/packages/shooter/fps_player.h"

using namespace leveltest;
using app::Json;

namespace {

class LevelHudTest : public LevelTest {
protected:
    void SetUp() override {
        Boot(app::DefaultAssetsRoot());
        Run("load Tropical");
        Run("set Player.position [0, 1, 0]");  // out of the creatures' reach
    }
    Json Hud(const std::string& field) { return Value("Canvas/GamePlayPanel:LevelHud." + field); }
    std::string TextOf(const std::string& widget) {
        return Value("Canvas/GamePlayPanel/" + widget + ":Text.text").get<std::string>();
    }
    bool Shown(const std::string& widget) { return Value("Canvas/GamePlayPanel/" + widget + ".active").get<bool>(); }
    shooter::FpsPlayer& Player() {
        return *engine->objects().FindWithTag("Player")->GetComponent<shooter::FpsPlayer>();
    }
};

}  // namespace

TEST_F(LevelHudTest, AWaveIsAnnouncedCountedAndShownOnTheRadar) {
    Run("seconds 5.3");
    EXPECT_TRUE(Shown("WaveBanner"));
    EXPECT_EQ(TextOf("WaveBanner"), "Wave 1 - Raptor pack");
    Run("seconds 3");
    EXPECT_FALSE(Shown("WaveBanner"));  // it goes after a few seconds
    EXPECT_EQ(Hud("creaturesLeft"), 3);
    EXPECT_EQ(TextOf("CreaturesLeft"), "Creatures left: 3");
    EXPECT_EQ(Hud("radarBlips"), 3);
    // One brought down: it leaves the count and the radar at once, though
    // it lies there a while longer.
    const Json enemies = Run("find tag Enemy")["objects"];
    ASSERT_EQ(enemies.size(), 3u);
    for (int i = 0; i < 3; ++i)
        Run("call #" + std::to_string(enemies[0]["id"].get<uint64_t>()) + ":DinoAi.ApplyDamage");
    Run("frames 2");
    EXPECT_EQ(Run("count tag Enemy")["count"], 3);
    EXPECT_EQ(Hud("creaturesLeft"), 2);
    EXPECT_EQ(Hud("radarBlips"), 2);
    EXPECT_EQ(TextOf("CreaturesLeft"), "Creatures left: 2");
    // The second wave has its name in the banner.
    Run("pref set nextWave 1");
    Run("load Tropical");
    Run("set Player.position [0, 1, 0]");
    Run("seconds 5.3");
    EXPECT_EQ(TextOf("WaveBanner"), "Wave 2 - Tyrant");
}

TEST_F(LevelHudTest, AmmoCountsDownReloadsWithABarAndCoinsPopUp) {
    const std::string rifle = "Player/CameraPivot/MainCamera/Weapons/Rifle";
    Run("frames 2");
    EXPECT_EQ(TextOf("AmmoText"), "30 / 120");
    EXPECT_FALSE(Shown("ReloadBar"));
    Run("call " + rifle + ":Weapon.Fire");
    Run("frames 1");
    EXPECT_EQ(TextOf("AmmoText"), "29 / 120");
    Run("call " + rifle + ":Weapon.Reload");
    Run("seconds 1");
    EXPECT_TRUE(Shown("ReloadBar"));
    const float fill = Value("Canvas/GamePlayPanel/ReloadBar:Image.fillAmount").get<float>();
    EXPECT_GT(fill, 0.4f);  // one second of the rifle's two
    EXPECT_LT(fill, 0.6f);
    Run("seconds 1.2");
    EXPECT_FALSE(Shown("ReloadBar"));
    EXPECT_EQ(TextOf("AmmoText"), "30 / 119");

    EXPECT_FALSE(Shown("RewardPop"));
    Run("call GameManager:ScoreManager.AddScore 20");
    Run("frames 2");
    EXPECT_TRUE(Shown("RewardPop"));
    EXPECT_EQ(TextOf("RewardPop"), "+20");
    Run("seconds 1.5");
    EXPECT_FALSE(Shown("RewardPop"));
}

TEST_F(LevelHudTest, HurtPointsToItsSourceAndLowHealthBeats) {
    Run("frames 2");
    const eng::Vec3 me = engine->objects().FindWithTag("Player")->transform().position();
    const eng::Vec3 ahead = engine->objects().FindWithTag("MainCamera")->transform().forward();
    const eng::Vec3 right = engine->objects().FindWithTag("MainCamera")->transform().right();
    struct Case {
        const char* where;
        eng::Vec3 from;
        int direction;  // sixteenths, clockwise from ahead
    };
    const Case cases[] = {{"ahead", me + ahead * 10, 0},
                          {"right", me + right * 10, 4},
                          {"behind", me - ahead * 10, 8},
                          {"left", me - right * 10, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Player().ApplyDamageFrom(1, c.from);
        Run("frames 1");
        EXPECT_TRUE(Shown("HurtMarker"));
        EXPECT_EQ(Hud("hurtDirection"), c.direction);
    }
    Run("seconds 1.5");
    EXPECT_FALSE(Shown("HurtMarker"));
    // Healthy: no vignette, no heartbeat.
    EXPECT_FLOAT_EQ(Hud("vignette").get<float>(), 0);
    EXPECT_EQ(Hud("heartbeats"), 0);
    Player().ApplyDamage(Player().hitPoints - 20);
    Run("seconds 2");
    EXPECT_GT(Hud("vignette").get<float>(), 0.3f);
    EXPECT_TRUE(Shown("LowHealthVignette"));
    EXPECT_GE(Hud("heartbeats").get<int>(), 2);
}
