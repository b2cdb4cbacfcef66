/*
 * Ties the two simulated services to the engine: scene settings are read on load, both services
 * advance after each update, and their ads are drawn in the overlay pass. The plug-in and the
 * video service are built on the same AdScreen, settings and unscaled clock, so they compete for
 * one full-screen slot. Closing by the button or by the console ends in AdScreen::Close, which
 * runs the action stored by whoever opened the ad.
 */
#include "platform/packages/adsdk/ads_service.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/settings_reader.h"
#include "platform/packages/adsdk/ads_console.h"
#include "platform/services/ui/gui.h"
#include "platform/services/ui/ui_service.h"

namespace adsdk {

// VideoAds keeps references to the screen, the settings and the clock value, so these must stay at
// the same address for as long as the service lives.
AdsService::AdsService(eng::Engine& engine)
    : engine_(engine),
      plugin_(screen_, settings_, engine.time().unscaledTime),
      video_(screen_, settings_, engine.time().unscaledTime) {}

bool AdsService::OnSceneLoading(const eng::Json& settings, const std::string& file, std::string& err) {
    AdSimSettings next;
    // Reads into a fresh struct, so values from the previous scene don't carry over and a failed
    // read leaves the current settings as they were.
    if (!eng::ReadSettingsSection(settings, "ads", file, next, err, eng::CodecContext{&engine_, nullptr})) return false;
    settings_ = next;
    return true;
}

// The time step is not needed: VideoAds compares its due times with the clock itself.
void AdsService::AfterUpdate(double) {
    plugin_.Advance();
    video_.Advance();
}

eng::Json AdsService::StateJson() const {
    using eng::Json;
    Json ids{{"plugin", plugin_.appId()}, {"video", video_.gameId()}};
    for (AdType t : {AdType::Banner, AdType::Native, AdType::Interstitial, AdType::Rewarded})
        ids[AdTypeName(t)] = plugin_.lastUnitId(t);
    Json pending = Json::array();
    for (const AdPlugin::PendingLoad& p : plugin_.pending()) pending.push_back(AdTypeName(p.type));
    Json shown = Json::array();
    for (const AdPlugin::ShownAd& ad : plugin_.shown())
        shown.push_back({{"name", ad.name},
                         {"type", AdTypeName(ad.type)},
                         {"size", Json::array({ad.size.width, ad.size.height})},
                         {"position", AdPositionName(ad.position)},
                         {"unit", ad.unitId}});
    // Stays null in the answer when no full-screen ad is shown.
    Json full = nullptr;
    if (const auto& f = screen_.shown()) full = {{"service", f->service}, {"type", f->type}};
    return {{"initialised", {{"plugin", plugin_.initialised()}, {"video", video_.initialised()}}},
            {"ids", std::move(ids)},
            {"ready",
             {{"interstitial", plugin_.IsReady(AdType::Interstitial)},
              {"rewarded", plugin_.IsReady(AdType::Rewarded)},
              {"video", video_.IsReady(kDefaultPlacement)},
              {"rewardedVideo", video_.IsReady(kRewardedPlacement)}}},
            {"pending", std::move(pending)},
            {"shown", std::move(shown)},
            {"fullscreen", std::move(full)}};
}

// For example, a 320 x 50 ad at BottomCenter with margin 10 on a 1920 x 1080 screen: unit is 1.5,
// so w is 480 and h is 75; position 7 gives column 1 and row 2, so x is 720 and y is 1080 - 75 -
// 15 = 990.
eng::ScreenRect AdScreenRect(AdSize size, AdPosition position, int marginY, int screenW, int screenH) {
    const float sw = static_cast<float>(screenW), sh = static_cast<float>(screenH);
    const float unit = sh / 720.0f;
    const float w = size.width == AdSize::kFullWidth ? sw : std::min(sw, static_cast<float>(size.width) * unit);
    const float h = std::min(sh, static_cast<float>(size.height) * unit);
    const int p = static_cast<int>(position);
    const int col = p % 3, row = p / 3;  // the order of AdPosition: three rows of left, centre, right
    const float x = col == 0 ? 0 : col == 1 ? (sw - w) * 0.5f : sw - w;
    const float margin = static_cast<float>(marginY) * unit;
    // The middle row ignores the margin, as it has no edge to move away from.
    const float y = row == 0 ? margin : row == 1 ? (sh - h) * 0.5f : sh - h - margin;
    return {x, y, w, h};
}

void AdsService::OnOverlayGUI(eng::Gui& gui) {
    const double now_ = now();
    const int sw = gui.ScreenWidth(), sh = gui.ScreenHeight();
    // On-screen ads are drawn first so that the full-screen cover, drawn after them, hides them.
    for (const AdPlugin::ShownAd& ad : plugin_.shown()) {
        gui.SetColor(ad.type == AdType::Banner ? eng::Color{1.0f, 0.85f, 0.4f, 1} : eng::Color{0.55f, 0.9f, 1.0f, 1});
        const eng::ScreenRect r = AdScreenRect(ad.size, ad.position, ad.marginY, sw, sh);
        gui.Box(r, "");  // twice: an ad is opaque, one panel box is not
        gui.Box(r, ad.label);
    }
    const auto& full = screen_.shown();
    if (!full) return;
    const eng::ScreenRect all{0, 0, static_cast<float>(sw), static_cast<float>(sh)};
    gui.SetColor({0.3f, 0.3f, 0.35f, 1});
    gui.Box(all, "");
    gui.Box(all, "");  // twice: one box alone lets the scene show through
    gui.SetColor(eng::Color::White());
    gui.Box({all.w * 0.25f, all.h * 0.45f, all.w * 0.5f, 40}, full->label);
    const eng::ScreenRect close{all.w - 130, 10, 120, 40};
    if (screen_.closable(now_, settings_.closeDelay)) {
        // The button exists only after the close delay, so a click always counts as watched to the
        // end. Close empties the slot that full refers to, so full must not be read after it.
        if (gui.Button(close, "Close")) screen_.Close(true);
    } else {
        char wait[32];
        // The cast drops the fraction and the 1 rounds up: with a delay of 5 and 1.2 seconds gone,
        // 3.8 becomes 3 and shows as 4. The text therefore never reads 0 while the ad is still
        // locked.
        std::snprintf(wait, sizeof wait, "Close in %d s",
                      static_cast<int>(settings_.closeDelay - (now_ - full->openedAt)) + 1);
        gui.Box(close, wait);
    }
}

AdsService& InstallAdsService(eng::Engine& engine) {
    AdsService& ads = engine.AddService(std::make_unique<AdsService>(engine));
    // Without a UI service the ads are simply not drawn; the simulation and its console command
    // still work.
    if (eng::UiService* ui = engine.service<eng::UiService>()) ui->AddOverlay(ads);
    AddAdsCommand(engine, ads);
    return ads;
}

}  // namespace adsdk
