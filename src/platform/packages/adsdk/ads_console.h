// The `ads` console command (docs/console.md): the simulation's state, and
// the hands a test or a designer needs to drive it (readiness, load results,
// closing the full-screen ad, events on the plug-in's channels).
#pragma once

#include "platform/engine/engine.h"

namespace adsdk {

class AdsService;

void AddAdsCommand(eng::Engine& engine, AdsService& ads);

}  // namespace adsdk
