/*
 * Simulates an ad service whose outcomes all leave through one event queue. A full-screen ad goes
 * from pending to ready to open: Load queues it, Advance or FinishOldestLoad completes it, and
 * Show hands it to the shared screen, whose callback reports the close. Banners and native ads
 * skip these stages and are placed or refused at once. Handlers run inside the call that reports,
 * so they can re-enter the plug-in, and state is updated before each report for that reason.
 */
#include "platform/packages/adsdk/ad_plugin.h"

#include <algorithm>
#include <utility>

namespace adsdk {

namespace {

constexpr std::string_view kNoFill = "no fill";

// A 320 by 50 banner named "top" gives "Banner ad 320 x 50 (top)"; the full-width marker prints as
// "full width" instead of a number.
std::string Caption(AdType type, AdSize size, std::string_view name) {
    std::string w = size.width == AdSize::kFullWidth ? "full width" : std::to_string(size.width);
    return std::string(type == AdType::Banner ? "Banner ad" : "Native ad") + " " + w + " x " +
           std::to_string(size.height) + " (" + std::string(name) + ")";
}

}  // namespace

const char* AdTypeName(AdType t) {
    switch (t) {
        case AdType::Banner: return "banner";
        case AdType::Native: return "native";
        case AdType::Interstitial: return "interstitial";
        case AdType::Rewarded: return "rewarded";
    }
    return "?";
}

// Matches the exact lower-case names from AdTypeName; on failure out is left untouched.
bool ParseAdType(std::string_view name, AdType& out) {
    for (AdType t : {AdType::Banner, AdType::Native, AdType::Interstitial, AdType::Rewarded})
        if (name == AdTypeName(t)) {
            out = t;
            return true;
        }
    return false;
}

const char* AdPositionName(AdPosition p) {
    for (const auto& [name, value] : eng::EnumNames<AdPosition>::items)
        if (value == p) return name;
    return "?";
}

void AdPlugin::Initialise(std::string appId, const AdProperties& properties) {
    appId_ = std::move(appId);
    properties_ = properties;
    initialised_ = true;
}

void AdPlugin::SetEventHandler(AdType channel, AdEventHandler handler) {
    handlers_[Index(channel)] = std::move(handler);
}

bool AdPlugin::IsReady(AdType type) const { return IsFullScreen(type) && ready_[Index(type)]; }

void AdPlugin::SetReady(AdType type, bool ready) {
    if (!IsFullScreen(type)) return;
    ready_[Index(type)] = ready;
    // An ad made ready without a load borrows the unit id of the latest request, so its later
    // events can still name a unit. An id already held is kept.
    if (ready && readyUnit_[Index(type)].empty()) readyUnit_[Index(type)] = lastUnit_[Index(type)];
}

void AdPlugin::Load(AdType type, std::string unitId) {
    if (!IsFullScreen(type)) return;
    // Recorded even when the request merges into a pending one, which keeps its own earlier unit
    // id.
    lastUnit_[Index(type)] = unitId;
    for (const PendingLoad& p : pending_)
        if (p.type == type) return;
    // The delay is added to the clock at request time: a load made at 10 with a delay of 2 is due
    // at 12. Later changes to the delay do not move it.
    pending_.push_back({type, std::move(unitId), now_ + settings_.loadDelay});
}

bool AdPlugin::FinishOldestLoad(AdType type, bool failed) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingLoad& p) { return p.type == type; });
    if (it == pending_.end()) return false;
    // The load is moved out and erased before completion, because a handler may call Load and grow
    // pending_, which would invalidate the iterator.
    PendingLoad load = std::move(*it);
    pending_.erase(it);
    Complete(std::move(load), failed);
    return true;
}

void AdPlugin::Advance() {
    // Loads complete in request order; a handler may request another load,
    // which then waits its own delay.
    while (true) {
        // The search restarts from the front each time, since the handler run by Complete may have
        // changed the list.
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingLoad& p) { return p.dueAt <= now_; });
        if (it == pending_.end()) break;
        PendingLoad load = std::move(*it);
        pending_.erase(it);
        Complete(std::move(load), settings_.loadsFail);
    }
}

void AdPlugin::Complete(PendingLoad load, bool failed) {
    if (failed) {
        Report(load.type, std::string(kEventFailed), std::string(kNoFill));
        return;
    }
    // Readiness is set before the event goes out, so a "loaded" handler can call Show straight
    // away.
    ready_[Index(load.type)] = true;
    readyUnit_[Index(load.type)] = load.unitId;
    Report(load.type, std::string(kEventLoaded), std::move(load.unitId));
}

bool AdPlugin::Show(AdType type) {
    if (!IsReady(type) || screen_.busy()) return false;
    // Copied because readyUnit_ is cleared below, while the close callback still needs the id.
    const std::string unit = readyUnit_[Index(type)];
    std::string label = type == AdType::Rewarded ? "Rewarded video" : "Interstitial ad";
    if (!unit.empty()) label += " (" + unit + ")";
    AdScreen::FullScreenAd ad{"plugin", AdTypeName(type), std::move(label), now_};
    // The callback holds this, so the plug-in must still exist when the ad closes. An
    // interstitial, or a rewarded video left early, reports only "closed".
    screen_.Open(std::move(ad), [this, type, unit](bool finished) {
        if (type == AdType::Rewarded && finished) Report(type, std::string(kEventRewarded), unit);
        Report(type, std::string(kEventClosed), unit);
    });
    // Used up before "opened" is reported, so a handler that asks IsReady gets false.
    ready_[Index(type)] = false;
    readyUnit_[Index(type)].clear();
    Report(type, std::string(kEventOpened), unit);
    return true;
}

void AdPlugin::ShowBanner(std::string unitId, AdSize size, AdPosition position, int marginY, std::string instanceName) {
    Place(AdType::Banner, std::move(unitId), size, position, marginY, std::move(instanceName));
}

void AdPlugin::ShowNative(std::string unitId, AdSize size, AdPosition position, int marginY, std::string instanceName) {
    Place(AdType::Native, std::move(unitId), size, position, marginY, std::move(instanceName));
}

void AdPlugin::Place(AdType type, std::string unitId, AdSize size, AdPosition position, int marginY, std::string name) {
    lastUnit_[Index(type)] = unitId;
    // A refused placement leaves an ad already shown under that name in place, though lastUnit_
    // has changed.
    if (settings_.loadsFail) {
        Report(type, std::string(kEventFailed), std::string(kNoFill));
        return;
    }
    std::string label = Caption(type, size, name);
    ShownAd ad{type, std::move(name), unitId, size, position, marginY, std::move(label)};
    // Compares with ad.name because name has been moved from. A match is overwritten where it
    // stands, keeping its place in the list; a banner and a native ad may share a name.
    auto it = std::find_if(shown_.begin(), shown_.end(),
                           [&](const ShownAd& s) { return s.type == type && s.name == ad.name; });
    if (it != shown_.end()) *it = std::move(ad);
    else shown_.push_back(std::move(ad));
    Report(type, std::string(kEventLoaded), std::move(unitId));
}

// Reports no event, and an unknown name is ignored.
void AdPlugin::Remove(AdType type, std::string_view name) {
    std::erase_if(shown_, [&](const ShownAd& s) { return s.type == type && s.name == name; });
}

void AdPlugin::Report(AdType channel, std::string eventName, std::string message) {
    queue_.push_back({channel, std::move(eventName), std::move(message)});
    Deliver();
}

void AdPlugin::Deliver() {
    // Keeps handlers from nesting: if a "loaded" handler calls Show, "opened" is queued and runs
    // after that handler returns.
    if (delivering_) return;  // the outer delivery picks it up, in order
    delivering_ = true;
    while (!queue_.empty()) {
        // Taken off the queue before the call, as the handler may append more events. The handler
        // is looked up at delivery, so a queued event goes to whichever one is registered by then.
        QueuedEvent e = std::move(queue_.front());
        queue_.pop_front();
        // A copy: the handler may replace or clear itself while it runs.
        AdEventHandler handler = handlers_[Index(e.channel)];
        if (handler) handler(e.name, e.message);
    }
    delivering_ = false;
}

}  // namespace adsdk
