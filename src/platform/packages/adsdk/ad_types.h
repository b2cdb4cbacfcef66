// Plain types of the simulated advertising services: ad types, on-screen
// sizes and positions, event names and the shapes of their callbacks.
//
// Two services are simulated, with no network: the mobile-ads plug-in
// (banners, native ads, interstitials, rewarded videos, reported on four
// event channels) and the video service (full-screen videos by placement).
// Their names for events and placements below are what the game compares
// against; keep docs/console.md in step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/type_registry.h"

namespace adsdk {

// Ad types of the plug-in; each has its own event channel.
enum class AdType : uint8_t { Banner, Native, Interstitial, Rewarded };
const char* AdTypeName(AdType t);  // "banner", "native", "interstitial", "rewarded"
bool ParseAdType(std::string_view name, AdType& out);

// The plug-in's event names, as its handlers receive them.
inline constexpr std::string_view kEventLoaded = "loaded";
inline constexpr std::string_view kEventFailed = "failed";
inline constexpr std::string_view kEventOpened = "opened";
inline constexpr std::string_view kEventClosed = "closed";
// A rewarded video was watched to the end: the only event that earns a reward.
inline constexpr std::string_view kEventRewarded = "rewarded";

// Handler of one plug-in channel: event name and message. Runs on the main
// thread, from the service's frame step or from the call that caused it.
using AdEventHandler = std::function<void(const std::string& eventName, const std::string& message)>;

// Where an on-screen ad sits; the margin moves it away from its top or bottom edge.
enum class AdPosition : uint8_t {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};
const char* AdPositionName(AdPosition p);

// Width x height in the plug-in's ad-size units (about one screen pixel at a
// 720-pixel-high screen). A width of kFullWidth spans the screen.
struct AdSize {
    static constexpr int kFullWidth = -1;
    int width = 320;
    int height = 50;
    static constexpr AdSize Banner() { return {320, 50}; }
    static constexpr AdSize SmartBanner() { return {kFullWidth, 50}; }
    bool operator==(const AdSize&) const = default;
};

// Plug-in properties given at initialisation.
struct AdProperties {
    bool isTesting = true;  // test ads; a release build turns it off
    bool isAppMuted = false;
    bool isForChildDirectedTreatment = false;
};

// How a full-screen video of the video service ended.
enum class ShowResult : uint8_t { Failed, Skipped, Finished };
using ShowCallback = std::function<void(const std::string& placementId, ShowResult result)>;

// The video service's placements: "video" is its default one.
inline constexpr std::string_view kDefaultPlacement = "video";
inline constexpr std::string_view kRewardedPlacement = "rewardedVideo";

}  // namespace adsdk

template <>
struct eng::EnumNames<adsdk::ShowResult> {
    using R = adsdk::ShowResult;
    static constexpr std::pair<const char*, R> items[] = {
        {"Failed", R::Failed}, {"Skipped", R::Skipped}, {"Finished", R::Finished}};
};

template <>
struct eng::EnumNames<adsdk::AdPosition> {
    using P = adsdk::AdPosition;
    static constexpr std::pair<const char*, P> items[] = {
        {"TopLeft", P::TopLeft},       {"TopCenter", P::TopCenter},       {"TopRight", P::TopRight},
        {"MiddleLeft", P::MiddleLeft}, {"MiddleCenter", P::MiddleCenter}, {"MiddleRight", P::MiddleRight},
        {"BottomLeft", P::BottomLeft}, {"BottomCenter", P::BottomCenter}, {"BottomRight", P::BottomRight}};
};
