// VideoAds: the simulated full-screen video service. Videos are kept ready
// per placement ("video" is the default one); showing a ready placement
// covers the screen until it is closed, and the show's callback then gets
// Finished (watched for the close delay) or Skipped. A show that cannot
// happen reports Failed at once. With the `videoFills` setting a placement
// fills again a load delay after initialisation and after each show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/packages/adsdk/ad_screen.h"
#include "platform/packages/adsdk/ad_types.h"

namespace adsdk {

class VideoAds {
public:
    struct Placement {
        std::string name;
        bool ready = false;
        double fillAt = -1;  // real seconds; < 0: no fill on the way
    };

    VideoAds(AdScreen& screen, const AdSimSettings& settings, const double& now);

    void Initialise(std::string gameId);
    bool initialised() const { return initialised_; }
    const std::string& gameId() const { return gameId_; }

    bool IsReady(std::string_view placement = kDefaultPlacement) const;
    // Makes a placement ready, or not, at once (the console); a new name adds it.
    void SetReady(std::string_view placement, bool ready);
    // False (after `done` got Failed) when the placement is not ready or the
    // screen is taken.
    bool Show(std::string_view placement = kDefaultPlacement, ShowCallback done = {});
    const std::vector<Placement>& placements() const { return placements_; }

    // Fills the placements that are due by the service's clock.
    void Advance();

private:
    Placement* Find(std::string_view name);
    const Placement* Find(std::string_view name) const;

    AdScreen& screen_;
    const AdSimSettings& settings_;
    const double& now_;
    bool initialised_ = false;
    std::string gameId_;
    std::vector<Placement> placements_;
};

}  // namespace adsdk
