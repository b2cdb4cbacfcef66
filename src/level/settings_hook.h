// SettingsHook: how the level state opens the player's settings panel. The
// panel (src/frontend) lives above the level, so it implements this and puts
// itself in the hook's slot while it exists; without one, the level's
// Settings button only pauses.
#pragma once

namespace eng {
class Engine;
}

namespace level {

class SettingsHook {
public:
    // Shows the panel over the level's pause panel.
    virtual void OpenSettings() = 0;
    virtual bool settingsOpen() const = 0;

protected:
    ~SettingsHook() = default;
};

// The hook installed for this engine, or null.
SettingsHook* FindSettingsHook(const eng::Engine& engine);
void InstallSettingsHook(SettingsHook& hook, const eng::Engine& engine);
// Removing a hook that is not installed changes nothing.
void RemoveSettingsHook(SettingsHook& hook);

}  // namespace level
