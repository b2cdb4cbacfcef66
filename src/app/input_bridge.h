// InputBridge: the window's raw events into the engine's input state, on the
// Keyboard layer (keyboard and mouse), and fingers to the touch controls.
//
// Bindings (docs/controls.md is the player-facing table; keep both in step):
//   W/S or Up/Down       axis "Vertical" (+1 forward)
//   D/A or Right/Left    axis "Horizontal" (+1 right)
//   mouse motion         axes "Mouse X" / "Mouse Y" (+ right / + up), in
//                        tenths of a pixel, summed over the frame
//   wheel                axes "Mouse ScrollWheel" and "Mouse Scroll Wheel",
//                        0.1 per notch away from the player
//   mouse buttons        pointer buttons 0 left, 1 right, 2 middle
//   any key              the key by its name ("W", "Space", "Left Shift", ...)
// The pointer position is in screen pixels from the top left; while the mouse
// is captured for looking around it reads as the screen centre, where the
// crosshair is, so a click never lands on a widget under a hidden cursor.
//
// Game controllers: their buttons and axes go to the engine's gamepad by
// SDL's standard names, and it maps them (platform/engine/gamepad.h); a
// controller plugged in or pulled out sets how many are open.
//
// Touch: each finger goes to the touch handler when one is set (the on-screen
// sticks and buttons); without one the fingers are ignored, because the
// window already turns a touch into mouse events.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/user_settings.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"
#include "platform/services/render/window.h"

namespace app {

enum class TouchPhase : uint8_t { Began, Moved, Ended };
// A finger at a screen position in pixels.
using TouchHandler = std::function<void(int64_t fingerId, TouchPhase phase, eng::Vec2 pixels)>;

class InputBridge {
public:
    static constexpr float kMouseAxisPerPixel = 0.1f;
    static constexpr float kWheelAxisPerNotch = 0.1f;

    explicit InputBridge(eng::Input& input) : input_(input) {}
    // Mouse look follows the player's mouse sensitivity and invert-Y, read at
    // every motion so a change in the settings panel applies at once.
    void SetSettings(const eng::UserSettings* settings) { settings_ = settings; }
    void SetGamepad(eng::Gamepad* pad) { pad_ = pad; }

    void SetScreenSize(int width, int height);
    void SetTouchHandler(TouchHandler handler) { touch_ = std::move(handler); }
    // Captured: relative mouse look; the pointer reads as the screen centre.
    void SetPointerCaptured(bool captured);
    bool pointerCaptured() const { return captured_; }
    // Set while a click would take the mouse for looking (playing, pointer
    // free, nothing else wants it): that click and its release reach nothing,
    // so taking the mouse back never fires a shot.
    void SetCaptureOnClick(bool on) { captureOnClick_ = on; }
    // Suspended: pointer motion moves the pointer only, so reaching for a
    // panel button with a freed pointer does not swing the view.
    void SetLookSuspended(bool suspended) { lookSuspended_ = suspended; }

    // `uiWantsMouse` / `uiWantsKeyboard`: a Dear ImGui window (the console
    // overlay) has the pointer or the keyboard, so the game must not see it.
    void Handle(const eng::WindowEvent& e, bool uiWantsMouse, bool uiWantsKeyboard);
    // Lets go of every key, button and axis held on the keyboard layer (focus
    // lost, the console opened).
    void ReleaseAll();

private:
    void SetMoveKey(const std::string& key, bool down);
    void UpdateMoveAxes();
    void AddMouseLook(float dx, float dy);

    eng::Input& input_;
    TouchHandler touch_;
    const eng::UserSettings* settings_ = nullptr;
    eng::Gamepad* pad_ = nullptr;
    bool captured_ = false;
    bool lookSuspended_ = false;
    bool captureOnClick_ = false;
    int swallowedButton_ = -1;  // the button whose press took the mouse, until released
    int width_ = 1280, height_ = 720;
    bool up_ = false, down_ = false, left_ = false, right_ = false;
    bool upAlt_ = false, downAlt_ = false, leftAlt_ = false, rightAlt_ = false;
};

}  // namespace app
