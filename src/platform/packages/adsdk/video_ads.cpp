/*
 * Keeps a ready flag and a due time for each placement. Show uses up the flag and takes the shared
 * screen; the action it leaves there queues the next fill and reports the result when the ad
 * closes. Advance turns due times into readiness and has to run regularly for fills to arrive.
 */
#include "platform/packages/adsdk/video_ads.h"

#include <utility>

namespace adsdk {

VideoAds::VideoAds(AdScreen& screen, const AdSimSettings& settings, const double& now)
    : screen_(screen), settings_(settings), now_(now) {
    placements_.push_back({std::string(kDefaultPlacement)});
    placements_.push_back({std::string(kRewardedPlacement)});
}

VideoAds::Placement* VideoAds::Find(std::string_view name) {
    for (Placement& p : placements_)
        if (p.name == name) return &p;
    return nullptr;
}

const VideoAds::Placement* VideoAds::Find(std::string_view name) const {
    for (const Placement& p : placements_)
        if (p.name == name) return &p;
    return nullptr;
}

void VideoAds::Initialise(std::string gameId) {
    gameId_ = std::move(gameId);
    initialised_ = true;
    if (settings_.videoFills)
        for (Placement& p : placements_)
            if (!p.ready) p.fillAt = now_ + settings_.loadDelay;
}

bool VideoAds::IsReady(std::string_view placement) const {
    const Placement* p = Find(placement);
    return p && p->ready;
}

void VideoAds::SetReady(std::string_view placement, bool ready) {
    Placement* p = Find(placement);
    if (!p) {
        placements_.push_back({std::string(placement)});
        // Taken after push_back, which may move the whole vector and leave older Placement
        // pointers dangling.
        p = &placements_.back();
    }
    p->ready = ready;
    // Drops a fill on the way, so that it can't overwrite the value just set.
    p->fillAt = -1;
}

bool VideoAds::Show(std::string_view placement, ShowCallback done) {
    Placement* p = Find(placement);
    // A refused show leaves the placement's readiness untouched, so it can be tried again.
    if (!p || !p->ready || screen_.busy()) {
        if (done) done(std::string(placement), ShowResult::Failed);
        return false;
    }
    p->ready = false;
    std::string name(placement);
    AdScreen::FullScreenAd ad{"video", name, "Video ad (" + name + ")", now_};
    screen_.Open(std::move(ad), [this, name, done = std::move(done)](bool finished) {
        // Looks the placement up by name, since SetReady may have moved the vector while the ad
        // was shown. The fill is queued before done runs, so a SetReady call made there has the
        // last word.
        if (settings_.videoFills && initialised_)
            if (Placement* q = Find(name)) q->fillAt = now_ + settings_.loadDelay;
        if (done) done(name, finished ? ShowResult::Finished : ShowResult::Skipped);
    });
    return true;
}

void VideoAds::Advance() {
    for (Placement& p : placements_)
        if (p.fillAt >= 0 && p.fillAt <= now_) {
            p.fillAt = -1;
            // A failed load also clears the due time, so nothing retries until a fill is queued
            // again.
            p.ready = !settings_.loadsFail;
        }
}

}  // namespace adsdk
