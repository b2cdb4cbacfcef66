#include "level/settings_hook.h"

#include <cstdint>

#include "platform/engine/engine.h"

namespace level {

namespace {
// One panel per scene; the engine id keeps a hook of one engine from
// answering another (tests make several).
SettingsHook* installedSettings = nullptr;
uint64_t installedSettingsEngine = 0;
}  // namespace

SettingsHook* FindSettingsHook(const eng::Engine& engine) {
    return installedSettings && installedSettingsEngine == engine.instanceId() ? installedSettings : nullptr;
}

void InstallSettingsHook(SettingsHook& hook, const eng::Engine& engine) {
    installedSettings = &hook;
    installedSettingsEngine = engine.instanceId();
}

void RemoveSettingsHook(SettingsHook& hook) {
    if (installedSettings == &hook) {
        installedSettings = nullptr;
        installedSettingsEngine = 0;
    }
}

}  // namespace level
