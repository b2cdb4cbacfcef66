// AdsService: the engine service that runs both simulated advertising
// services (AdPlugin and VideoAds) on one real-time clock, reads their
// scene settings, and draws them over the user interface: banners and native
// ads as labelled placeholders of their size, a full-screen ad as a labelled
// cover that takes every click, with a close button once its close delay
// has passed. Found by type: engine.service<adsdk::AdsService>().
#pragma once

#include "platform/engine/engine.h"
#include "platform/packages/adsdk/ad_plugin.h"
#include "platform/packages/adsdk/ad_screen.h"
#include "platform/packages/adsdk/video_ads.h"
#include "platform/services/ui/ui_overlay.h"
#include "platform/services/ui/ui_types.h"

namespace adsdk {

class AdsService : public eng::EngineService, public eng::UiOverlay {
public:
    explicit AdsService(eng::Engine& engine);

    AdPlugin& plugin() { return plugin_; }
    VideoAds& video() { return video_; }
    AdScreen& screen() { return screen_; }
    AdSimSettings& settings() { return settings_; }
    // Real seconds since the engine started (unscaled time).
    double now() const { return engine_.time().unscaledTime; }

    // Closes the full-screen ad; `finished` says whether it was watched to
    // the end. False when none is shown.
    bool CloseFullScreen(bool finished) { return screen_.Close(finished); }
    // Closes it as the player would: watched to the end once the close delay has passed.
    bool CloseFullScreen() { return screen_.Close(screen_.closable(now(), settings_.closeDelay)); }

    // The answer of `ads state` (docs/console.md), without "ok".
    eng::Json StateJson() const;

    bool OnSceneLoading(const eng::Json& settings, const std::string& file, std::string& err) override;
    std::vector<std::string_view> SettingsSections() const override { return {"ads"}; }
    void AfterUpdate(double dt) override;
    void OnOverlayGUI(eng::Gui& gui) override;
    bool CoversScreen() const override { return screen_.busy(); }

private:
    eng::Engine& engine_;
    AdSimSettings settings_;
    AdScreen screen_;
    AdPlugin plugin_;
    VideoAds video_;
};

// Screen pixels of an on-screen ad on a screen of that size: ad-size units
// scale with the screen height (one unit per pixel at 720), a full-width ad
// spans the screen, nothing is wider than the screen, and the margin moves
// the ad away from its top or bottom edge.
eng::ScreenRect AdScreenRect(AdSize size, AdPosition position, int marginY, int screenW, int screenH);

// Adds the service, puts it over the UI service's draw list (install the UI
// services first) and adds the `ads` console command.
AdsService& InstallAdsService(eng::Engine& engine);

}  // namespace adsdk
