// Admob_AdsManager: the game's one gateway to advertising, over the two
// simulated services of the adsdk package (the mobile-ads plug-in and the
// video service). One manager lives for the whole run: the first one
// created becomes `Instance` and survives scene loads; later copies (every
// scene may carry one) remove their object at creation. The rewarded-video
// events of the plug-in pay coins through the progress store.
//
// The level reaches it through level::AdsHook; the native-ad components and
// the menus' buttons through `Instance`.
#pragma once

#include <string>

#include "level/ads_hook.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/adsdk/ad_plugin.h"
#include "platform/packages/adsdk/ad_types.h"

namespace adsdk {
class AdsService;
}

namespace ads {

// Instance names of the ads this manager puts on screen.
inline constexpr const char* kBannerInstance = "defaultBanner";
inline constexpr const char* kOtherBannerInstance = "mybanner";  // removed with the banner, never shown
inline constexpr const char* kNativeInstance = "defaultNativeBanner";

class Admob_AdsManager : public eng::Component, public level::AdsHook {
public:
    // The one live manager; none until the first manager is created.
    static eng::Ref<Admob_AdsManager> Instance;
    adsdk::AdPlugin* ad = nullptr;
    std::string AdmobAppID;
    std::string BannerID;
    std::string IntID;
    std::string RewardedID;
    std::string NativeAdvanceID;
    std::string LumoID;

    static constexpr int kRewardCoins = 2000;

    static void Describe(eng::TypeBuilder<Admob_AdsManager>& t);

    // `Instance` when it belongs to this engine; null otherwise.
    static Admob_AdsManager* Current(const eng::Engine& engine);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void InitLumoadd(std::string id);
    void initAdmob();

    void ShowLumoAdd();
    void ShowLumoAddAndAdmob();
    void LumoRewardedVideoAd();
    void ShowLumoAddAndAdmobRewarded() override;
    void OnLumoAdsDidFinish(std::string placementId, adsdk::ShowResult result);
    void RewardPlayer();

    void ShowInterstitial();
    void LoadInterstitial();
    void AdmobRewardedVideo();

    void ShowSmartBannerAtBottom();
    void ShowSmartBannerAtTop();
    void ShowBannerAtBottom();
    void ShowBannerAtTopCenter();
    void HideBanner();

    void ShowNativeAdvance();
    void ShowNativeAdvanceAtLoading();
    void ShowNativeAdvanceRect();
    void HidenativeAdvance() override;

    void onBannerEvent(std::string eventName, std::string msg);
    void onInterstitialEvent(std::string eventName, std::string msg);
    void onRewardedVideoEvent(std::string eventName, std::string msg);
    void onNativeBannerEvent(std::string eventName, std::string msg);

private:
    adsdk::AdsService* service() const;
    void ShowBanner(adsdk::AdSize size, adsdk::AdPosition position);
    void ShowNative(adsdk::AdSize size, adsdk::AdPosition position);
    void PayReward();

    std::string zoneId = "rewardedVideo";
    bool handlersSet_ = false;
};

}  // namespace ads
