#include "level/settings_hook.h"

#include <cstdint>

#include "platform/engine/engine.h"

namespace level {

namespace {
// One panel per scene; the engine id keeps a hook of one engine from
// answering another (tests make several).
SettingsHook* installed = nullptr;
uint64_t installedEngine = 0;
}  // namespace

SettingsHook* FindSettingsHook(const eng::Engine& engine) {
    return installed && installedEngine == engine.instanceId() ? installed : nullptr;
}

void InstallSettingsHook(SettingsHook& hook, const eng::Engine& engine) {
    installed = &hook;
    installedEngine = engine.instanceId();
}

void RemoveSettingsHook(SettingsHook& hook) {
    if (installed == &hook) {
        installed = nullptr;
        installedEngine = 0;
    }
}

}  // namespace level
