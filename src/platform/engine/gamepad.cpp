/*
 * Turns controller state into key and axis writes on one layer of Input. SetButton and SetAxis
 * only record what the device reports; Apply, run once a frame, latches the presses, works out
 * which actions are held and writes their keys, the move axes and the look deltas. It has to run
 * before Input::BeginFrame for those writes to show in the same frame. The constant tables tie
 * buttons, actions and default keys together by enum position, so an enum and its tables must
 * change together.
 */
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
// The enum value is the index into these tables. The asserts catch a missing or extra entry, but
// not two entries in the wrong order.
static_assert(std::size(kButtonNames) == static_cast<size_t>(GamepadButton::Count));
static_assert(std::size(kAxisNames) == static_cast<size_t>(GamepadAxis::Count));

// Each button's action in play; Count for buttons with none (start pauses
// through the HUD's pause button, which names it: see Button::padButton).
constexpr GamepadAction kNoAction = GamepadAction::Count;
// Fire and Aim are absent because Apply takes them from the triggers. Give an action to one button
// at most: Apply assigns the action's state per button, so a later button would overwrite an
// earlier one.
constexpr GamepadAction kButtonActions[] = {GamepadAction::Jump,        // a
                                            GamepadAction::Crouch,      // b
                                            GamepadAction::Reload,      // x
                                            GamepadAction::NextWeapon,  // y
                                            kNoAction,                      // back
                                            kNoAction,                      // guide
                                            kNoAction,                      // start
                                            GamepadAction::Sprint,      // leftstick
                                            GamepadAction::Melee,       // rightstick
                                            GamepadAction::Use,         // leftshoulder
                                            GamepadAction::Grenade,     // rightshoulder
                                            GamepadAction::View,        // dpup
                                            GamepadAction::Prone,       // dpdown
                                            GamepadAction::LeanLeft,    // dpleft
                                            GamepadAction::LeanRight,   // dpright
                                            kNoAction,
                                            kNoAction,
                                            kNoAction,
                                            kNoAction,
                                            kNoAction,
                                            kNoAction};
static_assert(std::size(kButtonActions) == static_cast<size_t>(GamepadButton::Count));

// The keyboard's default key of each action (the rig's FpsInput defaults; the
// jeep's hand brake shares jump's).
constexpr const char* kDefaultKeys[] = {"Space", "C", "R", "N", "Left Shift", "F", "E",
                                        "G",     "V", "X", "Q", "T",          "Left Ctrl", "Z"};
static_assert(std::size(kDefaultKeys) == static_cast<size_t>(GamepadAction::Count));

}  // namespace

// Exact, case-sensitive match: "dpup" is at position 11 and gives DpadUp, while "DPUP" gives
// nullopt.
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

// Count and anything past it give an empty string, never null, so the result can be printed as it
// is.
const char* GamepadButtonName(GamepadButton b) {
    return b < GamepadButton::Count ? kButtonNames[static_cast<size_t>(b)] : "";
}
const char* GamepadAxisName(GamepadAxis a) { return a < GamepadAxis::Count ? kAxisNames[static_cast<size_t>(a)] : ""; }

// Written out by hand, so a name added to kButtonNames has to be added here too; no assert ties
// the two.
const char* GamepadButtonNameList() {
    return "a, b, x, y, back, guide, start, leftstick, rightstick, leftshoulder, rightshoulder, dpup, dpdown, "
           "dpleft, dpright, misc1, paddle1, paddle2, paddle3, paddle4, touchpad";
}
const char* GamepadAxisNameList() { return "leftx, lefty, rightx, righty, triggerleft, triggerright"; }

// Only actionKeys_ gets the defaults. writtenKeys_ starts empty, so the first Apply has no old key
// to release.
Gamepad::Gamepad() { ResetActionKeys(); }

const char* Gamepad::DefaultActionKey(GamepadAction a) {
    return a < GamepadAction::Count ? kDefaultKeys[static_cast<size_t>(a)] : "";
}

// Changes only the wanted key. The old one stays in writtenKeys_ until Apply releases it, so
// rebinding while a button is held leaves no key stuck down.
void Gamepad::SetActionKey(GamepadAction a, std::string_view key) {
    if (a >= GamepadAction::Count) return;
    std::string& k = actionKeys_[Index(a)];
    if (k != key) k.assign(key);
}

void Gamepad::ResetActionKeys() {
    for (size_t i = 0; i < kActions; ++i) SetActionKey(static_cast<GamepadAction>(i), kDefaultKeys[i]);
}

void Gamepad::SetButton(GamepadButton b, bool down) {
    if (b >= GamepadButton::Count) return;
    // Only a change from up to down counts, so repeated down reports add no press. A release
    // leaves the flag set, which is how a quick tap lasts until Apply.
    if (down && !held_[Index(b)]) pendingPress_[Index(b)] = true;
    held_[Index(b)] = down;
}

void Gamepad::SetAxis(GamepadAxis a, float value) {
    if (a >= GamepadAxis::Count) return;
    const bool trigger = a == GamepadAxis::TriggerLeft || a == GamepadAxis::TriggerRight;
    // NaN is tested first because std::clamp would pass it through: its comparisons with NaN are
    // all false.
    axes_[Index(a)] = std::isnan(value) ? 0.0f : std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void Gamepad::SetConnectedCount(int count) {
    const bool wasConnected = connected_ > 0;
    connected_ = std::max(count, 0);
    // Only the step from some controllers to none releases. Going from two to one keeps the shared
    // state, and a negative count is taken as 0.
    if (wasConnected && connected_ == 0) ReleaseAll();
}

void Gamepad::ReleaseAll() {
    // pendingPress_ is left alone, so a press already reported still counts at the next Apply. The
    // keys held in Input are also let go there, not here.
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
    // The cap at 0.95 keeps the divisor 1 - dz above zero.
    const float dz = std::clamp(deadZone, 0.0f, 0.95f);
    if (len <= dz || len <= 0) return {};
    // With a dead zone of 0.2, a stick at x 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. A full diagonal of
    // 1, 1 has length 1.41 and is capped to length 1, about 0.71 on each axis. Dividing by len
    // keeps the direction.
    const float scaled = std::min((len - dz) / (1 - dz), 1.0f) / len;
    // y changes sign because the device reports down as positive while "Vertical" is positive
    // forward.
    return {x * scaled, -y * scaled};
}

void Gamepad::Apply(Input& input, const UserSettings& settings, double unscaledDt) {
    const bool play = !menuMode_;
    // Copied before the arrays are cleared, since the went-down tests below compare against last
    // frame.
    const std::array<bool, kActions> wasHeld = actionHeld_;
    actionHeld_.fill(false);
    actionDown_.fill(false);
    actionTap_.fill(false);
    for (size_t i = 0; i < kButtons; ++i) {
        // Latched in menus too, because the menus read presses through WentDown.
        pressed_[i] = pendingPress_[i];
        pendingPress_[i] = false;
        // In menus a held button is marked silent. Back in play the mark is left as it is while
        // the button stays held, and the first Apply that finds it up clears it, so the next press
        // works again.
        if (menuMode_ || !held_[i]) silent_[i] = menuMode_ && held_[i];
        const GamepadAction a = kButtonActions[i];
        if (a == kNoAction) continue;
        actionHeld_[Index(a)] = held_[i] && !silent_[i];
        // A press and release between two frames still reads as a press.
        actionTap_[Index(a)] = pressed_[i] && !held_[i] && play;
        actionDown_[Index(a)] = play && (pressed_[i] || (actionHeld_[Index(a)] && !wasHeld[Index(a)]));
    }
    // Strictly greater, so a trigger at exactly 0.5 is not pulled. Triggers have no pending press:
    // a pull and release between two Apply calls goes unseen.
    const bool fire = play && axes_[Index(GamepadAxis::TriggerRight)] > kTriggerPressed;
    const bool aim = play && axes_[Index(GamepadAxis::TriggerLeft)] > kTriggerPressed;
    actionHeld_[Index(GamepadAction::Fire)] = fire;
    actionHeld_[Index(GamepadAction::Aim)] = aim;
    actionDown_[Index(GamepadAction::Fire)] = fire && !wasHeld[Index(GamepadAction::Fire)];
    actionDown_[Index(GamepadAction::Aim)] = aim && !wasHeld[Index(GamepadAction::Aim)];

    // A key an action no longer uses is let go first; then each key is down
    // while any action on it is (a player may put two actions on one key).
    for (size_t a = 0; a < kActions; ++a) {
        // All releases are done before any key is written below. If two actions swap keys,
        // releasing inside the second loop could undo a key just pressed for the other action.
        if (writtenKeys_[a] == actionKeys_[a]) continue;
        if (!writtenKeys_[a].empty()) input.SetKey(kLayer, writtenKeys_[a], false);
        writtenKeys_[a] = actionKeys_[a];
    }
    for (size_t a = 0; a < kActions; ++a) {
        const std::string& key = actionKeys_[a];
        if (key.empty()) continue;
        bool down = false, tap = false, first = true;
        // Combines all actions sharing this key into one write. Writing per action would let an
        // idle one release a key that another still holds.
        for (size_t o = 0; o < kActions; ++o) {
            if (actionKeys_[o] != key) continue;
            if (o < a) first = false;
            down = down || actionHeld_[o];
            tap = tap || actionTap_[o];
        }
        if (!first) continue;  // written with the first action on it
        // Down then up in one go: Input remembers the press, so the key reads as pressed and
        // released in the coming frame without staying held.
        if (tap && !down) input.SetKey(kLayer, key, true);
        input.SetKey(kLayer, key, down);
    }

    // Worked out in menus as well, since the device check below needs the real sticks; only move
    // and look are zeroed there.
    const Stick left =
        ApplyDeadZone(axes_[Index(GamepadAxis::LeftX)], axes_[Index(GamepadAxis::LeftY)], settings.padDeadZone);
    const Stick right =
        ApplyDeadZone(axes_[Index(GamepadAxis::RightX)], axes_[Index(GamepadAxis::RightY)], settings.padDeadZone);
    const Stick move = play ? left : Stick{}, look = play ? right : Stick{};
    // Written even when zero, because Input keeps a held axis value until it is overwritten.
    input.SetAxis(kLayer, "Horizontal", move.x);
    input.SetAxis(kLayer, "Vertical", move.y);
    // Any press, a stick out of its dead zone or a trigger pulled makes the
    // pad the input in use, in menus too (the focus outline shows for it).
    if (anyWentDown() || left.x != 0 || left.y != 0 || right.x != 0 || right.y != 0 ||
        axes_[Index(GamepadAxis::TriggerRight)] > kTriggerPressed ||
        axes_[Index(GamepadAxis::TriggerLeft)] > kTriggerPressed)
        input.SetLastDevice(InputDevice::Gamepad);
    // At full tilt with lookPad 1 and a frame of 1/60 second this is 90 / 60 = 1.5 axis units, so
    // turning speed does not depend on frame rate. A negative time counts as 0.
    const float k = kLookAxisPerSecond * settings.lookPad * static_cast<float>(std::max(unscaledDt, 0.0));
    if (look.x != 0) input.AddAxisDelta(kLayer, "Mouse X", look.x * k);
    if (look.y != 0) input.AddAxisDelta(kLayer, "Mouse Y", look.y * k * settings.LookYSign());
}

}  // namespace eng
