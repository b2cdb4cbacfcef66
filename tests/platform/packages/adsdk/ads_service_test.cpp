// The simulated advertising services: loads, full-screen shows and their
// events, on-screen ads, the video service, the screen cover and `ads`.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/packages/adsdk/ads_service.h"
#include "platform/services/ui/button.h"
#include "platform/services/ui/ui_service.h"
#include "support/temp_dir.h"

namespace {

using adsdk::AdPlugin;
using adsdk::AdPosition;
using adsdk::AdSize;
using adsdk::AdType;
using adsdk::ShowResult;
using eng::Json;

// Every delay in these tests turns into a count of steps of this length: 1.0 s is ten and 0.5 s is
// five. Sums of 0.1 are not exact in binary, so the tests look a step before or after a deadline
// and not on it. Calls go to the plugin or the video service, time is stepped where a delay
// matters, and the reported events or results are compared in order.
constexpr double kDt = 0.1;

class AdsServiceTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the directory with the preferences file outlives the
    // engine that uses it.
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;
    // Borrowed from the engine, so it is not valid once TearDown has reset the engine.
    adsdk::AdsService* ads = nullptr;
    std::vector<std::string> events;  // "channel:name:message" in the order reported

    void SetUp() override {
        app::GameOptions o;
        // Preferences go into the test's own directory, so runs share no saved state.
        o.prefsPath = dir / "prefs.json";
        o.echoLog = false;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, kDt);
        ads = engine->service<adsdk::AdsService>();
        ASSERT_NE(ads, nullptr);
        // All four types write to one list, so the order of events is checked across types as well
        // as within one.
        for (AdType t : {AdType::Banner, AdType::Native, AdType::Interstitial, AdType::Rewarded})
            ads->plugin().SetEventHandler(t, [this, t](const std::string& e, const std::string& m) {
                events.push_back(std::string(adsdk::AdTypeName(t)) + ":" + e + ":" + m);
            });
    }
    void TearDown() override {
        // The console was built on *engine, so it goes first. Resetting the engine here, and not
        // leaving it to the destructor, also matters for the event handlers: they write to events,
        // which is declared after engine and would be destroyed before it.
        console.reset();
        engine.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    Json Run(const std::string& line) { return console->Execute(line); }
    AdPlugin& plugin() { return ads->plugin(); }
};

TEST_F(AdsServiceTest, LoadsCompleteAfterTheDelayOrFailAndOneRequestPerTypeIsPending) {
    ads->settings().loadDelay = 1.0;
    plugin().Load(AdType::Interstitial, "int-1");
    // The pending request wins: the event below carries int-1, and int-2 is never reported.
    plugin().Load(AdType::Interstitial, "int-2");  // the same request
    plugin().Load(AdType::Rewarded, "rew-1");
    ASSERT_EQ(plugin().pending().size(), 2u);
    // 0.9 s, just short of the delay.
    Frames(9);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(plugin().IsReady(AdType::Interstitial));
    // 1.1 s in all, so both loads are through.
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial:loaded:int-1", "rewarded:loaded:rew-1"}));
    EXPECT_TRUE(plugin().IsReady(AdType::Interstitial));
    EXPECT_TRUE(plugin().IsReady(AdType::Rewarded));
    EXPECT_TRUE(plugin().pending().empty());

    events.clear();
    ads->settings().loadsFail = true;
    // The first load left an interstitial ready. It is taken away so that the check after the
    // failed load shows that a failure makes nothing ready.
    plugin().SetReady(AdType::Interstitial, false);
    plugin().Load(AdType::Interstitial, "int-3");
    // A failure also takes the load delay, and its event carries the reason in place of the unit
    // id.
    Frames(11);
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial:failed:no fill"}));
    EXPECT_FALSE(plugin().IsReady(AdType::Interstitial));
    // Banners and native ads are not loaded or shown full screen.
    plugin().Load(AdType::Banner, "b");
    EXPECT_TRUE(plugin().pending().empty());
    EXPECT_FALSE(plugin().Show(AdType::Native));
}

TEST_F(AdsServiceTest, AFullScreenAdReportsOpenedThenRewardedOnlyWhenWatchedThenClosed) {
    struct Case {
        AdType type;
        bool finished;
        std::vector<std::string> expect;
    };
    // The last row is watched to the end and still reports no reward, since only the rewarded type
    // has one.
    const Case cases[] = {
        {AdType::Rewarded, true, {"rewarded:opened:rew", "rewarded:rewarded:rew", "rewarded:closed:rew"}},
        {AdType::Rewarded, false, {"rewarded:opened:rew", "rewarded:closed:rew"}},
        {AdType::Interstitial, true, {"interstitial:opened:int", "interstitial:closed:int"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(adsdk::AdTypeName(c.type)) + (c.finished ? " finished" : " skipped"));
        events.clear();
        plugin().Load(c.type, c.type == AdType::Rewarded ? "rew" : "int");
        // Ends the pending load at once, without stepping time; with false it succeeds, which the
        // Show below relies on.
        ASSERT_TRUE(plugin().FinishOldestLoad(c.type, false));
        // Drops the loaded event, so the list compared below holds only what the show reported.
        events.clear();
        ASSERT_TRUE(plugin().Show(c.type));
        EXPECT_TRUE(ads->screen().busy());
        EXPECT_FALSE(plugin().IsReady(c.type)) << "a shown ad is used up";
        // The events are compared with no frame in between, so closing has to report them before
        // it returns.
        EXPECT_TRUE(ads->CloseFullScreen(c.finished));
        EXPECT_EQ(events, c.expect);
        EXPECT_FALSE(ads->screen().busy());
        EXPECT_FALSE(plugin().Show(c.type)) << "nothing is ready after a show";
    }
    // With nothing on the screen there is nothing to close, and the call says so.
    EXPECT_FALSE(ads->CloseFullScreen(true));
}

TEST_F(AdsServiceTest, OneFullScreenAdAtATimeAcrossBothServices) {
    // Refused shows are recorded too: the callback runs with Failed although Show returns false.
    // The three entries expected at the end are the refusal while the interstitial is up, the
    // video that was skipped, and the placement that was never ready.
    std::vector<std::pair<std::string, ShowResult>> results;
    auto record = [&](const std::string& p, ShowResult r) { results.emplace_back(p, r); };
    plugin().SetReady(AdType::Interstitial, true);
    // Both services have an ad ready, so the refusal below comes from the occupied screen and not
    // from a missing ad.
    ads->video().SetReady("video", true);
    ASSERT_TRUE(plugin().Show(AdType::Interstitial));
    EXPECT_FALSE(ads->video().Show("video", record));
    EXPECT_TRUE(ads->video().IsReady("video")) << "a refused show uses nothing up";
    ads->CloseFullScreen(true);
    ASSERT_TRUE(ads->video().Show("video", record));
    EXPECT_FALSE(plugin().Show(AdType::Interstitial));
    EXPECT_EQ(ads->screen().shown()->service, "video");
    ads->CloseFullScreen(false);
    EXPECT_FALSE(ads->video().Show("rewardedVideo", record)) << "not ready";
    EXPECT_EQ(results, (std::vector<std::pair<std::string, ShowResult>>{{"video", ShowResult::Failed},
                                                                        {"video", ShowResult::Skipped},
                                                                        {"rewardedVideo", ShowResult::Failed}}));
}

TEST_F(AdsServiceTest, TheVideoServiceFillsItsPlacementsOnlyWhenSetTo) {
    ads->settings().loadDelay = 0.5;
    ads->video().Initialise("game-1");
    // One second is twice the load delay, so a placement that was going to fill would have done
    // so.
    Frames(10);
    EXPECT_FALSE(ads->video().IsReady("video"));

    ads->settings().videoFills = true;
    ads->video().SetReady("rewardedVideo", false);
    // Initialising again starts the fill, which is not immediate: the placement is still empty on
    // the next line and ready after 0.6 s.
    ads->video().Initialise("game-1");
    EXPECT_FALSE(ads->video().IsReady("rewardedVideo"));
    Frames(6);
    EXPECT_TRUE(ads->video().IsReady("rewardedVideo"));
    // Starts as Failed so that Skipped can only have come from the callback.
    ShowResult result = ShowResult::Failed;
    ASSERT_TRUE(ads->video().Show("rewardedVideo", [&](const std::string&, ShowResult r) { result = r; }));
    Frames(1);
    // Without an argument the call works out for itself whether the ad was watched, from how long
    // it has been up; here that is one step, 0.1 s.
    ads->CloseFullScreen();  // as the player closes it: before the close delay, skipped
    EXPECT_EQ(result, ShowResult::Skipped);
    Frames(6);
    EXPECT_TRUE(ads->video().IsReady("rewardedVideo")) << "refilled a load delay after the show";
}

TEST_F(AdsServiceTest, OnScreenAdsAreKeptByTypeAndInstanceName) {
    plugin().ShowBanner("b-1", AdSize::Banner(), AdPosition::TopCenter, 0, "defaultBanner");
    plugin().ShowBanner("b-2", AdSize::SmartBanner(), AdPosition::BottomCenter, 0, "defaultBanner");
    // Uses the banner's instance name on purpose. The type is part of the key, so the native ad
    // stands beside the banner and does not replace it.
    plugin().ShowNative("n-1", {312, 290}, AdPosition::BottomLeft, 0, "defaultBanner");
    ASSERT_EQ(plugin().shown().size(), 2u);
    EXPECT_EQ(plugin().shown()[0].unitId, "b-2") << "the same name replaces the banner";
    EXPECT_EQ(plugin().shown()[0].size, AdSize::SmartBanner());
    // No frame has been stepped: on-screen ads report their load at once, and the replaced banner
    // has reported its own as well.
    EXPECT_EQ(events, (std::vector<std::string>{"banner:loaded:b-1", "banner:loaded:b-2", "native:loaded:n-1"}));
    // Removes only the native ad, though the banner has the same name.
    plugin().RemoveNative("defaultBanner");
    ASSERT_EQ(plugin().shown().size(), 1u);
    EXPECT_EQ(plugin().shown()[0].type, AdType::Banner);
    plugin().RemoveBanner("mybanner");  // not shown: nothing happens
    EXPECT_EQ(plugin().shown().size(), 1u);

    events.clear();
    ads->settings().loadsFail = true;
    plugin().ShowNative("n-2", {400, 220}, AdPosition::MiddleCenter, 0, "other");
    EXPECT_EQ(events, (std::vector<std::string>{"native:failed:no fill"}));
    // The ad that failed is not kept, so only the banner from before remains.
    EXPECT_EQ(plugin().shown().size(), 1u);
}

TEST(AdScreenRect, PlacesAdsByPositionScaledToTheScreenHeight) {
    struct Case {
        AdSize size;
        AdPosition position;
        int margin, w, h;
        eng::ScreenRect expect;
    };
    // Sizes are given for a screen 720 high and grow with the height. In the last row 1440 / 720 =
    // 2, so 728 x 50 becomes 1456 x 100; the width is cut to the screen's 800, x is 0 and y is
    // 1440 - 100 = 1340. In the first row x is (1280 - 728) / 2 = 276 and y is 720 - 50 = 670. The
    // TopRight row shows that the margin moves the ad down but not in from the side.
    const Case cases[] = {
        {{728, 50}, AdPosition::BottomCenter, 0, 1280, 720, {276, 670, 728, 50}},
        {{400, 220}, AdPosition::MiddleCenter, 0, 1280, 720, {440, 250, 400, 220}},
        {{312, 290}, AdPosition::BottomLeft, 0, 1280, 720, {0, 430, 312, 290}},
        {AdSize::SmartBanner(), AdPosition::TopCenter, 0, 1280, 720, {0, 0, 1280, 50}},
        {AdSize::Banner(), AdPosition::TopRight, 10, 1280, 720, {960, 10, 320, 50}},
        {{728, 50}, AdPosition::BottomCenter, 0, 800, 1440, {0, 1340, 800, 100}},  // never wider than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(adsdk::AdPositionName(c.position));
        EXPECT_EQ(adsdk::AdScreenRect(c.size, c.position, c.margin, c.w, c.h), c.expect);
    }
}

TEST_F(AdsServiceTest, TheCoverTakesEveryClickAndItsCloseButtonAppearsAfterTheCloseDelay) {
    std::string err;
    // The button's anchors stretch it over the whole canvas, so any click that the cover lets
    // through raises its count.
    const Json objects = Json::parse(R"([
        {"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
            {"name": "Whole", "components": [
                {"kind": "RectPlacement", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
                {"kind": "Image"}, {"kind": "Button"}]}]}])");
    ASSERT_TRUE(engine->loader().AddObjects(objects, "test", err)) << err;
    auto* button = engine->objects().FindByPath("Canvas/Whole")->GetComponent<eng::Button>();
    // A click takes two frames, one pressed and one released, so it also moves the clock on by 0.2
    // s. The delays below count on that.
    auto click = [&](eng::Vec2 p) {
        engine->input().SetPointer(p);
        engine->input().SetButton(eng::InputSource::Console, 0, true);
        Frames(1);
        engine->input().SetButton(eng::InputSource::Console, 0, false);
        Frames(1);
    };
    // On a screen 1280 wide this lies 70 in from the right edge and 30 down, inside the close
    // button once it is there.
    const eng::Vec2 closeButton{1280 - 70, 30};
    click(closeButton);
    ASSERT_EQ(button->clickCount(), 1) << "without a cover the widget takes the click";

    ads->settings().closeDelay = 0.5;
    plugin().SetReady(AdType::Rewarded, true);
    ASSERT_TRUE(plugin().Show(AdType::Rewarded));
    // Press and release fall 0.1 s and 0.2 s after the show, both inside the 0.5 s delay.
    click(closeButton);  // before the delay there is no close button
    EXPECT_TRUE(ads->screen().busy());
    EXPECT_EQ(button->clickCount(), 1) << "the cover takes the click";
    // 0.2 s for the click and 0.5 s here make 0.7 s, past the delay.
    Frames(5);
    bool drawn = false;
    for (const eng::UiDrawItem& it : engine->service<eng::UiService>()->drawList())
        drawn = drawn || (it.kind == eng::UiDrawKind::Text && it.text == "Close");
    EXPECT_TRUE(drawn);
    events.clear();
    click(closeButton);
    EXPECT_FALSE(ads->screen().busy());
    // The click that closes the cover must not reach the button beneath it either.
    EXPECT_EQ(button->clickCount(), 1);
    // The messages are empty because SetReady made the ad ready without a load, so there is no
    // unit id to report.
    EXPECT_EQ(events, (std::vector<std::string>{"rewarded:rewarded:", "rewarded:closed:"}))
        << "closing after the delay is watching to the end";
}

TEST_F(AdsServiceTest, ConsoleDrivesTheSimulationAndReportsItsState) {
    plugin().Initialise("app-1", {});
    plugin().Load(AdType::Rewarded, "rew-1");
    plugin().ShowNative("n-1", {312, 290}, AdPosition::BottomLeft, 0, "defaultNativeBanner");
    // The native ad has already reported its load; clearing leaves only what the console commands
    // cause.
    events.clear();
    Json s = Run("ads state");
    ASSERT_TRUE(s["ok"].get<bool>()) << s.dump();
    EXPECT_EQ(s["initialised"], Json::parse(R"({"plugin": true, "video": false})"));
    EXPECT_EQ(s["ids"]["plugin"], "app-1");
    EXPECT_EQ(s["ids"]["rewarded"], "rew-1");
    // No frames have been stepped since Load, so the request is still waiting, while its unit id
    // is already listed under ids.
    EXPECT_EQ(s["pending"], Json::parse(R"(["rewarded"])"));
    EXPECT_EQ(s["ready"], Json::parse(R"({"interstitial": false, "rewarded": false, "video": false,
                                          "rewardedVideo": false})"));
    EXPECT_EQ(s["shown"], Json::parse(R"([{"name": "defaultNativeBanner", "type": "native", "size": [312, 290],
                                           "position": "BottomLeft", "unit": "n-1"}])"));
    EXPECT_TRUE(s["fullscreen"].is_null());

    // One ready command serves both services: interstitial belongs to the plugin and rewardedVideo
    // to the video service. In the event line the quotes keep the double space, and the words
    // after them are joined on with a single one.
    for (const char* line : {"ads ready interstitial on", "ads ready rewardedVideo on", "ads finish-load rewarded",
                             "ads event banner clicked \"two  words\" more"})
        EXPECT_TRUE(Run(line)["ok"].get<bool>()) << line;
    s = Run("ads state");
    EXPECT_EQ(s["ready"], Json::parse(R"({"interstitial": true, "rewarded": true, "video": false,
                                          "rewardedVideo": true})"));
    // Setting an ad ready reports no event; only the finished load and the event command do.
    EXPECT_EQ(events, (std::vector<std::string>{"rewarded:loaded:rew-1", "banner:clicked:two  words more"}));

    plugin().Show(AdType::Rewarded);
    EXPECT_EQ(Run("ads state")["fullscreen"], Json::parse(R"({"service": "plugin", "type": "rewarded"})"));
    events.clear();
    EXPECT_TRUE(Run("ads close skipped")["ok"].get<bool>());
    EXPECT_EQ(events, (std::vector<std::string>{"rewarded:closed:rew-1"}));

    // Each line fails for its own reason, such as a type without readiness (banner), a word that
    // is neither on nor off, a load that is not pending, or a close with no ad up. The close above
    // left the screen free, which the plain close here depends on.
    for (const char* line : {"ads", "ads ready banner on", "ads ready video maybe", "ads finish-load interstitial",
                             "ads finish-load native", "ads close", "ads close now", "ads event popup x y",
                             "ads event banner", "ads state extra"}) {
        Json a = Run(line);
        EXPECT_FALSE(a["ok"].get<bool>()) << line;
        // A refusal has to explain itself: ok is false and error is not empty.
        EXPECT_FALSE(a.value("error", "").empty()) << line;
    }
}

}  // namespace
