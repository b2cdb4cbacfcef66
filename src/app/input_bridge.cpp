/*
 * Translates window events into engine input. Handle sorts each event by type: keys and mouse go
 * to the keyboard layer, fingers to the touch handler, and controllers to the gamepad. Presses can
 * be withheld while the console has the mouse or keyboard, but releases are let through, apart
 * from the one that ends a swallowed click. Movement keys are also kept as flags here, from which
 * the two move axes are recomputed at each change.
 */
#include "app/input_bridge.h"

namespace app {

namespace {
constexpr auto kLayer = eng::InputSource::Keyboard;

// Window buttons count 1 left, 2 middle, 3 right, while the engine has right as 1 and middle as 2.
// Other buttons give -1, which Handle drops.
int EngineButton(int windowButton) {
    switch (windowButton) {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        default: return -1;
    }
}
}  // namespace

// The size is also what Handle scales finger positions by, so it has to follow every resize.
void InputBridge::SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
    if (captured_) input_.SetPointer({static_cast<float>(width_) * 0.5f, static_cast<float>(height_) * 0.5f});
}

void InputBridge::SetPointerCaptured(bool captured) {
    captured_ = captured;
    if (captured_) input_.SetPointer({static_cast<float>(width_) * 0.5f, static_cast<float>(height_) * 0.5f});
}

// Each direction has two flags, one per key, so letting go of W while Up is still held keeps the
// player moving forward. Keys that do not move return before the axes are touched.
void InputBridge::SetMoveKey(const std::string& key, bool down) {
    if (key == "W") up_ = down;
    else if (key == "Up") upAlt_ = down;
    else if (key == "S") down_ = down;
    else if (key == "Down") downAlt_ = down;
    else if (key == "A") left_ = down;
    else if (key == "Left") leftAlt_ = down;
    else if (key == "D") right_ = down;
    else if (key == "Right") rightAlt_ = down;
    else return;
    UpdateMoveAxes();
}

// Opposite directions cancel and doubled ones do not add up: W with Down gives 1 - 1 = 0, and W
// with Up gives 1, not 2.
void InputBridge::UpdateMoveAxes() {
    const float v = static_cast<float>((up_ || upAlt_) - (down_ || downAlt_));
    const float h = static_cast<float>((right_ || rightAlt_) - (left_ || leftAlt_));
    input_.SetAxis(kLayer, "Vertical", v);
    input_.SetAxis(kLayer, "Horizontal", h);
}

// Window y grows downwards, hence the minus. At sensitivity 1 and no inversion, a motion of 30
// right and 10 down adds 3.0 to "Mouse X" and -1.0 to "Mouse Y".
void InputBridge::AddMouseLook(float dx, float dy) {
    const float k = kMouseAxisPerPixel * (settings_ ? settings_->lookMouse : 1.0f);
    const float ySign = settings_ ? settings_->LookYSign() : 1.0f;
    input_.AddAxisDelta(kLayer, "Mouse X", dx * k);
    input_.AddAxisDelta(kLayer, "Mouse Y", -dy * k * ySign);
}

// The flags must be cleared along with the layer, or the next movement key would bring a forgotten
// direction back to its axis.
void InputBridge::ReleaseAll() {
    input_.ReleaseAll(kLayer);
    up_ = down_ = left_ = right_ = false;
    upAlt_ = downAlt_ = leftAlt_ = rightAlt_ = false;
}

void InputBridge::Handle(const eng::WindowEvent& e, bool uiWantsMouse, bool uiWantsKeyboard) {
    using T = eng::WindowEventType;
    switch (e.type) {
        case T::KeyDown:
        case T::KeyUp: {
            const bool down = e.type == T::KeyDown;
            // A key going up always reaches the game, so nothing stays held
            // after the console takes the keyboard mid-press.
            if (down && (uiWantsKeyboard || e.repeat)) return;
            input_.SetKey(kLayer, e.key, down);
            SetMoveKey(e.key, down);
            return;
        }
        case T::MouseMotion:
            if (captured_) {
                AddMouseLook(e.dx, e.dy);
                return;
            }
            input_.SetPointer({e.x, e.y});
            if (!uiWantsMouse && !lookSuspended_) AddMouseLook(e.dx, e.dy);
            return;
        case T::MouseButtonDown:
        case T::MouseButtonUp: {
            const int b = EngineButton(e.button);
            if (b < 0) return;
            const bool down = e.type == T::MouseButtonDown;
            if (down && uiWantsMouse && !captured_) return;
            // The press that takes the mouse is remembered by its button, so that its release can
            // be dropped below, even though the mouse may be captured by then.
            if (down && !captured_ && captureOnClick_) {
                swallowedButton_ = b;
                return;
            }
            if (!down && b == swallowedButton_) {
                swallowedButton_ = -1;
                return;
            }
            if (!captured_) input_.SetPointer({e.x, e.y});
            input_.SetButton(kLayer, b, down);
            return;
        }
        case T::MouseWheel:
            if (uiWantsMouse && !captured_) return;
            input_.AddAxisDelta(kLayer, "Mouse ScrollWheel", e.dy * kWheelAxisPerNotch);
            input_.AddAxisDelta(kLayer, "Mouse Scroll Wheel", e.dy * kWheelAxisPerNotch);
            return;
        case T::FingerDown:
        case T::FingerUp:
        case T::FingerMotion: {
            if (!touch_) return;
            const TouchPhase phase = e.type == T::FingerDown ? TouchPhase::Began
                                     : e.type == T::FingerUp ? TouchPhase::Ended
                                                             : TouchPhase::Moved;
            // Finger positions arrive as fractions of the window: 0.5 across a width of 1280
            // becomes pixel 640.
            touch_(e.fingerId, phase, {e.x * static_cast<float>(width_), e.y * static_cast<float>(height_)});
            return;
        }
        case T::PadButtonDown:
        case T::PadButtonUp:
            if (!pad_) return;
            if (const auto b = eng::ParseGamepadButton(e.key)) pad_->SetButton(*b, e.type == T::PadButtonDown);
            return;
        case T::PadAxis:
            if (!pad_) return;
            if (const auto a = eng::ParseGamepadAxis(e.key)) pad_->SetAxis(*a, e.x);
            return;
        case T::PadAdded:
        case T::PadRemoved:
            if (pad_) pad_->SetConnectedCount(e.pads);
            return;
        // Key releases that happen while another window has the focus may not arrive here, so
        // everything held is let go now.
        case T::FocusLost:
            ReleaseAll();
            if (pad_) pad_->ReleaseAll();
            return;
        case T::Resized: SetScreenSize(e.width, e.height); return;
        default: return;
    }
}

}  // namespace app
