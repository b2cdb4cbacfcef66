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
// The colour set with SetColor tints everything drawn after it, and goes back
// to white at the start of every component's OnGUI. Calls outside a pass draw
// nothing and report no clicks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class Input;

class Gui {
public:
    void Box(const ScreenRect& r, std::string_view text);
    void Label(const ScreenRect& r, std::string_view text);
    // True when a click of this frame landed inside `r` during this pass.
    bool Button(const ScreenRect& r, std::string_view text);
    // The value after this pass's input, clamped between min and max.
    float HorizontalSlider(const ScreenRect& r, float value, float min, float max);
    void SetColor(Color c) { color_ = c; }
    Color color() const { return color_; }
    int ScreenWidth() const { return screenW_; }
    int ScreenHeight() const { return screenH_; }
    bool inPass() const { return out_ != nullptr; }

    static constexpr float kFontSize = 13;  // screen pixels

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
    struct ControlId {
        uint64_t owner = 0;
        uint32_t index = 0;
        bool operator==(const ControlId&) const = default;
    };
    // Index of the first unused click inside `r`, or -1.
    int TakeClick(const ScreenRect& r);
    void AddText(const ScreenRect& r, std::string_view text, TextAlign align);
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
};

}  // namespace eng
