// Gamepad: one game controller, in SDL's standard layout, turned into the
// engine's input on its own layer (InputSource::Gamepad), so the rig reads it
// through the same keys and axes as the keyboard and mouse.
//
// Buttons and axes carry SDL's standard names ("a", "b", "dpup", "start",
// "leftx", "triggerright", ...): the window reports them by name, the console
// drives them by name, and a Button widget names the one that clicks it.
// Stick axes run -1..1 with +y down, as SDL reports them; triggers 0..1.
//
// Each frame start (Apply, before Input::BeginFrame) writes:
//   left stick        axes "Horizontal" / "Vertical" (+ right / + forward),
//                     outside the dead zone, rescaled so the edge of the dead
//                     zone reads 0
//   right stick       look deltas on "Mouse X" / "Mouse Y": kLookAxisPerSecond
//                     at full tilt, times the frame's unscaled seconds, the
//                     pad look speed and invert-Y
//   buttons           each button is a game action (jump, reload, ...); the
//                     pad holds the key that action is bound to and presses
//                     it. The rig tells it its own bindings (SetActionKey)
//                     while it plays, so a rebound key moves the pad with it
//                     and a key freed by a rebinding is not pressed for an
//                     action it no longer means; otherwise the keyboard's
//                     default keys (docs/controls.md is the player-facing table)
//   triggers          past kTriggerPressed: the fire and aim actions
// actionHeld / actionWentDown report the actions themselves, for a reader
// that must not depend on any key (an action left with no key at all).
// The d-pad, a and b also move and press the menus' focus; the UI service
// reads them through WentDown, which holds for the one frame after a press.
// While menus are up (SetMenuMode, from the UI service) the pad writes no
// keys or axes, and a button still held when play comes back stays silent
// until it is let go, so the "a" that pressed Resume does not also jump.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class Input;
struct UserSettings;

enum class GamepadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    Count
};
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
// The game actions the pad's buttons and triggers stand for in play.
enum class GamepadAction : uint8_t {
    Jump,        // a (in the jeep: its hand brake, on the same default key)
    Crouch,      // b
    Reload,      // x
    NextWeapon,  // y
    Sprint,      // left stick click
    Melee,       // right stick click
    Use,         // left shoulder
    Grenade,     // right shoulder
    View,        // d-pad up
    Prone,       // d-pad down
    LeanLeft,    // d-pad left
    LeanRight,   // d-pad right
    Fire,        // right trigger
    Aim,         // left trigger
    Count
};

// SDL's standard names; nullopt for a name SDL does not use.
std::optional<GamepadButton> ParseGamepadButton(std::string_view name);
std::optional<GamepadAxis> ParseGamepadAxis(std::string_view name);
const char* GamepadButtonName(GamepadButton b);
const char* GamepadAxisName(GamepadAxis a);
// "a, b, x, ..." for error messages.
const char* GamepadButtonNameList();
const char* GamepadAxisNameList();

class Gamepad {
public:
    static constexpr float kLookAxisPerSecond = 90;  // look axis units a second at full tilt
    static constexpr float kTriggerPressed = 0.5f;
    static constexpr size_t kActions = static_cast<size_t>(GamepadAction::Count);

    Gamepad();

    // The key the pad presses for an action ("" presses none); applied at the
    // next frame start. ResetActionKeys goes back to the keyboard's defaults.
    void SetActionKey(GamepadAction a, std::string_view key);
    void ResetActionKeys();
    const std::string& actionKey(GamepadAction a) const { return actionKeys_[Index(a)]; }
    static const char* DefaultActionKey(GamepadAction a);
    // This frame's actions in play (never while the menus are up).
    bool actionHeld(GamepadAction a) const { return a < GamepadAction::Count && actionHeld_[Index(a)]; }
    bool actionWentDown(GamepadAction a) const { return a < GamepadAction::Count && actionDown_[Index(a)]; }

    // Button state as the device (or the console) reports it; applied at the
    // next frame start.
    void SetButton(GamepadButton b, bool down);
    // Clamped to -1..1 (triggers 0..1); NaN reads as 0.
    void SetAxis(GamepadAxis a, float value);
    bool button(GamepadButton b) const { return held_[Index(b)]; }
    float axis(GamepadAxis a) const { return axes_[Index(a)]; }

    // Hot-plugging: the number of controllers open. Removing the last one
    // lets go of everything it held.
    void SetConnectedCount(int count);
    int connectedCount() const { return connected_; }
    bool connected() const { return connected_ > 0; }
    // Lets go of every button and centres every axis (a controller removed,
    // the window losing focus).
    void ReleaseAll();

    // Menus up: the pad moves the focus and leaves the rig alone. Takes
    // effect at the next Apply.
    void SetMenuMode(bool on) { menuMode_ = on; }
    bool menuMode() const { return menuMode_; }

    // Writes this frame's keys and axes into `input` on the gamepad layer.
    void Apply(Input& input, const UserSettings& settings, double unscaledDt);
    // Went down since the previous frame start (one frame, like a key).
    bool WentDown(GamepadButton b) const { return pressed_[Index(b)]; }
    // Any button went down this frame.
    bool anyWentDown() const;

    // The left stick after the dead zone: x right, y forward.
    struct Stick {
        float x = 0, y = 0;
    };
    static Stick ApplyDeadZone(float x, float y, float deadZone);

private:
    static constexpr size_t kButtons = static_cast<size_t>(GamepadButton::Count);
    static constexpr size_t kAxes = static_cast<size_t>(GamepadAxis::Count);
    static size_t Index(GamepadButton b) { return static_cast<size_t>(b); }
    static size_t Index(GamepadAxis a) { return static_cast<size_t>(a); }
    static size_t Index(GamepadAction a) { return static_cast<size_t>(a); }

    std::array<bool, kButtons> held_{};
    std::array<bool, kButtons> pendingPress_{};  // went down since the last Apply, maybe up again
    std::array<bool, kButtons> pressed_{};
    std::array<float, kAxes> axes_{};
    std::array<bool, kButtons> silent_{};  // held since the menus; ignored until let go
    std::array<std::string, kActions> actionKeys_;
    std::array<std::string, kActions> writtenKeys_;  // the key each action wrote last frame
    std::array<bool, kActions> actionHeld_{};
    std::array<bool, kActions> actionDown_{};
    std::array<bool, kActions> actionTap_{};  // pressed and let go between two frames
    bool menuMode_ = false;
    int connected_ = 0;
};

}  // namespace eng
