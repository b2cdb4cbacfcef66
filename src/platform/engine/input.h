// Input state: named axes, keys by name, pointer buttons, pointer position and
// scroll. Several sources feed it (keyboard and mouse, touch controls, the
// console, an autopilot); each writes its own layer and a read takes the value
// of largest magnitude over the layers, so a touch stick and a keyboard can be
// used together. Changes become visible at the next frame start, and "pressed
// this frame" holds for exactly the first frame after a key goes down.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace eng {

enum class InputSource : uint8_t { Console, Keyboard, Touch, Autopilot, Gamepad, Count };

// The player's own devices, for what the screen says about the controls.
enum class InputDevice : uint8_t { KeyboardMouse, Touch, Gamepad };
const char* InputDeviceName(InputDevice d);  // "keyboard", "touch", "gamepad"

class Input {
public:
    // Axes: "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel", ...
    float GetAxis(std::string_view name) const;
    void SetAxis(InputSource src, std::string_view name, float value);
    // Mouse deltas and the like: summed over the frame, cleared when read at the
    // next frame start.
    void AddAxisDelta(InputSource src, std::string_view name, float delta);

    // Keys: "W", "Space", "Left Shift", "Escape", "A", ...
    bool GetKey(std::string_view name) const;      // held
    bool GetKeyDown(std::string_view name) const;  // went down this frame
    bool GetKeyUp(std::string_view name) const;    // went up this frame
    void SetKey(InputSource src, std::string_view name, bool down);

    // Pointer buttons 0 (primary) to 2.
    bool GetButton(int button) const;
    bool GetButtonDown(int button) const;
    bool GetButtonUp(int button) const;
    void SetButton(InputSource src, int button, bool down);
    Vec2 pointerPosition() const { return pointer_; }
    void SetPointer(Vec2 p) { pendingPointer_ = p; }
    // Pointer clicks of this frame, for hit testing buttons.
    const std::vector<Vec2>& clicksThisFrame() const { return clicks_; }

    void ReleaseAll(InputSource src);

    // The device the player used last: a key or button going down or an axis
    // moving away from 0 on the keyboard, touch or gamepad layer. Scripts and
    // the autopilot leave it alone. Keyboard and mouse until anything is used.
    InputDevice lastDevice() const { return lastDevice_; }
    void SetLastDevice(InputDevice d) { lastDevice_ = d; }

    // Called by the engine at the start of each frame.
    void BeginFrame();

private:
    struct KeyState {
        std::array<bool, static_cast<size_t>(InputSource::Count)> sourceDown{};
        bool down = false, pressed = false, released = false;
        bool pendingPress = false;  // went down since the last frame start, even if already up again
    };
    struct AxisState {
        std::array<float, static_cast<size_t>(InputSource::Count)> held{};
        std::array<float, static_cast<size_t>(InputSource::Count)> pendingDelta{};
        float value = 0;
    };
    KeyState& Key(std::string_view name);
    void NoteUse(InputSource src);
    AxisState& Axis(std::string_view name);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, KeyState, Hash, std::equal_to<>> keys_;
    std::unordered_map<std::string, AxisState, Hash, std::equal_to<>> axes_;
    std::array<KeyState, 3> buttons_{};
    Vec2 pointer_{}, pendingPointer_{};
    std::vector<Vec2> clicks_, pendingClicks_;
    InputDevice lastDevice_ = InputDevice::KeyboardMouse;
};

}  // namespace eng
