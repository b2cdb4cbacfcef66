// The ads manager over the simulated services: one instance for the run,
// rewarded videos and the coins they pay, interstitials shown on load,
// banners and native ads, and the level's calls through its hook.
#include <string>

#include "level/ads_hook.h"
#include "level/level_fixture.h"

using app::Json;

namespace {

// Drives the manager through console commands and reads results back as JSON. SetUp runs before
// each test, so every test starts from a fresh boot with the AdsMenu scene's manager in place.
class AdsManagerTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        Boot(std::string(PRIMEVAL_TEST_DATA) + "/ads");
        Run("load AdsMenu");
        Frames(1);  // started: both services initialised
    }
    Json State() { return Run("ads state"); }
    void Call(const std::string& op) { Run("call AdsManager:Admob_AdsManager." + op); }
    // The coins live in the stored preference under this exact key. A null value means nothing has
    // been stored yet and counts as 0.
    int Coins() {
        Json v = Run("pref get HightScore")["value"];
        return v.is_null() ? 0 : v.get<int>();
    }
    Json Shown() { return State()["shown"]; }
};

// AdsMenu's manager carries the ids ending in 1, while AdsLevel brings a copy with its own.
// Loading the level must leave one manager, and it must be the first.
TEST_F(AdsManagerTest, TheFirstManagerSurvivesAndLaterCopiesGoAtCreation) {
    const Json first = Run("find kind Admob_AdsManager")["objects"];
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(State()["initialised"], Json::parse(R"({"plugin": true, "video": true})"));
    EXPECT_EQ(Value("AdsManager:Admob_AdsManager.ad")["initialised"], true);

    Run("load AdsLevel");
    Frames(1);
    const Json after = Run("find kind Admob_AdsManager")["objects"];
    ASSERT_EQ(after.size(), 1u) << after.dump();
    // The count alone would also pass if the copy had replaced the first manager; comparing object
    // ids rules that out.
    EXPECT_EQ(after[0]["id"], first[0]["id"]);
    EXPECT_EQ(Value("AdsManager:Admob_AdsManager.Instance")["id"], first[0]["id"]);
    EXPECT_EQ(Value("AdsManager:Admob_AdsManager.AdmobAppID"), "app-1");
    // The copy never started: the services keep the first manager's ids.
    const Json ids = State()["ids"];
    EXPECT_EQ(ids["plugin"], "app-1");
    EXPECT_EQ(ids["video"], "game-1");
    // An operation called after the level load still goes out under the first manager's unit id.
    Call("ShowInterstitial");
    EXPECT_EQ(State()["ids"]["interstitial"], "int-1");
}

TEST_F(AdsManagerTest, RewardedVideoPaysOnlyForAVideoWatchedToTheEnd) {
    // The video service first: shown, and it pays nothing.
    Run("ads ready rewardedVideo on");
    // With both services ready, the call has to choose, and the video service must win.
    Run("ads ready rewarded on");
    Call("ShowLumoAddAndAdmobRewarded");
    EXPECT_EQ(State()["fullscreen"], Json::parse(R"({"service": "video", "type": "rewardedVideo"})"));
    Run("ads close finished");
    // Gives a late payment time to arrive before the coins are checked.
    Frames(2);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(State()["ready"]["rewarded"], true) << "the plug-in's video was not used";

    // Only the plug-in ready: its video shows; opening and closing pay
    // nothing, the reward event 2000 once.
    Run("ads ready rewarded off");
    Call("AdmobRewardedVideo");  // a load, for the unit id the events carry
    Run("ads finish-load rewarded");
    Call("ShowLumoAddAndAdmobRewarded");
    EXPECT_EQ(State()["fullscreen"], Json::parse(R"({"service": "plugin", "type": "rewarded"})"));
    EXPECT_EQ(LogCount("handler onRewardedVideoEvent---opened  rewarded: rew-1"), 1u);
    EXPECT_EQ(Coins(), 0);
    // Closing a finished video raises two events, rewarded and closed, and only the first of them
    // pays.
    Run("ads close finished");
    EXPECT_EQ(LogCount("handler onRewardedVideoEvent---rewarded  rewarded: rew-1"), 1u);
    EXPECT_EQ(LogCount("handler onRewardedVideoEvent---closed  rewarded: rew-1"), 1u);
    EXPECT_EQ(Coins(), 2000);
    EXPECT_EQ(Value("Store:ScoreManager.score"), 2000);

    // Every other event on the channel is logged and pays nothing.
    for (const char* name : {"loaded", "failed", "opened", "closed"}) {
        Run(std::string("ads event rewarded ") + name + " x");
        EXPECT_EQ(LogCount(std::string("handler onRewardedVideoEvent---") + name + "  rewarded: x"), 1u);
    }
    Frames(2);
    EXPECT_EQ(Coins(), 2000);
    // The payment follows the event, not the unit id: even the made-up id x adds 2000, taking 2000
    // to 4000.
    Run("ads event rewarded rewarded x");
    EXPECT_EQ(Coins(), 4000);
}

// With no video ready, the show call turns into a load request. Unlike an interstitial, the loaded
// video then waits for another call before it is shown.
TEST_F(AdsManagerTest, RewardedVideoWithNothingReadyRequestsALoadAndShowsNothing) {
    Call("ShowLumoAddAndAdmobRewarded");
    Json s = State();
    EXPECT_TRUE(s["fullscreen"].is_null());
    EXPECT_EQ(s["pending"], Json::parse(R"(["rewarded"])"));
    EXPECT_EQ(s["ids"]["rewarded"], "rew-1");
    // Ends the first load as a failure, so the next call has to start a second one. The log counts
    // below, one failed and one loaded, confirm the two loads.
    Run("ads finish-load rewarded failed");
    Call("ShowLumoAddAndAdmobRewarded");
    Run("seconds 1.2");  // the load delay
    s = State();
    EXPECT_TRUE(s["fullscreen"].is_null()) << "a loaded rewarded video is not shown by itself";
    EXPECT_EQ(s["ready"]["rewarded"], true);
    EXPECT_EQ(LogCount("handler onRewardedVideoEvent---failed  rewarded: no fill"), 1u);
    EXPECT_EQ(LogCount("handler onRewardedVideoEvent---loaded  rewarded: rew-1"), 1u);
    EXPECT_EQ(Coins(), 0);
}

// Covers the ways to a shown interstitial: already ready, loaded on demand by ShowInterstitial,
// and loaded by LoadInterstitial. Each ad is closed before the next step, so the fullscreen state
// checked there belongs to the new request.
TEST_F(AdsManagerTest, AnInterstitialIsShownTheMomentItHasLoaded) {
    // Shown at once when ready.
    Run("ads ready interstitial on");
    Call("ShowInterstitial");
    EXPECT_EQ(State()["fullscreen"], Json::parse(R"({"service": "plugin", "type": "interstitial"})"));
    Run("ads close");
    EXPECT_EQ(LogCount("handler onAdmobEvent---closed   "), 1u) << "made ready by hand: no unit id";

    // Not ready: a load now, the show when it arrives.
    Call("ShowInterstitial");
    EXPECT_TRUE(State()["fullscreen"].is_null());
    EXPECT_EQ(State()["pending"], Json::parse(R"(["interstitial"])"));
    // Long enough for the simulated load to finish, after which the ad shows without another call.
    Run("seconds 1.2");
    EXPECT_EQ(LogCount("handler onAdmobEvent---loaded   int-1"), 1u);
    EXPECT_EQ(State()["fullscreen"], Json::parse(R"({"service": "plugin", "type": "interstitial"})"));
    Run("ads close");

    // A load asked for by LoadInterstitial is shown too.
    Call("LoadInterstitial");
    Run("ads finish-load interstitial");
    EXPECT_EQ(State()["fullscreen"], Json::parse(R"({"service": "plugin", "type": "interstitial"})"));
    // Three interstitials have opened, but the first was made ready by hand and carried no unit
    // id, so only the other two match int-1.
    EXPECT_EQ(LogCount("handler onAdmobEvent---opened   int-1"), 2u);
}

// The separators are part of what is checked: the rewarded channel writes two spaces and
// "rewarded:", the others write three spaces.
TEST_F(AdsManagerTest, EachChannelLogsItsEventsWithItsOwnSeparators) {
    struct Case {
        const char* channel;
        const char* line;
    };
    const Case cases[] = {
        {"banner", "handler onAdmobBannerEvent---clicked   a b"},
        {"interstitial", "handler onAdmobEvent---clicked   a b"},
        {"rewarded", "handler onRewardedVideoEvent---clicked  rewarded: a b"},
        {"native", "handler onAdmobNativeBannerEvent---clicked   a b"},
    };
    for (const Case& c : cases) {
        // The words after the event name travel as one argument, so "a b" must reach the log with
        // its space intact.
        Run(std::string("ads event ") + c.channel + " clicked a b");
        EXPECT_EQ(LogCount(c.line), 1u) << c.channel;
    }
}

TEST_F(AdsManagerTest, BannersAndNativeAdsGoWhereTheirOperationsSay) {
    struct Case {
        const char* op;
        const char* shown;
    };
    const Case cases[] = {
        {"ShowSmartBannerAtBottom",
         R"({"name": "defaultBanner", "type": "banner", "size": [-1, 50], "position": "BottomCenter", "unit": "banner-1"})"},
        {"ShowSmartBannerAtTop",
         R"({"name": "defaultBanner", "type": "banner", "size": [-1, 50], "position": "TopCenter", "unit": "banner-1"})"},
        {"ShowBannerAtBottom",
         R"({"name": "defaultBanner", "type": "banner", "size": [320, 50], "position": "BottomCenter", "unit": "banner-1"})"},
        {"ShowBannerAtTopCenter",
         R"({"name": "defaultBanner", "type": "banner", "size": [320, 50], "position": "TopCenter", "unit": "banner-1"})"},
        {"ShowNativeAdvance",
         R"({"name": "defaultNativeBanner", "type": "native", "size": [728, 50], "position": "BottomCenter", "unit": "native-1"})"},
        {"ShowNativeAdvanceAtLoading",
         R"({"name": "defaultNativeBanner", "type": "native", "size": [400, 220], "position": "MiddleCenter", "unit": "native-1"})"},
        {"ShowNativeAdvanceRect",
         R"({"name": "defaultNativeBanner", "type": "native", "size": [312, 290], "position": "BottomLeft", "unit": "native-1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // Both kinds are hidden first because hiding one leaves the other up. Without this, an ad
        // from the previous row could remain and the comparison with a one-element array would
        // fail.
        Call("HideBanner");
        Call("HidenativeAdvance");
        Call(c.op);
        EXPECT_EQ(Shown(), Json::array({Json::parse(c.shown)}));
    }
    // The native ad from the table's last row is still up, so the banner makes two and hiding it
    // leaves one.
    Call("ShowBannerAtBottom");
    Call("HideBanner");
    EXPECT_EQ(Shown().size(), 1u) << "the banner goes, the native ad stays";
    EXPECT_EQ(Shown()[0]["type"], "native");
}

TEST_F(AdsManagerTest, NativeAdsFollowTheirObjectsAndShareOneInstance) {
    Run("set NativeA.active true");
    EXPECT_EQ(Shown(), Json::parse(R"([{"name": "defaultNativeBanner", "type": "native", "size": [312, 290],
                                        "position": "BottomLeft", "unit": "native-1"}])"));
    Run("set NativeB.active true");
    // Both objects are active, but they show the same named instance, so the list stays at one
    // entry.
    EXPECT_EQ(Shown().size(), 1u);
    Run("set NativeB.active false");  // either one going removes the shared instance
    EXPECT_EQ(Shown(), Json::array());
    // This object asks for a different size and position from NativeA, which shows that the
    // placement depends on the object being activated.
    Run("set Loading.active true");
    EXPECT_EQ(Shown()[0]["size"], Json::parse("[400, 220]"));
    EXPECT_EQ(Shown()[0]["position"], "MiddleCenter");
    Run("set Loading.active false");
    EXPECT_EQ(Shown(), Json::array());
}

// The manager in use came from AdsMenu, so this also checks that the level's calls reach a manager
// from an earlier scene.
TEST_F(AdsManagerTest, TheLevelHidesTheNativeAdWhenPlayResumesOrTheLevelIsLeft) {
    Run("load AdsLevel");
    Frames(1);
    for (const char* op : {"Resume", "Restart", "Next", "OnGun"}) {
        SCOPED_TRACE(op);
        Call("ShowNativeAdvance");
        // Confirms that the ad is up first; otherwise the empty list below would prove nothing.
        ASSERT_EQ(Shown().size(), 1u);
        Run(std::string("call GameManager:GameMaster.") + op);
        // Checked before any frame runs, so the ad must be hidden within the call itself.
        EXPECT_EQ(Shown(), Json::array());
        Frames(1);
    }
}

TEST_F(AdsManagerTest, OnlyAFailedVideoServiceShowLogsAWarning) {
    // Reads off what start-up logged, so that the next read holds only the lines from the three
    // calls below.
    Run("log");
    for (const char* result : {"\"Skipped\"", "\"Finished\"", "\"Failed\""})
        Call(std::string("OnLumoAdsDidFinish \"rewardedVideo\" ") + result);
    const Json lines = Run("log")["lines"];
    // Three results are reported and one line is expected: skipped and finished videos stay
    // silent.
    ASSERT_EQ(lines.size(), 1u) << lines.dump();
    EXPECT_EQ(lines[0], Json::parse(R"({"level": "warning", "text": "The ad did not finish due to an error."})"));
}

TEST_F(AdsManagerTest, AManagerThatGoesFreesItsPlaceForTheNextScenesCopy) {
    // The menus' way in: the hook asks for a rewarded video.
    level::AdsHook* hook = level::FindAdsHook(*engine);
    ASSERT_NE(hook, nullptr);
    hook->ShowLumoAddAndAdmobRewarded();
    EXPECT_EQ(State()["pending"], Json::parse(R"(["rewarded"])"));

    // The hook pointer taken above is not used after this; the test looks the hook up again and
    // expects null.
    engine->objects().Destroy(*engine->objects().FindAnyByName("AdsManager"));
    Frames(1);
    EXPECT_EQ(level::FindAdsHook(*engine), nullptr);
    Run("set NativeA.active true");  // no manager: nothing happens
    EXPECT_EQ(Shown(), Json::array());
    Run("ads event rewarded rewarded x");  // nobody listens any more
    EXPECT_EQ(Coins(), 0);

    // With the first manager gone, the level's own copy is no longer a duplicate. It stays and
    // brings its own ids, app-2 and native-2.
    Run("load AdsLevel");
    Frames(1);
    Run("call GameManager:GameMaster.Resume");
    ASSERT_EQ(Run("find kind Admob_AdsManager")["objects"].size(), 1u);
    EXPECT_EQ(Value("AdsManager:Admob_AdsManager.AdmobAppID"), "app-2");
    Call("ShowNativeAdvance");
    EXPECT_EQ(Shown()[0]["unit"], "native-2");
    Run("call GameManager:GameMaster.Resume");
    EXPECT_EQ(Shown(), Json::array()) << "the level reaches the new manager";
}

}  // namespace
