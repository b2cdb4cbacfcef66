// The ads manager in the shipped scenes: the menu and every level carry
// one, the first survives the run, the menus' rewarded-video buttons pay
// through it and the loading screen shows its native ad.
#include <string>
#include <vector>

#include "level/level_fixture.h"

using app::Json;

namespace {

class AdsInScenesTest : public leveltest::LevelTest {
protected:
    void SetUp() override { Boot(PRIMEVAL_ASSETS); }
    int StoredCoins() {
        Json v = Run("pref get HightScore")["value"];
        return v.is_null() ? 0 : v.get<int>();
    }
    Json Managers() { return Run("find kind Admob_AdsManager")["objects"]; }
};

TEST_F(AdsInScenesTest, TheMenuAndEveryLevelCarryAManager) {
    const std::vector<std::string> scenes = engine->loader().sceneNames();  // Boot replaces the engine
    for (const std::string& scene : scenes) {
        if (scene == "Splash") continue;
        SCOPED_TRACE(scene);
        Boot(PRIMEVAL_ASSETS);
        Run("load " + scene);
        Frames(1);
        ASSERT_EQ(Managers().size(), 1u);
        EXPECT_EQ(Run("ads state")["initialised"], Json::parse(R"({"plugin": true, "video": true})"));
    }
}

TEST_F(AdsInScenesTest, TheMenusVideoPaysOnceWatchedAndTheLoadingScreenShowsTheNativeAd) {
    Run("load Inventory");
    Frames(1);
    const Json manager = Managers();
    ASSERT_EQ(manager.size(), 1u);

    // Nothing ready: the menu's button asks for a video; the armoury's shows it.
    Run("click Canvas/Menu/FreeCoinsButton");
    Run("click Canvas/Rewarded/RewardedBox/WatchButton");
    EXPECT_EQ(Run("ads state")["pending"], Json::parse(R"(["rewarded"])"));
    Run("seconds 1.1");
    Run("call Canvas/Armoury:WeaponSwitch.ShowRewardedAd");
    EXPECT_EQ(Run("ads state")["fullscreen"], Json::parse(R"({"service": "plugin", "type": "rewarded"})"));
    Frames(10);
    EXPECT_EQ(StoredCoins(), 0) << "nothing is paid while the video plays";
    Run("ads close finished");
    Frames(1);
    EXPECT_EQ(StoredCoins(), 2000);

    // The loading screen carries the native ad until the level replaces it.
    Run("call MenuManager:MenuManager.SelectScene \"Tropical\"");
    Run("call MenuManager:MenuManager.LoadScene");
    EXPECT_EQ(Run("ads state")["shown"], Json::parse(R"([{"name": "defaultNativeBanner", "type": "native",
        "size": [400, 220], "position": "MiddleCenter", "unit": "primeval-native"}])"));
    Run("seconds 8.2");
    ASSERT_EQ(Run("scene")["scene"], "Tropical");
    EXPECT_EQ(Run("ads state")["shown"], Json::array());
    // The menu's manager lives on; the level's copy is gone.
    const Json after = Managers();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["id"], manager[0]["id"]);
    EXPECT_EQ(StoredCoins(), 2000);
}

}  // namespace
