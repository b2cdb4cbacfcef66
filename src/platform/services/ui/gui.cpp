/*
 * Runs immediate-mode widgets: each call both appends draw items to the pass's list and settles
 * its input on the spot. BeginPass copies the frame's clicks and resets the per-pass state,
 * BeginOwner starts each component's numbering, and EndPass trims the list and closes the pass.
 * SetPad has to come before the pass whose controls should see the pad. A control is known by its
 * owner and its position among that owner's controls, which is how a drag or the focus finds it
 * again in a later frame.
 */
#include "platform/services/ui/gui.h"

#include <cmath>

#include "platform/engine/input.h"

namespace eng {

namespace {
Color Tint(Color base, Color tint) { return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a}; }
}  // namespace

void Gui::SetPad(const Gamepad* pad, bool navigating, const ControlId* focus) {
    pad_ = pad;
    navigating_ = navigating;
    hasFocus_ = focus != nullptr;
    // With no focus the old id stays in `focus_`, so it counts only together with `hasFocus_`.
    if (focus) focus_ = *focus;
}

void Gui::BeginPass(const Input& input, int screenW, int screenH, std::vector<UiDrawItem>& out) {
    input_ = &input;
    controls_.clear();
    boxes_.clear();
    padSliderMoved_ = false;
    padUsed_.fill(false);
    out_ = &out;
    // Restarts writing at the front without clearing the list, so NextItem can overwrite last
    // pass's items.
    written_ = 0;
    screenW_ = screenW;
    screenH_ = screenH;
    clicks_ = input.clicksThisFrame();
    used_.assign(clicks_.size(), false);
    color_ = Color::White();
    owner_ = 0;
    nextIndex_ = 0;
    dragSeen_ = false;
    // A drag ends when the button is let go.
    if (hasDrag_ && !input.GetButton(0)) hasDrag_ = false;
}

void Gui::BeginOwner(uint64_t serial) {
    owner_ = serial;
    nextIndex_ = 0;
    color_ = Color::White();
}

void Gui::EndPass() {
    // A slider that was not drawn this pass (its panel closed) lets go.
    if (hasDrag_ && !dragSeen_) hasDrag_ = false;
    if (out_) out_->resize(written_);
    // The null `out_` is what turns later widget calls into no-ops. Clicks and their used marks
    // are kept, so UnusedClicks still answers after the pass.
    input_ = nullptr;
    out_ = nullptr;
}

std::vector<Vec2> Gui::UnusedClicks() const {
    std::vector<Vec2> out;
    for (size_t i = 0; i < clicks_.size(); ++i)
        if (!used_[i]) out.push_back(clicks_[i]);
    return out;
}

int Gui::TakeClick(const ScreenRect& r) {
    for (size_t i = 0; i < clicks_.size(); ++i)
        if (!used_[i] && r.Contains(clicks_[i])) {
            // Marking the click here hides it from later controls, so where controls overlap the
            // one drawn first wins.
            used_[i] = true;
            return static_cast<int>(i);
        }
    return -1;
}

// The returned reference lasts only until the next call, since growing the list may move its
// items. Callers therefore finish one item before adding its text.
UiDrawItem& Gui::NextItem() {
    if (written_ < out_->size()) {
        UiDrawItem& item = (*out_)[written_++];
        ResetKeepingBuffers(item);
        return item;
    }
    ++written_;
    return out_->emplace_back();
}

void Gui::AddText(const ScreenRect& r, std::string_view text, TextAlign align, float fontSize) {
    UiDrawItem& t = NextItem();
    t.kind = UiDrawKind::Text;
    t.rect = r;
    t.color = color_;
    t.text.assign(text);
    t.fontSize = fontSize;
    t.align = align;
}

void Gui::Box(const ScreenRect& r, std::string_view text) {
    if (!out_) return;
    UiDrawItem& b = NextItem();
    b.kind = UiDrawKind::Box;
    b.rect = r;
    boxes_.push_back(r);
    // Multiplied per channel: a tint with alpha 0.5 makes the background's alpha 0.375.
    b.color = Tint({0.1f, 0.1f, 0.1f, 0.75f}, color_);
    if (!text.empty()) AddText(r, text, TextAlign::TopCenter);
}

void Gui::Label(const ScreenRect& r, std::string_view text, float fontSize) {
    if (!out_) return;
    AddText(r, text, TextAlign::TopLeft, fontSize);
}

bool Gui::Button(const ScreenRect& r, std::string_view text, std::optional<GamepadButton> pad) {
    if (!out_) return false;
    // The index counts buttons and sliders together, so drawing one control more or fewer earlier
    // in the same OnGUI shifts the ids of those after it.
    const ControlId id{owner_, nextIndex_++};
    controls_.push_back({id, r, false});
    bool clicked = TakeClick(r) >= 0;
    // Claims a press at most once per pass. It runs only while the button is still unclicked, so a
    // pointer click leaves the pad press for a later control.
    auto takePad = [&](GamepadButton b) {
        if (!pad_ || padUsed_[static_cast<size_t>(b)] || !pad_->WentDown(b)) return false;
        padUsed_[static_cast<size_t>(b)] = true;
        return true;
    };
    if (!clicked && navigating_ && hasFocus_ && focus_ == id) clicked = takePad(GamepadButton::A);
    if (!clicked && pad) clicked = takePad(*pad);
    UiDrawItem& b = NextItem();
    b.kind = UiDrawKind::Button;
    b.rect = r;
    b.color = color_;
    AddText(r, text, TextAlign::MiddleCenter);
    return clicked;
}

float Gui::HorizontalSlider(const ScreenRect& r, float value, float min, float max) {
    // `min` may be larger than `max`: `lo` and `hi` serve the clamping, while positions still run
    // from `min` at the left to `max` at the right. With min 10 and max 0, a click a quarter of
    // the way along gives 7.5.
    const float lo = std::min(min, max), hi = std::max(min, max);
    auto clampToRange = [&](float v) { return std::isnan(v) ? lo : Clamp(v, lo, hi); };
    if (!out_) return clampToRange(value);
    const ControlId id{owner_, nextIndex_++};
    controls_.push_back({id, r, true});
    auto valueAt = [&](float px) {
        const float t = r.w > 0 ? Clamp01((px - r.x) / r.w) : 0.0f;
        return min + (max - min) * t;
    };
    if (int click = TakeClick(r); click >= 0) {
        value = valueAt(clicks_[static_cast<size_t>(click)].x);
        // A press already released within the frame sets the value but starts no drag.
        if (input_->GetButton(0)) {
            dragging_ = id;
            hasDrag_ = true;
        }
    } else if (hasDrag_ && dragging_ == id) {
        value = valueAt(input_->pointerPosition().x);
    }
    if (hasDrag_ && dragging_ == id) dragSeen_ = true;
    if (pad_ && navigating_ && hasFocus_ && focus_ == id && !padSliderMoved_) {
        // Left and right pressed in the same frame cancel to 0 and leave the value alone.
        const int step = static_cast<int>(pad_->WentDown(GamepadButton::DpadRight)) -
                         static_cast<int>(pad_->WentDown(GamepadButton::DpadLeft));
        if (step != 0) {
            // Clamped before stepping, so an out-of-range value moves from the nearest end: over 0
            // to 10 a step is 0.5, and 12 stepped left becomes 9.5.
            value = clampToRange(value) + static_cast<float>(step) * kPadSliderStep * (hi - lo);
            padSliderMoved_ = true;
        }
    }
    value = clampToRange(value);

    UiDrawItem& s = NextItem();
    s.kind = UiDrawKind::Slider;
    s.rect = r;
    s.color = color_;
    // An empty range would divide by zero, so it shows as 0.
    s.value01 = max != min ? Clamp01((value - min) / (max - min)) : 0.0f;
    return value;
}

}  // namespace eng
