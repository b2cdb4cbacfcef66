/*
 * Sends requests for ads to the video service or the plug-in, and turns the plug-in's events into
 * log lines, interstitial shows and coins. Awake settles which manager is live, Start then sets up
 * both services, and only from there on does `ad` point at the plug-in. Calls that need the
 * plug-in do nothing while `ad` is null; calls that need the video service look it up each time.
 * Plug-in results come back through the four handlers that initAdmob sets and OnDestroy clears.
 */
#include "ads/admob_ads_manager.h"

#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "platform/engine/engine.h"
#include "platform/packages/adsdk/ads_service.h"

namespace ads {

using adsdk::AdPosition;
using adsdk::AdSize;
using adsdk::AdType;

// Static, so shared by all engines in the process; Current narrows it to one engine. Awake sets it
// and OnDestroy clears it.
eng::Ref<Admob_AdsManager> Admob_AdsManager::Instance;

// Binds names to members: `ad` and `zoneId` as state, the six ID strings as fields, the public ad
// calls and event handlers as ops. The life cycle methods, Current and the private helpers are not
// listed.
void Admob_AdsManager::Describe(eng::TypeBuilder<Admob_AdsManager>& t) {
    t.shared("Instance", &Admob_AdsManager::Instance);
    t.state("ad", &Admob_AdsManager::ad);
    t.state("zoneId", &Admob_AdsManager::zoneId);
    t.field("AdmobAppID", &Admob_AdsManager::AdmobAppID);
    t.field("BannerID", &Admob_AdsManager::BannerID);
    t.field("IntID", &Admob_AdsManager::IntID);
    t.field("RewardedID", &Admob_AdsManager::RewardedID);
    t.field("NativeAdvanceID", &Admob_AdsManager::NativeAdvanceID);
    t.field("LumoID", &Admob_AdsManager::LumoID);
    t.op("InitLumoadd", &Admob_AdsManager::InitLumoadd);
    t.op("initAdmob", &Admob_AdsManager::initAdmob);
    t.op("ShowLumoAdd", &Admob_AdsManager::ShowLumoAdd);
    t.op("ShowLumoAddAndAdmob", &Admob_AdsManager::ShowLumoAddAndAdmob);
    t.op("LumoRewardedVideoAd", &Admob_AdsManager::LumoRewardedVideoAd);
    t.op("ShowLumoAddAndAdmobRewarded", &Admob_AdsManager::ShowLumoAddAndAdmobRewarded);
    t.op("OnLumoAdsDidFinish", &Admob_AdsManager::OnLumoAdsDidFinish);
    t.op("RewardPlayer", &Admob_AdsManager::RewardPlayer);
    t.op("ShowInterstitial", &Admob_AdsManager::ShowInterstitial);
    t.op("LoadInterstitial", &Admob_AdsManager::LoadInterstitial);
    t.op("AdmobRewardedVideo", &Admob_AdsManager::AdmobRewardedVideo);
    t.op("ShowSmartBannerAtBottom", &Admob_AdsManager::ShowSmartBannerAtBottom);
    t.op("ShowSmartBannerAtTop", &Admob_AdsManager::ShowSmartBannerAtTop);
    t.op("ShowBannerAtBottom", &Admob_AdsManager::ShowBannerAtBottom);
    t.op("ShowBannerAtTopCenter", &Admob_AdsManager::ShowBannerAtTopCenter);
    t.op("HideBanner", &Admob_AdsManager::HideBanner);
    t.op("ShowNativeAdvance", &Admob_AdsManager::ShowNativeAdvance);
    t.op("ShowNativeAdvanceAtLoading", &Admob_AdsManager::ShowNativeAdvanceAtLoading);
    t.op("ShowNativeAdvanceRect", &Admob_AdsManager::ShowNativeAdvanceRect);
    t.op("HidenativeAdvance", &Admob_AdsManager::HidenativeAdvance);
    t.op("onBannerEvent", &Admob_AdsManager::onBannerEvent);
    t.op("onInterstitialEvent", &Admob_AdsManager::onInterstitialEvent);
    t.op("onRewardedVideoEvent", &Admob_AdsManager::onRewardedVideoEvent);
    t.op("onNativeBannerEvent", &Admob_AdsManager::onNativeBannerEvent);
}

Admob_AdsManager* Admob_AdsManager::Current(const eng::Engine& engine) {
    Admob_AdsManager* m = Instance.get();
    // Comparing engine addresses keeps one engine's components from driving a manager that lives
    // in another.
    return m && &m->engine() == &engine ? m : nullptr;
}

adsdk::AdsService* Admob_AdsManager::service() const { return engine().service<adsdk::AdsService>(); }

// ---- Life cycle

void Admob_AdsManager::Awake() {
    // Only a live manager of this same engine makes this one a copy; one from another engine is
    // replaced in `Instance`. The return comes before the handle, the survive mark and the hook
    // are touched, so a copy leaves the first manager's set-up as it was.
    if (Admob_AdsManager* live = Current(engine()); live && live != this) {
        engine().objects().Destroy(gameObject());
        return;
    }
    Instance = this;
    engine().objects().MarkSurviveLoad(gameObject());
    // From here the level's ad calls can reach this manager; OnDestroy takes the hook back.
    level::InstallAdsHook(*this, engine());
}

void Admob_AdsManager::Start() {
    // A copy removed at creation may still be reached by this frame's starts.
    if (Instance.get() != this) return;
    InitLumoadd(LumoID);
    initAdmob();
}

void Admob_AdsManager::OnDestroy() {
    // A copy's Start returns before initAdmob, so its flag stays false and its removal leaves the
    // live manager's handlers in place.
    if (handlersSet_ && ad)
        for (AdType channel : {AdType::Banner, AdType::Interstitial, AdType::Rewarded, AdType::Native})
            ad->SetEventHandler(channel, nullptr);
    handlersSet_ = false;
    // The test matters for copies: destroying one must not clear the handle to the live manager.
    if (Instance.get() == this) Instance = nullptr;
    level::RemoveAdsHook(*this);
}

// ---- Initialisation

void Admob_AdsManager::InitLumoadd(std::string id) {
    adsdk::AdsService* s = service();
    // A service that is already initialised is left alone, so a second call with a different id
    // changes nothing.
    if (s && !s->video().initialised()) s->video().Initialise(std::move(id));
}

void Admob_AdsManager::initAdmob() {
    adsdk::AdsService* s = service();
    if (!s) {
        engine().log().Info("No advertising plug-in: ads are off");
        return;
    }
    adsdk::AdProperties properties;
    properties.isTesting = false;
    // Borrowed from the service and never deleted here. Without a service the early return above
    // leaves it null, which is how the other methods know that ads are off.
    ad = &s->plugin();
    // The handlers reach the manager through a handle, so an event after the
    // manager is gone finds nothing to call.
    const eng::Ref<Admob_AdsManager> self(this);
    ad->SetEventHandler(AdType::Banner, [self](const std::string& e, const std::string& m) {
        if (Admob_AdsManager* mgr = self.get()) mgr->onBannerEvent(e, m);
    });
    ad->SetEventHandler(AdType::Interstitial, [self](const std::string& e, const std::string& m) {
        if (Admob_AdsManager* mgr = self.get()) mgr->onInterstitialEvent(e, m);
    });
    ad->SetEventHandler(AdType::Rewarded, [self](const std::string& e, const std::string& m) {
        if (Admob_AdsManager* mgr = self.get()) mgr->onRewardedVideoEvent(e, m);
    });
    ad->SetEventHandler(AdType::Native, [self](const std::string& e, const std::string& m) {
        if (Admob_AdsManager* mgr = self.get()) mgr->onNativeBannerEvent(e, m);
    });
    // The handlers and this flag are set before Initialise, so an event raised during
    // initialisation already finds its receiver.
    handlersSet_ = true;
    ad->Initialise(AdmobAppID, properties);
}

// ---- The video service, falling back to the plug-in

void Admob_AdsManager::ShowLumoAdd() {
    adsdk::AdsService* s = service();
    if (s && s->video().IsReady(adsdk::kDefaultPlacement)) s->video().Show(adsdk::kDefaultPlacement);
}

// One path or the other runs, never both: a ready video wins, otherwise ShowInterstitial shows or
// loads the plug-in's ad. If there was no service at start either, `ad` is null and the fallback
// ends quietly.
void Admob_AdsManager::ShowLumoAddAndAdmob() {
    adsdk::AdsService* s = service();
    if (s && s->video().IsReady(adsdk::kDefaultPlacement)) s->video().Show(adsdk::kDefaultPlacement);
    else ShowInterstitial();
}

// Asks for `zoneId` instead of the default placement. A video that is not ready is skipped, with
// no load requested and no fallback.
void Admob_AdsManager::LumoRewardedVideoAd() {
    adsdk::AdsService* s = service();
    if (s && s->video().IsReady(zoneId)) s->video().Show(zoneId);
}

void Admob_AdsManager::ShowLumoAddAndAdmobRewarded() {
    adsdk::AdsService* s = service();
    // The video service's result is not handed on: its videos pay nothing.
    if (s && s->video().IsReady(zoneId)) s->video().Show(zoneId);
    else AdmobRewardedVideo();
}

// Logs a failure and ignores every other result; no coins are paid from here.
void Admob_AdsManager::OnLumoAdsDidFinish(std::string, adsdk::ShowResult result) {
    if (result == adsdk::ShowResult::Failed) engine().log().Warning("The ad did not finish due to an error.");
}

void Admob_AdsManager::RewardPlayer() {}

// ---- The plug-in's full-screen ads

void Admob_AdsManager::ShowInterstitial() {
    if (!ad) return;
    if (ad->IsReady(AdType::Interstitial)) ad->Show(AdType::Interstitial);
    else ad->Load(AdType::Interstitial, IntID);  // shown when it has loaded (onInterstitialEvent)
}

void Admob_AdsManager::LoadInterstitial() {
    if (ad) ad->Load(AdType::Interstitial, IntID);
}

// Can take two calls: the first finds nothing ready and starts a load, and a later one, made once
// the video is ready, shows it.
void Admob_AdsManager::AdmobRewardedVideo() {
    if (!ad) return;
    if (ad->IsReady(AdType::Rewarded)) ad->Show(AdType::Rewarded);
    else ad->Load(AdType::Rewarded, RewardedID);  // not shown by itself once loaded
}

// ---- Banners and native ads

void Admob_AdsManager::ShowBanner(AdSize size, AdPosition position) {
    // Every banner goes up under the same instance name whatever its size or place, so HideBanner
    // needs no record of which one was shown.
    if (ad) ad->ShowBanner(BannerID, size, position, 0, kBannerInstance);
}

void Admob_AdsManager::ShowSmartBannerAtBottom() { ShowBanner(AdSize::SmartBanner(), AdPosition::BottomCenter); }
void Admob_AdsManager::ShowSmartBannerAtTop() { ShowBanner(AdSize::SmartBanner(), AdPosition::TopCenter); }
void Admob_AdsManager::ShowBannerAtBottom() { ShowBanner(AdSize::Banner(), AdPosition::BottomCenter); }
void Admob_AdsManager::ShowBannerAtTopCenter() { ShowBanner(AdSize::Banner(), AdPosition::TopCenter); }

void Admob_AdsManager::HideBanner() {
    if (!ad) return;
    ad->RemoveBanner(kBannerInstance);
    ad->RemoveBanner(kOtherBannerInstance);
}

void Admob_AdsManager::ShowNative(AdSize size, AdPosition position) {
    if (ad) ad->ShowNative(NativeAdvanceID, size, position, 0, kNativeInstance);
}

void Admob_AdsManager::ShowNativeAdvance() { ShowNative({728, 50}, AdPosition::BottomCenter); }
void Admob_AdsManager::ShowNativeAdvanceAtLoading() { ShowNative({400, 220}, AdPosition::MiddleCenter); }
void Admob_AdsManager::ShowNativeAdvanceRect() { ShowNative({312, 290}, AdPosition::BottomLeft); }

void Admob_AdsManager::HidenativeAdvance() {
    if (ad) ad->RemoveNative(kNativeInstance);
}

// ---- Event handlers

void Admob_AdsManager::onBannerEvent(std::string eventName, std::string msg) {
    engine().log().Info("handler onAdmobBannerEvent---" + eventName + "   " + msg);
}

void Admob_AdsManager::onInterstitialEvent(std::string eventName, std::string msg) {
    engine().log().Info("handler onAdmobEvent---" + eventName + "   " + msg);
    // Acts on any loaded event of this channel, so an ad requested through LoadInterstitial is
    // also shown as soon as it arrives.
    if (eventName == adsdk::kEventLoaded && ad) ad->Show(AdType::Interstitial);
}

void Admob_AdsManager::onRewardedVideoEvent(std::string eventName, std::string msg) {
    engine().log().Info("handler onRewardedVideoEvent---" + eventName + "  rewarded: " + msg);
    // Only a video watched to the end pays; loads, failures, opening and
    // closing are reported on the same channel and pay nothing.
    if (eventName == adsdk::kEventRewarded) PayReward();
}

void Admob_AdsManager::onNativeBannerEvent(std::string eventName, std::string msg) {
    engine().log().Info("handler onAdmobNativeBannerEvent---" + eventName + "   " + msg);
}

// Pays through the progress store when the scene has one, otherwise straight into the preferences.
// The return after AddScore keeps one video from being paid twice.
void Admob_AdsManager::PayReward() {
    if (level::ScoreManager* store = level::ScoreManager::Instance(engine())) {
        store->AddScore(kRewardCoins);
        return;
    }
    // A scene without a progress store (between scenes): the reward still
    // reaches the stored balance, which the next store starts from.
    eng::Preferences& prefs = engine().prefs();
    // A missing balance counts as 0, so the first reward stores 2000; a stored 500 becomes 2500.
    // The flush then writes it out without waiting for a later save.
    prefs.SetInt(level::prefkeys::kCoinBalance,
                 level::SaturatingAdd(prefs.GetInt(level::prefkeys::kCoinBalance, 0), kRewardCoins));
    prefs.Flush();
}

}  // namespace ads
