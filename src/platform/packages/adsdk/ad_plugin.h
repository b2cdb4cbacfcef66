// AdPlugin: the simulated mobile-ads plug-in. Banners and native ads are put
// on screen at once by instance name; interstitials and rewarded videos are
// loaded (a load completes after the load delay, or fails) and then shown
// full screen. Every outcome is reported as an event with a message on the
// channel of its ad type, to the one handler registered there.
//
// A shown full-screen ad reports "opened"; when it closes, a rewarded video
// watched to the end reports "rewarded", then every ad reports "closed". A
// shown ad is used up: the next show needs a new load.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/packages/adsdk/ad_screen.h"
#include "platform/packages/adsdk/ad_types.h"

namespace adsdk {

class AdPlugin {
public:
    // An ad on screen, kept by instance name within its type.
    struct ShownAd {
        AdType type;
        std::string name;
        std::string unitId;
        AdSize size;
        AdPosition position;
        int marginY = 0;
        std::string label;  // the placeholder's caption
    };
    struct PendingLoad {
        AdType type;
        std::string unitId;
        double dueAt = 0;  // real seconds, on the service's clock
    };

    AdPlugin(AdScreen& screen, const AdSimSettings& settings, const double& now)
        : screen_(screen), settings_(settings), now_(now) {}

    void Initialise(std::string appId, const AdProperties& properties);
    bool initialised() const { return initialised_; }
    const std::string& appId() const { return appId_; }
    const AdProperties& properties() const { return properties_; }

    // One handler per channel; an empty one clears it. Events of a channel
    // without a handler are dropped.
    void SetEventHandler(AdType channel, AdEventHandler handler);
    bool hasEventHandler(AdType channel) const { return static_cast<bool>(handlers_[Index(channel)]); }

    // Full-screen ads: interstitials and rewarded videos (other types are
    // never ready and cannot be loaded or shown).
    bool IsReady(AdType type) const;
    // Makes an ad ready, or not, at once and without an event (the console).
    void SetReady(AdType type, bool ready);
    // Requests an ad; a second request of a type while one is pending is
    // the same request.
    void Load(AdType type, std::string unitId);
    // Shows a ready ad full screen; false when none is ready or the screen is taken.
    bool Show(AdType type);
    // Completes the oldest pending load of that type now; false when none is pending.
    bool FinishOldestLoad(AdType type, bool failed);
    const std::vector<PendingLoad>& pending() const { return pending_; }

    // On-screen ads. Showing a name already on screen replaces that ad.
    void ShowBanner(std::string unitId, AdSize size, AdPosition position, int marginY, std::string instanceName);
    void ShowNative(std::string unitId, AdSize size, AdPosition position, int marginY, std::string instanceName);
    void RemoveBanner(std::string_view instanceName) { Remove(AdType::Banner, instanceName); }
    void RemoveNative(std::string_view instanceName) { Remove(AdType::Native, instanceName); }
    const std::vector<ShownAd>& shown() const { return shown_; }

    // The unit id of the latest request of each type ("" before the first).
    const std::string& lastUnitId(AdType type) const { return lastUnit_[Index(type)]; }

    // Reports an event to the channel's handler, after those already queued;
    // handlers may cause further events, which follow in order.
    void Report(AdType channel, std::string eventName, std::string message);
    // Completes the loads that are due by the service's clock.
    void Advance();

private:
    struct QueuedEvent {
        AdType channel;
        std::string name, message;
    };
    static size_t Index(AdType t) { return static_cast<size_t>(t); }
    static bool IsFullScreen(AdType t) { return t == AdType::Interstitial || t == AdType::Rewarded; }
    void Place(AdType type, std::string unitId, AdSize size, AdPosition position, int marginY, std::string name);
    void Remove(AdType type, std::string_view name);
    void Complete(PendingLoad load, bool failed);
    void Deliver();

    AdScreen& screen_;
    const AdSimSettings& settings_;
    const double& now_;
    bool initialised_ = false;
    std::string appId_;
    AdProperties properties_;
    std::array<AdEventHandler, 4> handlers_;
    std::array<bool, 4> ready_{};
    std::array<std::string, 4> readyUnit_;
    std::array<std::string, 4> lastUnit_;
    std::vector<PendingLoad> pending_;
    std::vector<ShownAd> shown_;
    std::deque<QueuedEvent> queue_;
    bool delivering_ = false;
};

}  // namespace adsdk

// A reference to the plug-in, as a component field: it reads as the plug-in's
// initialisation state; only null can be written (the reference is taken
// when the plug-in is initialised).
template <>
struct eng::Codec<adsdk::AdPlugin*> {
    static constexpr const char* kType = "adPlugin";
    static Json Save(adsdk::AdPlugin* const& p) {
        if (!p) return nullptr;
        return Json{{"initialised", p->initialised()}, {"appId", p->appId()}};
    }
    static bool Load(const Json& j, adsdk::AdPlugin*& out, CodecContext&, std::string& err) {
        if (!j.is_null()) {
            err = "the plug-in reference is taken when the plug-in is initialised; only null can be set";
            return false;
        }
        out = nullptr;
        return true;
    }
};
