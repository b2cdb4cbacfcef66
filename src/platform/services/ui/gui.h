// Gui: the immediate-mode panel API for components' OnGUI().
//
// The UI service runs one layout-and-input pass per frame (after LateUpdate):
// it calls OnGUI() on every enabled component of an active object whose kind
// overrides it, in scene order, and each call draws with these functions into
// the frame's draw list. Rectangles are screen pixels from the top-left.
//
// Input within a pass: a pointer click of this frame belongs to the first
// Button or HorizontalSlider drawn under it, which then uses it up, so one
// click never fires two controls. A slider that took a click follows the
// pointer while the primary button stays held, over later frames.
//
// A gamepad reaches the controls too (ui_service.h): the service names the
// focused control before the pass; a Button that has the focus is clicked
// when the pad's "a" went down, a focused slider steps with the d-pad's left
// and right, and a Button bound to a pad button is clicked when that button
// went down (the first one drawn of a pass takes it).
//
// The colour set with SetColor tints everything drawn after it, and goes back
// to white at the start of every component's OnGUI. Calls outside a pass draw
// nothing and report no clicks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/gamepad.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class Input;

class Gui {
public:
    void Box(const ScreenRect& r, std::string_view text);
    // `fontSize` in screen pixels.
    void Label(const ScreenRect& r, std::string_view text, float fontSize = kFontSize);
    // True when a click of this frame landed inside `r` during this pass, when
    // the pad pressed it with the focus on it, or when `pad` names a gamepad
    // button that went down this frame (a panel's Back takes "b").
    bool Button(const ScreenRect& r, std::string_view text, std::optional<GamepadButton> pad = std::nullopt);
    // The value after this pass's input, clamped between min and max.
    float HorizontalSlider(const ScreenRect& r, float value, float min, float max);
    void SetColor(Color c) { color_ = c; }
    Color color() const { return color_; }
    int ScreenWidth() const { return screenW_; }
    int ScreenHeight() const { return screenH_; }
    bool inPass() const { return out_ != nullptr; }

    static constexpr float kFontSize = 13;  // screen pixels
    // Share of a slider's range one d-pad press moves it.
    static constexpr float kPadSliderStep = 0.05f;

    // A control of this pass, for the gamepad's focus.
    struct ControlId {
        uint64_t owner = 0;
        uint32_t index = 0;
        bool operator==(const ControlId&) const = default;
    };
    struct Control {
        ControlId id;
        ScreenRect rect;
        bool slider = false;
    };
    // Buttons and sliders drawn in the last pass, in drawing order.
    const std::vector<Control>& controls() const { return controls_; }
    // Boxes drawn in the last pass (panel backgrounds): widgets under them
    // cannot take the focus.
    const std::vector<ScreenRect>& boxes() const { return boxes_; }

    // Gamepad state for the next pass: the pad (null: none), the focused
    // control (none when `focus` is null) and whether the focus is being
    // driven at all (menus up). Set by the UI service before BeginPass.
    void SetPad(const Gamepad* pad, bool navigating, const ControlId* focus);
    // The pad's d-pad left or right moved a focused slider in this pass, so
    // the focus stays put.
    bool padSliderMoved() const { return padSliderMoved_; }
    // The pad button went down this frame and a control of the pass took it.
    bool padButtonUsed(GamepadButton b) const { return padUsed_[static_cast<size_t>(b)]; }

    // ---- Driven by the UI service.
    // `out` keeps last pass's items: they are overwritten in place (their
    // text buffers reused) and the list is trimmed to this pass's at EndPass.
    void BeginPass(const Input& input, int screenW, int screenH, std::vector<UiDrawItem>& out);
    // Items written so far in this pass.
    size_t itemCount() const { return written_; }
    // Starts the calls of one component: resets the colour, numbers controls.
    void BeginOwner(uint64_t serial);
    void EndPass();
    // Marks every click of this pass as used (a cover over the screen).
    void UseAllClicks() { used_.assign(clicks_.size(), true); }
    // This frame's clicks that no immediate-mode control used.
    std::vector<Vec2> UnusedClicks() const;
    // The service keeps this in step with its screen size.
    void SetScreenSize(int w, int h) {
        screenW_ = w;
        screenH_ = h;
    }

private:
    // Index of the first unused click inside `r`, or -1.
    int TakeClick(const ScreenRect& r);
    void AddText(const ScreenRect& r, std::string_view text, TextAlign align, float fontSize = kFontSize);
    UiDrawItem& NextItem();

    const Input* input_ = nullptr;
    std::vector<UiDrawItem>* out_ = nullptr;
    size_t written_ = 0;  // items of `*out_` written in this pass
    std::vector<Vec2> clicks_;
    std::vector<bool> used_;
    Color color_ = Color::White();
    int screenW_ = 1280, screenH_ = 720;
    uint64_t owner_ = 0;
    uint32_t nextIndex_ = 0;
    ControlId dragging_{};
    bool hasDrag_ = false;
    bool dragSeen_ = false;  // the dragged slider was drawn this pass
    std::vector<Control> controls_;
    std::vector<ScreenRect> boxes_;
    const Gamepad* pad_ = nullptr;
    bool navigating_ = false;
    bool hasFocus_ = false;
    ControlId focus_{};
    bool padSliderMoved_ = false;
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> padUsed_{};
};

}  // namespace eng
