#include "level/ads_hook.h"

#include <cstdint>

#include "platform/engine/engine.h"

namespace level {

namespace {
// One slot for the run: the ads manager is one per run. The engine id keeps
// a hook of one engine from answering another (tests make several).
AdsHook* installed = nullptr;
uint64_t installedEngine = 0;
}  // namespace

AdsHook* FindAdsHook(const eng::Engine& engine) {
    return installed && installedEngine == engine.instanceId() ? installed : nullptr;
}

void InstallAdsHook(AdsHook& hook, const eng::Engine& engine) {
    installed = &hook;
    installedEngine = engine.instanceId();
}

void RemoveAdsHook(AdsHook& hook) {
    if (installed == &hook) {
        installed = nullptr;
        installedEngine = 0;
    }
}

}  // namespace level
