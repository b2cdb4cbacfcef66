// SettingsPanel: the player's settings, an immediate-mode panel over the main
// menu and over a level's pause panel.
//
// It edits the engine's UserSettings (look sensitivity for touch, mouse and
// gamepad, the gamepad dead zone, invert-Y, field of view, shadows, draw
// distance, vegetation density, render scale, frame cap, master / music /
// effects volume, the left-handed touch layout and button size, captions of
// off-screen sounds). What a setting changes reads the settings every frame,
// so a change shows at once; the preferences are written when a slider is let
// go, when a toggle is pressed and when the panel closes.
//
// Opened by its Open operation (the main menu's Settings button, drawn by the
// panel itself while `menuButton` is set and `menuButtonWhile` is shown) or by
// the level state's SettingClicked through level::SettingsHook; Back closes it
// and, when the level opened it, calls the level state's SettingBackClicked.
// While open it takes every click, so nothing under it is pressed.
#pragma once

#include <string>
#include <string_view>

#include "level/settings_hook.h"
#include "platform/core/user_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/ui_types.h"

namespace frontend {

class SettingsPanel : public eng::Component, public level::SettingsHook {
public:
    bool menuButton = false;         // draw a "Settings" button while closed
    eng::ObjectRef menuButtonWhile;  // ... only while this object is shown; none: always
    bool isOpen = false;             // run time
    bool openedByLevel = false;      // run time: Back returns to the level's pause panel

    static void Describe(eng::TypeBuilder<SettingsPanel>& t);
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override;

    void Open();
    void Close();
    // Sets one setting by its preference key (docs/controls.md) and saves;
    // false, with the reason logged, for an unknown key.
    bool SetValue(std::string key, float value);
    // The current value of a setting (toggles read 0 or 1); NaN when unknown.
    float Value(std::string key) const;

    // level::SettingsHook
    void OpenSettings() override;
    bool settingsOpen() const override { return isOpen; }

    // Where the panel is drawn on a screen of this size; its rows lie inside.
    static eng::ScreenRect PanelRect(int screenW, int screenH);
    // The control of the setting with this key, on a screen of this size
    // (tests and scripts click it); false for an unknown key.
    static bool ControlRect(std::string_view key, int screenW, int screenH, eng::ScreenRect& out);
    static eng::ScreenRect BackRect(int screenW, int screenH);
    // Beside the sound and music switches, clear of the title.
    static eng::ScreenRect MenuButtonRect() { return {930, 96, 160, 40}; }

private:
    void Save();
    bool dirty_ = false;
};

}  // namespace frontend
