#include "platform/engine/gamepad.h"

#include <algorithm>
#include <cmath>

#include "platform/core/user_settings.h"
#include "platform/engine/input.h"

namespace eng {

namespace {

constexpr auto kLayer = InputSource::Gamepad;

// In GamepadButton order.
constexpr const char* kButtonNames[] = {"a",
                                        "b",
                                        "x",
                                        "y",
                                        "back",
                                        "guide",
                                        "start",
                                        "leftstick",
                                        "rightstick",
                                        "leftshoulder",
                                        "rightshoulder",
                                        "dpup",
                                        "dpdown",
                                        "dpleft",
                                        "dpright",
                                        "misc1",
                                        "paddle1",
                                        "paddle2",
                                        "paddle3",
                                        "paddle4",
                                        "touchpad"};
constexpr const char* kAxisNames[] = {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"};
static_assert(std::size(kButtonNames) == static_cast<size_t>(GamepadButton::Count));
static_assert(std::size(kAxisNames) == static_cast<size_t>(GamepadAxis::Count));

// The keyboard's default key of each button's action (the rig's FpsInput
// bindings); empty for buttons with no action in play. Start pauses through
// the HUD's pause button, which names it (see Button::padButton).
constexpr const char* kKeyBindings[] = {"Space",       // a: jump
                                        "C",           // b: crouch
                                        "R",           // x: reload
                                        "N",           // y: next weapon
                                        "",            // back
                                        "",            // guide
                                        "",            // start
                                        "Left Shift",  // leftstick: sprint
                                        "F",           // rightstick: melee
                                        "E",           // leftshoulder: use, command a friendly NPC
                                        "G",           // rightshoulder: grenade
                                        "V",           // dpup: third-person view
                                        "X",           // dpdown: lie down
                                        "Q",           // dpleft: lean left
                                        "T",           // dpright: lean right
                                        "",           "", "", "", "", ""};
static_assert(std::size(kKeyBindings) == static_cast<size_t>(GamepadButton::Count));

constexpr const char* kFireKey = "Left Ctrl";
constexpr const char* kAimKey = "Z";

}  // namespace

std::optional<GamepadButton> ParseGamepadButton(std::string_view name) {
    for (size_t i = 0; i < std::size(kButtonNames); ++i)
        if (name == kButtonNames[i]) return static_cast<GamepadButton>(i);
    return std::nullopt;
}

std::optional<GamepadAxis> ParseGamepadAxis(std::string_view name) {
    for (size_t i = 0; i < std::size(kAxisNames); ++i)
        if (name == kAxisNames[i]) return static_cast<GamepadAxis>(i);
    return std::nullopt;
}

const char* GamepadButtonName(GamepadButton b) {
    return b < GamepadButton::Count ? kButtonNames[static_cast<size_t>(b)] : "";
}
const char* GamepadAxisName(GamepadAxis a) { return a < GamepadAxis::Count ? kAxisNames[static_cast<size_t>(a)] : ""; }

const char* GamepadButtonNameList() {
    return "a, b, x, y, back, guide, start, leftstick, rightstick, leftshoulder, rightshoulder, dpup, dpdown, "
           "dpleft, dpright, misc1, paddle1, paddle2, paddle3, paddle4, touchpad";
}
const char* GamepadAxisNameList() { return "leftx, lefty, rightx, righty, triggerleft, triggerright"; }

void Gamepad::SetButton(GamepadButton b, bool down) {
    if (b >= GamepadButton::Count) return;
    if (down && !held_[Index(b)]) pendingPress_[Index(b)] = true;
    held_[Index(b)] = down;
}

void Gamepad::SetAxis(GamepadAxis a, float value) {
    if (a >= GamepadAxis::Count) return;
    const bool trigger = a == GamepadAxis::TriggerLeft || a == GamepadAxis::TriggerRight;
    axes_[Index(a)] = std::isnan(value) ? 0.0f : std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void Gamepad::SetConnectedCount(int count) {
    const bool wasConnected = connected_ > 0;
    connected_ = std::max(count, 0);
    if (wasConnected && connected_ == 0) ReleaseAll();
}

void Gamepad::ReleaseAll() {
    held_.fill(false);
    axes_.fill(0);
}

bool Gamepad::anyWentDown() const {
    return std::any_of(pressed_.begin(), pressed_.end(), [](bool p) { return p; });
}

Gamepad::Stick Gamepad::ApplyDeadZone(float x, float y, float deadZone) {
    // Radial, so a diagonal is not cut to an axis; rescaled so moving out of
    // the dead zone starts from 0 instead of jumping to its edge.
    const float len = std::sqrt(x * x + y * y);
    const float dz = std::clamp(deadZone, 0.0f, 0.95f);
    if (len <= dz || len <= 0) return {};
    const float scaled = std::min((len - dz) / (1 - dz), 1.0f) / len;
    return {x * scaled, -y * scaled};
}

void Gamepad::Apply(Input& input, const UserSettings& settings, double unscaledDt) {
    for (size_t i = 0; i < kButtons; ++i) {
        pressed_[i] = pendingPress_[i];
        pendingPress_[i] = false;
        if (menuMode_ || !held_[i]) silent_[i] = menuMode_ && held_[i];
        const char* key = kKeyBindings[i];
        if (*key == '\0') continue;
        const bool down = held_[i] && !silent_[i];
        // A press and release between two frames still reads as a press.
        if (pressed_[i] && !held_[i] && !menuMode_) input.SetKey(kLayer, key, true);
        input.SetKey(kLayer, key, down);
    }
    const bool play = !menuMode_;
    fireHeld_ = play && axes_[Index(GamepadAxis::TriggerRight)] > kTriggerPressed;
    aimHeld_ = play && axes_[Index(GamepadAxis::TriggerLeft)] > kTriggerPressed;
    input.SetKey(kLayer, kFireKey, fireHeld_);
    input.SetKey(kLayer, kAimKey, aimHeld_);

    const Stick left =
        ApplyDeadZone(axes_[Index(GamepadAxis::LeftX)], axes_[Index(GamepadAxis::LeftY)], settings.padDeadZone);
    const Stick right =
        ApplyDeadZone(axes_[Index(GamepadAxis::RightX)], axes_[Index(GamepadAxis::RightY)], settings.padDeadZone);
    const Stick move = play ? left : Stick{}, look = play ? right : Stick{};
    input.SetAxis(kLayer, "Horizontal", move.x);
    input.SetAxis(kLayer, "Vertical", move.y);
    // Any press, a stick out of its dead zone or a trigger pulled makes the
    // pad the input in use, in menus too (the focus outline shows for it).
    if (anyWentDown() || left.x != 0 || left.y != 0 || right.x != 0 || right.y != 0 ||
        axes_[Index(GamepadAxis::TriggerRight)] > kTriggerPressed ||
        axes_[Index(GamepadAxis::TriggerLeft)] > kTriggerPressed)
        input.SetLastDevice(InputDevice::Gamepad);
    const float k = kLookAxisPerSecond * settings.lookPad * static_cast<float>(std::max(unscaledDt, 0.0));
    if (look.x != 0) input.AddAxisDelta(kLayer, "Mouse X", look.x * k);
    if (look.y != 0) input.AddAxisDelta(kLayer, "Mouse Y", look.y * k * settings.LookYSign());
}

}  // namespace eng
