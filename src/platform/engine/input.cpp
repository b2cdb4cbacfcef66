/*
 * Merges keys, axes and pointer buttons from several sources into one state per frame. The setters
 * write to the calling source's layer and queue presses, deltas and clicks; BeginFrame folds the
 * layers together and publishes the result, which the getters read until the next call. Setters
 * therefore have to run before BeginFrame to count in that frame. Only lastDevice_ changes at
 * once.
 */
#include "platform/engine/input.h"

#include <cmath>

namespace eng {

namespace {
constexpr size_t kSources = static_cast<size_t>(InputSource::Count);
}

const char* InputDeviceName(InputDevice d) {
    switch (d) {
        case InputDevice::Touch: return "touch";
        case InputDevice::Gamepad: return "gamepad";
        case InputDevice::KeyboardMouse: break;
    }
    return "keyboard";
}

// Console and Autopilot fall to the default, so scripted input does not change the device shown to
// the player.
void Input::NoteUse(InputSource src) {
    switch (src) {
        case InputSource::Keyboard: lastDevice_ = InputDevice::KeyboardMouse; break;
        case InputSource::Touch: lastDevice_ = InputDevice::Touch; break;
        case InputSource::Gamepad: lastDevice_ = InputDevice::Gamepad; break;
        default: break;
    }
}

// Adds the entry on first write. The getters use find instead, so asking for an unknown name adds
// nothing and reads as up.
Input::KeyState& Input::Key(std::string_view name) {
    auto it = keys_.find(name);
    if (it == keys_.end()) it = keys_.emplace(std::string(name), KeyState{}).first;
    return it->second;
}

Input::AxisState& Input::Axis(std::string_view name) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), AxisState{}).first;
    return it->second;
}

float Input::GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.value;
}

void Input::SetAxis(InputSource src, std::string_view name, float value) {
    // Zero is not counted as use; a pad at rest writes zeros each frame and would otherwise keep
    // claiming the device.
    if (value != 0) NoteUse(src);
    Axis(name).held[static_cast<size_t>(src)] = value;
}

void Input::AddAxisDelta(InputSource src, std::string_view name, float delta) {
    if (delta != 0) NoteUse(src);
    Axis(name).pendingDelta[static_cast<size_t>(src)] += delta;
}

bool Input::GetKey(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.down;
}

bool Input::GetKeyDown(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.pressed;
}

bool Input::GetKeyUp(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.released;
}

void Input::SetKey(InputSource src, std::string_view name, bool down) {
    if (down) NoteUse(src);
    KeyState& k = Key(name);
    // Tested against this source's own layer before it is updated, so key repeat does not count as
    // a new press.
    if (down && !k.sourceDown[static_cast<size_t>(src)]) k.pendingPress = true;
    k.sourceDown[static_cast<size_t>(src)] = down;
}

bool Input::GetButton(int b) const { return b >= 0 && b < 3 && buttons_[static_cast<size_t>(b)].down; }
bool Input::GetButtonDown(int b) const { return b >= 0 && b < 3 && buttons_[static_cast<size_t>(b)].pressed; }
bool Input::GetButtonUp(int b) const { return b >= 0 && b < 3 && buttons_[static_cast<size_t>(b)].released; }

void Input::SetButton(InputSource src, int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (down) NoteUse(src);
    KeyState& k = buttons_[static_cast<size_t>(b)];
    if (down && !k.sourceDown[static_cast<size_t>(src)]) {
        k.pendingPress = true;
        // The click takes the pointer position known at this moment, so SetPointer has to come
        // before the press it belongs to.
        if (b == 0) pendingClicks_.push_back(pendingPointer_);
    }
    k.sourceDown[static_cast<size_t>(src)] = down;
}

// Clears one layer; a key another source holds stays down. Queued presses and deltas survive, and
// readers see the release after the next BeginFrame.
void Input::ReleaseAll(InputSource src) {
    size_t s = static_cast<size_t>(src);
    for (auto& [name, k] : keys_) k.sourceDown[s] = false;
    for (auto& [name, a] : axes_) a.held[s] = 0;
    for (KeyState& b : buttons_) b.sourceDown[s] = false;
}

namespace {
// Both edges need the old value of down, so it is updated after them. A tap between frames arrives
// with anyDown false and pendingPress true, and gives pressed and released together with down
// false.
void Advance(bool anyDown, bool& down, bool& pressed, bool& released, bool& pendingPress) {
    pressed = pendingPress || (anyDown && !down);
    released = !anyDown && (down || pendingPress);
    down = anyDown;
    pendingPress = false;
}
}  // namespace

void Input::BeginFrame() {
    for (auto& [name, k] : keys_) {
        bool any = false;
        for (bool d : k.sourceDown) any |= d;
        Advance(any, k.down, k.pressed, k.released, k.pendingPress);
    }
    for (KeyState& b : buttons_) {
        bool any = false;
        for (bool d : b.sourceDown) any |= d;
        Advance(any, b.down, b.pressed, b.released, b.pendingPress);
    }
    for (auto& [name, a] : axes_) {
        float best = 0;
        for (size_t i = 0; i < kSources; ++i) {
            float v = a.held[i] + a.pendingDelta[i];
            // The largest magnitude wins, not the sum: 1 from the keyboard and -0.4 from touch
            // give 1. On a tie the earlier source in the enum is kept.
            if (std::fabs(v) > std::fabs(best)) best = v;
            a.pendingDelta[i] = 0;
        }
        a.value = best;
    }
    pointer_ = pendingPointer_;
    // Clicks queued since the last frame are visible for exactly this frame.
    clicks_.swap(pendingClicks_);
    // After the swap this holds the previous frame's clicks, which must go or they would be shown
    // again next frame.
    pendingClicks_.clear();
}

}  // namespace eng
