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
//   buttons           the keyboard's keys for the same actions (kKeyBindings;
//                     docs/controls.md is the player-facing table)
//   triggers          past kTriggerPressed: fire ("Left Ctrl") and aim ("Z")
// The d-pad, a and b also move and press the menus' focus; the UI service
// reads them through WentDown, which holds for the one frame after a press.
// While menus are up (SetMenuMode, from the UI service) the pad writes no
// keys or axes, and a button still held when play comes back stays silent
// until it is let go, so the "a" that pressed Resume does not also jump.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

    std::array<bool, kButtons> held_{};
    std::array<bool, kButtons> pendingPress_{};  // went down since the last Apply, maybe up again
    std::array<bool, kButtons> pressed_{};
    std::array<float, kAxes> axes_{};
    std::array<bool, kButtons> silent_{};  // held since the menus; ignored until let go
    bool fireHeld_ = false, aimHeld_ = false;
    bool menuMode_ = false;
    int connected_ = 0;
};

}  // namespace eng
