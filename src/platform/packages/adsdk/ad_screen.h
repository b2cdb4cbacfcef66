// AdScreen: the one full-screen slot both advertising services share, with
// the settings and the real-time clock of the simulation. A full-screen ad
// covers the view until it is closed; its close button appears once it has
// been on screen for the close delay, which also counts as watched to the end.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/type_registry.h"

namespace adsdk {

// Scene settings of the simulation ("settings": {"ads": {...}}); every scene
// starts from these defaults.
struct AdSimSettings {
    double loadDelay = 1.0;   // real seconds from a load request to its result
    bool loadsFail = false;   // every load reports "failed" instead of "loaded"
    double closeDelay = 5.0;  // real seconds before a full-screen ad may be closed
    // The video service fills its placements by itself, a load delay after
    // initialisation and after each show; off, only the console makes them ready.
    bool videoFills = false;

    static void Describe(eng::RecordBuilder<AdSimSettings>& r) {
        auto notNegative = [](const double& v, std::string& err) {
            if (v >= 0) return true;
            err = "must not be negative";
            return false;
        };
        r.field("loadDelay", &AdSimSettings::loadDelay, notNegative);
        r.field("loadsFail", &AdSimSettings::loadsFail);
        r.field("closeDelay", &AdSimSettings::closeDelay, notNegative);
        r.field("videoFills", &AdSimSettings::videoFills);
    }
};

class AdScreen {
public:
    struct FullScreenAd {
        std::string service;  // "plugin" or "video"
        std::string type;     // the plug-in's ad type, or the video placement
        std::string label;    // what the cover says
        double openedAt = 0;
    };
    // Runs once when the ad closes; `finished`: it was watched to the end.
    using CloseAction = std::function<void(bool finished)>;

    bool busy() const { return shown_.has_value(); }
    const std::optional<FullScreenAd>& shown() const { return shown_; }
    // False (and nothing changes) while another ad covers the screen.
    bool Open(FullScreenAd ad, CloseAction onClose);
    // False when nothing is shown. The slot is free again before `onClose`
    // runs, so what it reports may show the next ad.
    bool Close(bool finished);
    // On screen for at least the close delay.
    bool closable(double now, double closeDelay) const { return shown_ && now - shown_->openedAt >= closeDelay; }

private:
    std::optional<FullScreenAd> shown_;
    CloseAction onClose_;
};

}  // namespace adsdk
