// The splash, the main menu's panel rule, the loading wait, the quit dialog
// and closing panels.
#include "frontend_fixture.h"

#include "level/ads_hook.h"

using namespace frontendtest;

namespace {

constexpr int kFramesPerSecond = 60;

class MenuTest : public FrontendTest {};

// Stands in for the ads manager: counts what the menus ask of it.
class FakeAds : public eng::Component, public level::AdsHook {
public:
    int32_t rewardedAsked = 0;
    static void Describe(eng::TypeBuilder<FakeAds>& t) { t.state("rewardedAsked", &FakeAds::rewardedAsked); }
    void ShowLumoAddAndAdmobRewarded() override { ++rewardedAsked; }
    void HidenativeAdvance() override {}
    // Like the ads manager, it puts itself in the hook's slot while it lives.
    void Awake() override { level::InstallAdsHook(*this, engine()); }
    void OnDestroy() override { level::RemoveAdsHook(*this); }
};

}  // namespace

TEST_F(MenuTest, SplashWaitsSixAndAHalfSecondsOfGameTimeEvenAfterAPausedLevel) {
    for (float leftScale : {0.0f, 1.0f}) {
        SCOPED_TRACE(leftScale);
        Boot();
        engine->SetTimeScale(leftScale);  // a level paused on game over leaves 0
        Run("load Splash");
        EXPECT_EQ(Run("time")["timeScale"], 1.0);
        // The wait began on the splash's first frame; its frame time was the
        // old scale's, so count from there.
        const double start = engine->time().time;
        Frames(static_cast<int>(6.5 * kFramesPerSecond) - 2);
        EXPECT_EQ(Scene(), "Splash");
        EXPECT_LT(engine->time().time - start, 6.5);
        Frames(4);  // the wait ends, then the load replaces the scene at the next frame start
        EXPECT_EQ(Scene(), "Inventory");
    }
}

TEST_F(MenuTest, PanelRuleHidesTheArmouryAndControlsWhileAnyOverlayIsUpEveryFrame) {
    OpenMenu();
    // The menu is up at start: the armoury and the touch controls are hidden.
    EXPECT_FALSE(Active("Canvas/Armoury"));
    EXPECT_FALSE(Active("TouchCanvas"));
    SetActive("Canvas/Menu", false);
    Frames(1);
    EXPECT_TRUE(Active("Canvas/Armoury"));
    EXPECT_TRUE(Active("TouchCanvas"));
    // Whatever else changes them is put back on the next frame.
    SetActive("Canvas/Armoury", false);
    SetActive("TouchCanvas", false);
    Frames(1);
    EXPECT_TRUE(Active("Canvas/Armoury"));
    EXPECT_TRUE(Active("TouchCanvas"));

    for (const char* overlay : {"Canvas/Rewarded", "Canvas/Menu", "Canvas/QuitDialog"}) {
        SCOPED_TRACE(overlay);
        SetActive(overlay, true);
        Frames(1);
        EXPECT_FALSE(Active("Canvas/Armoury"));
        EXPECT_FALSE(Active("TouchCanvas"));
        SetActive("Canvas/Armoury", true);  // overridden again
        Frames(1);
        EXPECT_FALSE(Active("Canvas/Armoury"));
        SetActive(overlay, false);
        Frames(1);
        EXPECT_TRUE(Active("Canvas/Armoury"));
    }

    // An overlay counts by its own flag, even when a parent hides it.
    SetActive("Canvas/QuitDialog", true);
    SetActive("Canvas", false);
    Frames(1);
    EXPECT_FALSE(Active("Canvas/Armoury"));
}

TEST_F(MenuTest, LoadSceneShowsTheLoadingScreenAndLoadsTheChoiceEightSecondsLater) {
    OpenMenu();
    Run("call MenuManager:MenuManager.SelectScene \"Tropical\"");
    Run("call MenuManager:MenuManager.LoadScene");
    EXPECT_TRUE(Active("Canvas/Loading"));
    Frames(1);
    EXPECT_EQ(Value("Canvas/Loading/LevelName:Text.text"), "LOADING TROPICAL");
    Seconds(4);
    EXPECT_NEAR(Value("Canvas/Loading/ProgressBar:Image.fillAmount").get<double>(), 0.5, 0.02);
    Seconds(3.9);
    EXPECT_EQ(Scene(), "Inventory");
    Seconds(0.2);
    EXPECT_EQ(Scene(), "Tropical");
}

TEST_F(MenuTest, LoadSceneWithoutAChoiceLoadsJungleEvenWhilePaused) {
    engine->SetTimeScale(0);  // as a paused level leaves it: the menu's waits must still run
    OpenMenu();
    Run("call MenuManager:MenuManager.LoadScene");
    Frames(1);
    EXPECT_EQ(Value("Canvas/Loading/LevelName:Text.text"), "LOADING JUNGLE");
    Seconds(7.9);
    EXPECT_EQ(Scene(), "Inventory");
    Seconds(0.3);
    EXPECT_EQ(Scene(), "Jungle");
    EXPECT_EQ(engine->time().timeScale, 1.0);
}

TEST_F(MenuTest, NoReturnsToTheMenuAndUnmutesOnlyWhenBothSwitchesAreExactlyTrue) {
    struct Case {
        const char* sound;  // nullptr: the key is absent
        const char* music;
        bool unmutes;
    };
    const Case cases[] = {
        {"True", "True", true},    {"True", "False", false}, {"False", "True", false},
        {nullptr, nullptr, false}, {"true", "True", false},  {"True", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sound ? c.sound : "-") + "/" + (c.music ? c.music : "-"));
        Boot();
        OpenMenu();
        // Set after the menu's MusicManager has settled both switches at start.
        Run("pref delete SoundOn");
        Run("pref delete MusicOn");
        if (c.sound) Run(std::string("pref set SoundOn \"") + c.sound + "\"");
        if (c.music) Run(std::string("pref set MusicOn \"") + c.music + "\"");
        std::string err;
        ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([
            {"name": "Music", "components": [{"kind": "AudioSource", "fields": {"mute": true}}]},
            {"name": "Click", "components": [{"kind": "AudioSource", "fields": {"mute": false}}]},
            {"name": "Stored", "active": false, "components": [{"kind": "AudioSource", "fields": {"mute": true}}]}])"),
                                                "inline", err))
            << err;
        SetActive("Canvas/Menu", false);
        SetActive("Canvas/QuitDialog", true);
        Run("call MenuManager:MenuManager.No");
        EXPECT_TRUE(Active("Canvas/Menu"));
        EXPECT_TRUE(Active("Canvas/QuitDialog"));  // closing it is the dialog's own wiring
        EXPECT_EQ(Value("Music:AudioSource.mute"), !c.unmutes);
        EXPECT_EQ(Value("Click:AudioSource.mute"), false);
        EXPECT_EQ(Value("Stored:AudioSource.mute"), true);  // inactive objects are never touched
    }
}

TEST_F(MenuTest, QuitDialogButtonsQuitOrCloseTheDialog) {
    OpenMenu();
    Run("click Canvas/Menu/QuitButton");
    EXPECT_TRUE(Active("Canvas/QuitDialog"));
    Run("click Canvas/QuitDialog/QuitDialogBox/NoButton");
    Seconds(0.4);
    EXPECT_FALSE(Active("Canvas/QuitDialog"));
    EXPECT_TRUE(Active("Canvas/Menu"));
    EXPECT_EQ(Run("platform")["quitRequested"], false);
    Run("click Canvas/Menu/QuitButton");
    Run("click Canvas/QuitDialog/QuitDialogBox/YesButton");
    EXPECT_EQ(Run("platform")["quitRequested"], true);
}

TEST_F(MenuTest, SwapePlaysTheExitClipOnTheNextFrameAndHidesThePanelAfterAThirdOfASecond) {
    OpenMenu();
    std::string err;
    // A panel whose animation has no "exit" clip, and one with no animation at all.
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([
        {"name": "NoExit", "components": [{"kind": "ClipAnimation", "fields": {
            "clips": [{"name": "idle", "length": 1}], "playAutomatically": false}}]},
        {"name": "Plain", "children": [{"name": "Inner"}]}])"),
                                            "inline", err))
        << err;
    Run("call MenuManager:PanelSwitching.Swape \"Canvas/Menu\"");
    Run("call MenuManager:PanelSwitching.Swape \"NoExit\"");
    Run("call MenuManager:PanelSwitching.Swape \"Plain\"");
    EXPECT_EQ(Run("clips Canvas/Menu")["playing"], Json::array());
    Frames(1);
    EXPECT_EQ(Run("clips Canvas/Menu")["playing"], Json::parse(R"(["exit"])"));
    EXPECT_EQ(Run("clips NoExit")["playing"], Json::array());
    Seconds(0.28);
    for (const char* panel : {"Canvas/Menu", "NoExit", "Plain"}) EXPECT_TRUE(Active(panel)) << panel;
    Seconds(0.05);
    for (const char* panel : {"Canvas/Menu", "NoExit", "Plain"}) EXPECT_FALSE(Active(panel)) << panel;
}

TEST_F(MenuTest, LinksOpenThroughThePlatformAndAnEmptyMoreGamesLinkOpensNothing) {
    OpenMenu();
    Run("click Canvas/Menu/RateButton");
    Run("click Canvas/Menu/MoreGamesButton");
    EXPECT_EQ(Run("platform")["links"],
              Json::parse(R"(["https://play.google.com/store/apps/details?id=com.primevalhunt.game"])"));
    EXPECT_EQ(LogCount("No more-games link is set"), 1u);
    Run("set MenuManager:MenuManager.moreGamesUrl \"https://example.com/games\"");
    Run("call Canvas/Armoury:WeaponSwitch.MoreGames");  // the armoury's button opens the menu's link
    EXPECT_EQ(Run("platform")["links"].size(), 2u);
}

TEST_F(MenuTest, PointerClicksReachTheMenuAndArmouryButtons) {
    OpenMenu();
    // A fresh install opens the daily-reward panel over the menu; close it.
    Run("click Canvas/RewardPanel/RewardBox/RewardClose");
    auto clickAt = [&](int x, int y) {
        Run("input pointer " + std::to_string(x) + " " + std::to_string(y));
        Run("input button 0 down");
        Frames(1);
        Run("input button 0 up");
        Frames(1);
    };
    clickAt(230, 293);  // ARMOURY, on the 1280 x 720 screen
    Seconds(0.4);
    EXPECT_FALSE(Active("Canvas/Menu"));
    EXPECT_TRUE(Active("Canvas/Armoury"));
    clickAt(806, 360);  // ">"
    EXPECT_EQ(Value("Canvas/Armoury:WeaponSwitch.current"), 1);
    clickAt(108, 51);  // MENU
    EXPECT_TRUE(Active("Canvas/Menu"));
}

TEST_F(MenuTest, RewardedVideoRequestsReachTheAdsManagerWhenThereIsOne) {
    OpenMenu();
    Run("click Canvas/Menu/FreeCoinsButton");
    Run("click Canvas/Rewarded/RewardedBox/WatchButton");  // the scene's own manager takes this one
    Seconds(0.4);
    EXPECT_FALSE(Active("Canvas/Rewarded"));

    eng::RegisterKind<FakeAds>("FakeAds");
    std::string err;
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([{"name": "Ads", "components": [{"kind": "FakeAds"}]}])"),
                                            "inline", err))
        << err;
    Run("click Canvas/Menu/FreeCoinsButton");
    Run("click Canvas/Rewarded/RewardedBox/WatchButton");
    Run("call Canvas/Armoury:WeaponSwitch.ShowRewardedAd");
    EXPECT_EQ(Value("Ads:FakeAds.rewardedAsked"), 2);
}
