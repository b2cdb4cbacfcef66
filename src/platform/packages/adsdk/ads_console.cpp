/*
 * Turns the words of an `ads` command into calls on AdsService and its two simulated services. The
 * lambda picks a handler by the first word; each handler checks its own words before it changes
 * anything. A handler returns true on success, and on bad input or a refused action it leaves a
 * message under "error" in the JSON answer and returns false.
 */
#include "platform/packages/adsdk/ads_console.h"

#include <string>
#include <vector>

#include "platform/packages/adsdk/ads_service.h"

namespace adsdk {

namespace {

using eng::Json;
using Words = std::vector<std::string>;

// Returns false so that a handler can write the message and leave in one statement.
bool Fail(Json& out, std::string message) {
    out["error"] = std::move(message);
    return false;
}

bool Ready(AdsService& ads, const Words& w, Json& out) {
    if (w.size() != 3 || (w[2] != "on" && w[2] != "off"))
        return Fail(out, "usage: ads ready interstitial|rewarded|video|rewardedVideo on|off");
    const bool on = w[2] == "on";
    AdType type;
    if (w[1] == "interstitial" || w[1] == "rewarded") {
        // The result can be ignored: both words let through by the test above are ad type names.
        ParseAdType(w[1], type);
        ads.plugin().SetReady(type, on);
    } else if (w[1] == kDefaultPlacement || w[1] == kRewardedPlacement) {
        ads.video().SetReady(w[1], on);
    } else {
        return Fail(out, "unknown ad '" + w[1] + "' (expected interstitial, rewarded, video or rewardedVideo)");
    }
    return true;
}

bool FinishLoad(AdsService& ads, const Words& w, Json& out) {
    AdType type;
    // The order matters: the word count guards w[1], and type has a value to compare only once
    // ParseAdType has succeeded.
    if (w.size() < 2 || w.size() > 3 || !ParseAdType(w[1], type) ||
        (type != AdType::Interstitial && type != AdType::Rewarded) || (w.size() == 3 && w[2] != "failed"))
        return Fail(out, "usage: ads finish-load interstitial|rewarded [failed]");
    if (!ads.plugin().FinishOldestLoad(type, w.size() == 3))
        return Fail(out, std::string("no ") + AdTypeName(type) + " load is pending");
    return true;
}

bool Close(AdsService& ads, const Words& w, Json& out) {
    if (w.size() > 2 || (w.size() == 2 && w[1] != "skipped" && w[1] != "finished"))
        return Fail(out, "usage: ads close [skipped|finished]");
    // Without a second word the close delay decides whether the ad counts as watched; with one,
    // the word overrides the delay.
    const bool closed = w.size() == 2 ? ads.CloseFullScreen(w[1] == "finished") : ads.CloseFullScreen();
    if (!closed) return Fail(out, "no full-screen ad is shown");
    return true;
}

bool Event(AdsService& ads, const Words& w, Json& out) {
    AdType channel;
    if (w.size() < 3 || !ParseAdType(w[1], channel))
        return Fail(out, "usage: ads event banner|interstitial|rewarded|native NAME MESSAGE");
    std::string message;
    // Rejoins the rest with single spaces: the words event, banner, failed, no, fill report the
    // event "failed" with the message "no fill". The message is empty when only three words are
    // given.
    for (size_t i = 3; i < w.size(); ++i) message += (i > 3 ? " " : "") + w[i];
    ads.plugin().Report(channel, w[2], std::move(message));
    return true;
}

}  // namespace

void AddAdsCommand(eng::Engine& engine, AdsService& ads) {
    // The command holds the service by reference, so the service must outlive it.
    engine.AddConsoleCommand("ads", [&ads](const Words& w, std::string_view, Json& out) {
        const std::string sub = w.empty() ? "" : w[0];
        if (sub == "state") {
            if (w.size() != 1) return Fail(out, "usage: ads state");
            out.update(ads.StateJson());
            return true;
        }
        if (sub == "ready") return Ready(ads, w, out);
        if (sub == "finish-load") return FinishLoad(ads, w, out);
        if (sub == "close") return Close(ads, w, out);
        if (sub == "event") return Event(ads, w, out);
        return Fail(out, "usage: ads state|ready|finish-load|close|event ...");
    });
}

}  // namespace adsdk
