/*
 * Turns finger touches into axes, keys and pointer buttons on the Touch input layer. OnTouch gives
 * each new touch to the first control under it and keeps a record in touches_, so later phases of
 * that finger go to the same control wherever it moves. SetStick, PressButton and the look branch
 * write the input, and the end of a touch or ReleaseAll lets it go. Update applies the player's
 * handedness and button size and drops all touches when the panel is hidden. Start may build a
 * default layout and hide the controls until the first touch.
 */
#include "platform/packages/touch/touch_controls.h"

#include "platform/services/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/services/ui/canvas.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/ui_service.h"

namespace touch {

namespace {
constexpr auto kLayer = eng::InputSource::Touch;
constexpr float kIdleAlpha = 0.35f;
constexpr float kHeldAlpha = 0.7f;

bool Contains(const eng::ScreenRect& r, eng::Vec2 p) { return r.Contains(p); }
}  // namespace

void TouchButton::Describe(eng::RecordBuilder<TouchButton>& r) {
    r.field("name", &TouchButton::name);
    r.field("object", &TouchButton::object);
    r.field("key", &TouchButton::key);
    r.field("pointerButton", &TouchButton::pointerButton);
    r.field("toggle", &TouchButton::toggle);
    r.field("held", &TouchButton::held);
}

void TouchControls::Describe(eng::TypeBuilder<TouchControls>& t) {
    t.field("moveStick", &TouchControls::moveStick);
    t.field("moveKnob", &TouchControls::moveKnob);
    t.field("lookArea", &TouchControls::lookArea);
    t.field("buttons", &TouchControls::buttons);
    t.field("autoLayout", &TouchControls::autoLayout);
    t.field("hideUntilTouched", &TouchControls::hideUntilTouched);
    t.field("moveXAxis", &TouchControls::moveXAxis);
    t.field("moveYAxis", &TouchControls::moveYAxis);
    t.field("lookXAxis", &TouchControls::lookXAxis);
    t.field("lookYAxis", &TouchControls::lookYAxis);
    t.field("stickDeadZone", &TouchControls::stickDeadZone);
    t.field("stickSprintThreshold", &TouchControls::stickSprintThreshold);
    t.field("sprintKey", &TouchControls::sprintKey);
    t.field("lookSensitivity", &TouchControls::lookSensitivity);
    t.field("lookPointerButton", &TouchControls::lookPointerButton);
    t.state("stickValue", &TouchControls::stickValue);
    t.state("lookDelta", &TouchControls::lookDelta);
    t.state("activeTouches", &TouchControls::activeTouches);
    t.op("OnTouch", &TouchControls::OnTouch);
    t.op("ReleaseAll", &TouchControls::ReleaseAll);
}

void TouchControls::Start() {
    // The default is built only when no stick, look area or button has been assigned, so a
    // hand-made layout is left alone.
    if (autoLayout && !moveStick && !lookArea && buttons.empty()) BuildDefaultLayout();
    for (size_t i = 0; i < buttons.size(); ++i) SetButtonLook(i);
    if (hideUntilTouched && !touched_) ShowControls(false);
}

// Hiding saves the alpha of each image and text and sets it to 0; the objects stay active. Hide
// must not run twice in a row, since the second pass would save the zeros as the alphas to
// restore.
void TouchControls::ShowControls(bool shown) {
    std::vector<eng::Image*> images;
    std::vector<eng::Text*> texts;
    gameObject().GetComponentsInChildren(images, true);
    gameObject().GetComponentsInChildren(texts, true);
    if (!shown) {
        hiddenAlpha_.clear();
        for (eng::Image* img : images) {
            hiddenAlpha_.emplace_back(eng::Ref<eng::Component>(img), img->color.a);
            img->color.a = 0;
        }
        for (eng::Text* t : texts) {
            hiddenAlpha_.emplace_back(eng::Ref<eng::Component>(t), t->color.a);
            t->color.a = 0;
        }
        return;
    }
    for (auto& [ref, alpha] : hiddenAlpha_) {
        if (auto* img = dynamic_cast<eng::Image*>(ref.get())) img->color.a = alpha;
        if (auto* t = dynamic_cast<eng::Text*>(ref.get())) t->color.a = alpha;
    }
    hiddenAlpha_.clear();
    // Start had already given the button images alpha 0 before they were saved, so the restored
    // value is 0 too. SetButtonLook sets the real one, which needs touched_ to be true by now;
    // OnTouch sets it first.
    for (size_t i = 0; i < buttons.size(); ++i) SetButtonLook(i);
}

void TouchControls::ApplyPlayerLayout() {
    const eng::UserSettings& user = engine().settings();
    if (layoutApplied_ && appliedLeftHanded_ == user.leftHanded && appliedButtonSize_ == user.buttonSize) return;
    if (!layoutApplied_) {
        // The layout as built or loaded is the right-handed, size-1 one.
        baseLayout_.clear();
        auto keep = [&](const eng::ObjectRef& ref, bool sized) {
            eng::GameObject* o = ref.get();
            eng::RectPlacement* rp = o ? o->GetComponent<eng::RectPlacement>() : nullptr;
            if (rp)
                baseLayout_.push_back({eng::Ref<eng::RectPlacement>(rp), rp->anchorMin, rp->anchorMax, rp->offset,
                                       rp->size, rp->pivot, sized});
        };
        keep(moveStick, true);
        keep(lookArea, false);
        for (const TouchButton& b : buttons) keep(b.object, true);
    }
    // Each pass starts from the saved base, not from the current placement, so changing hands or
    // size repeatedly does not add up.
    for (const BasePlacement& b : baseLayout_) {
        eng::RectPlacement* rp = b.placement.get();
        if (!rp) continue;
        rp->anchorMin = b.anchorMin;
        rp->anchorMax = b.anchorMax;
        rp->offset = b.offset;
        rp->pivot = b.pivot;
        rp->size = b.sized ? b.size * user.buttonSize : b.size;
        // The anchors swap roles as they mirror, which keeps min at or below max: a look area from
        // 0.45 to 1 becomes 0 to 0.55. A stick at anchor 0 with offset 200 goes to anchor 1 with
        // offset -200.
        if (user.leftHanded) {
            // Mirrored across the screen's middle: the stick goes right, the buttons left.
            rp->anchorMin.x = 1 - b.anchorMax.x;
            rp->anchorMax.x = 1 - b.anchorMin.x;
            rp->offset.x = -b.offset.x;
            rp->pivot.x = 1 - b.pivot.x;
        }
    }
    layoutApplied_ = true;
    appliedLeftHanded_ = user.leftHanded;
    appliedButtonSize_ = user.buttonSize;
}

void TouchControls::Update() {
    ApplyPlayerLayout();
    // The deltas of a frame are summed by the input; show what this frame reads.
    if (deltaFrame_ != engine().time().frameCount) lookDelta = {};
    // A hidden control panel (the vehicle's turn, a pause panel) lets go.
    if (!touches_.empty() && !eng::IsUnderShownCanvas(gameObject())) ReleaseAll();
}

void TouchControls::OnDisable() { ReleaseAll(); }

bool TouchControls::RectOf(const eng::ObjectRef& ref, eng::ScreenRect& out) const {
    const eng::GameObject* obj = ref.get();
    const eng::UiService* ui = engine().service<eng::UiService>();
    return obj && ui && eng::IsUnderShownCanvas(*obj) && ui->ScreenRectOf(*obj, out);
}

bool TouchControls::OnTouch(int32_t id, TouchPhase phase, float x, float y) {
    const eng::Vec2 p{x, y};
    // The revealing touch is not used up: once the controls are shown it goes on to the hit tests
    // below.
    if (!touched_ && phase == TouchPhase::Began) {
        touched_ = true;
        if (hideUntilTouched) ShowControls(true);
    }
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Active& a) { return a.id == id; });

    if (phase == TouchPhase::Began) {
        // The nested call erases the old entry and leaves `it` invalid; nothing further in this
        // branch uses it.
        if (it != touches_.end()) OnTouch(id, TouchPhase::Ended, x, y);  // a lost end: start over
        if (!isActiveAndEnabled()) return false;
        eng::ScreenRect r;
        // Buttons are tested before the look area because they may lie on top of it, as in the
        // default layout; the first match takes the touch.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (RectOf(buttons[i].object, r) && Contains(r, p)) {
                touches_.push_back({id, Control::Button, i, p});
                activeTouches = static_cast<int32_t>(touches_.size());
                // A toggle changes state when touched and ignores the lift: the first tap holds
                // it, the second lets go.
                if (buttons[i].toggle) PressButton(i, !buttons[i].held);
                else PressButton(i, true);
                return true;
            }
        if (RectOf(moveStick, r) && Contains(r, p)) {
            touches_.push_back({id, Control::Stick, 0, p});
            activeTouches = static_cast<int32_t>(touches_.size());
            SetStick(p);
            return true;
        }
        if (RectOf(lookArea, r) && Contains(r, p)) {
            touches_.push_back({id, Control::Look, 0, p});
            activeTouches = static_cast<int32_t>(touches_.size());
            if (lookPointerButton >= 0) engine().input().SetButton(kLayer, lookPointerButton, true);
            return true;
        }
        return false;
    }
    if (it == touches_.end()) return false;

    // Copied because the entry is erased below, before the switch reads its control and button.
    Active a = *it;
    if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
        if (a.control == Control::Stick) {
            SetStick(p);
        } else if (a.control == Control::Look) {
            const eng::UserSettings& user = engine().settings();
            // With k at 0.2 and no inversion, a finger going 10 pixels right and 5 up adds 2 to
            // the look x axis and 1 to y.
            const float k = lookSensitivity * user.lookTouch;
            const float dx = (p.x - a.last.x) * k;
            // Screen y runs down; looking up is positive (unless the player inverts it).
            const float dy = -(p.y - a.last.y) * k * user.LookYSign();
            eng::Input& in = engine().input();
            in.AddAxisDelta(kLayer, lookXAxis, dx);
            in.AddAxisDelta(kLayer, lookYAxis, dy);
            // Several moves can arrive in one frame; the first clears the previous frame's sum and
            // the rest add to it. The stamp keeps Update from clearing the sum in the same frame.
            if (deltaFrame_ != engine().time().frameCount) lookDelta = {};
            deltaFrame_ = engine().time().frameCount;
            lookDelta = lookDelta + eng::Vec2{dx, dy};
        }
        it->last = p;
        return true;
    }

    // Ended or Canceled.
    touches_.erase(it);
    activeTouches = static_cast<int32_t>(touches_.size());
    switch (a.control) {
        case Control::Stick: ReleaseStick(); break;
        case Control::Look: {
            // The ended touch is already erased, so only other fingers count; the look button
            // stays down until the last one lifts.
            const bool othersLook = std::any_of(touches_.begin(), touches_.end(),
                                                [](const Active& o) { return o.control == Control::Look; });
            if (lookPointerButton >= 0 && !othersLook) engine().input().SetButton(kLayer, lookPointerButton, false);
            break;
        }
        case Control::Button:
            if (!buttons[a.button].toggle && !ButtonHeldByOthers(a.button, id)) PressButton(a.button, false);
            break;
    }
    return true;
}

// The stick value is the finger's offset from the centre divided by half the shorter side, with y
// up and length at most 1. On a 260 by 260 stick reach is 130: 65 pixels right of centre gives
// (0.5, 0), while 195 above gives 1.5 and is cut to (0, 1).
void TouchControls::SetStick(eng::Vec2 p) {
    eng::ScreenRect r;
    if (!RectOf(moveStick, r) || r.w <= 0 || r.h <= 0) return;
    const eng::Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const float reach = std::min(r.w, r.h) * 0.5f;
    eng::Vec2 v{(p.x - centre.x) / reach, -(p.y - centre.y) / reach};
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len > 1) v = v * (1 / len);
    const float clamped = std::min(len, 1.0f);
    // Values past the dead zone are not rescaled, so the output starts at the dead zone's size,
    // not at 0.
    if (clamped < stickDeadZone) v = {};
    stickValue = v;
    eng::Input& in = engine().input();
    in.SetAxis(kLayer, moveXAxis, v.x);
    in.SetAxis(kLayer, moveYAxis, v.y);
    // Only the upward part counts: a full push at 45 degrees has v.y near 0.71 and does not reach
    // a threshold of 0.9. A threshold of 0 turns stick sprinting off.
    const bool sprint = stickSprintThreshold > 0 && v.y >= stickSprintThreshold;
    if (sprint != sprintHeld_ && !sprintKey.empty()) in.SetKey(kLayer, sprintKey, sprint);
    sprintHeld_ = sprint;
    // The knob follows v, not the finger, so it stops at the rim and sits at the centre inside the
    // dead zone.
    if (eng::GameObject* knob = moveKnob.get())
        if (const eng::UiService* ui = engine().service<eng::UiService>())
            ui->MovePivotTo(*knob, {centre.x + v.x * reach, centre.y - v.y * reach});
}

void TouchControls::ReleaseStick() {
    stickValue = {};
    eng::Input& in = engine().input();
    in.SetAxis(kLayer, moveXAxis, 0);
    in.SetAxis(kLayer, moveYAxis, 0);
    if (sprintHeld_ && !sprintKey.empty()) in.SetKey(kLayer, sprintKey, false);
    sprintHeld_ = false;
    // An offset of zero puts the knob back on its anchor, which the default layout sets at the
    // stick's centre.
    if (eng::GameObject* knob = moveKnob.get())
        if (eng::RectPlacement* rp = knob->GetComponent<eng::RectPlacement>()) rp->offset = {};
}

bool TouchControls::ButtonHeldByOthers(size_t index, int32_t exceptId) const {
    return std::any_of(touches_.begin(), touches_.end(), [&](const Active& a) {
        return a.id != exceptId && a.control == Control::Button && a.button == index;
    });
}

void TouchControls::PressButton(size_t index, bool down) {
    TouchButton& b = buttons[index];
    // Repeating the current state does nothing, so ReleaseAll can run over all buttons and a
    // second finger does not press the key again.
    if (b.held == down) return;
    b.held = down;
    eng::Input& in = engine().input();
    if (!b.key.empty()) in.SetKey(kLayer, b.key, down);
    if (b.pointerButton >= 0 && b.pointerButton <= 2) in.SetButton(kLayer, b.pointerButton, down);
    SetButtonLook(index);
}

void TouchControls::SetButtonLook(size_t index) {
    if (eng::GameObject* obj = buttons[index].object.get())
        if (eng::Image* img = obj->GetComponent<eng::Image>())
            img->color.a = (hideUntilTouched && !touched_) ? 0.0f : (buttons[index].held ? kHeldAlpha : kIdleAlpha);
}

void TouchControls::ReleaseAll() {
    // With the records gone, a later move or lift of these fingers finds no entry and OnTouch
    // returns false, so a resting finger must touch again. Toggles are let go below as well.
    touches_.clear();
    activeTouches = 0;
    ReleaseStick();
    if (lookPointerButton >= 0 && lookPointerButton <= 2) engine().input().SetButton(kLayer, lookPointerButton, false);
    for (size_t i = 0; i < buttons.size(); ++i) PressButton(i, false);
}

// ---------------------------------------------------------------------------
// Default layout, in reference pixels of a 1280 x 720 canvas: the stick at
// the bottom left, the look area over the right 55% of the screen, and the
// buttons over it in the bottom-right corner within thumb reach.

void TouchControls::BuildDefaultLayout() {
    if (!eng::RootCanvasOf(gameObject())) gameObject().AddComponent<eng::Canvas>();
    auto widget = [&](std::string_view name, eng::Transform* parent, eng::Vec2 anchorMin, eng::Vec2 anchorMax,
                      eng::Vec2 offset, eng::Vec2 size, eng::Color color) -> eng::GameObject& {
        eng::GameObject& o = engine().objects().Create(name, parent ? parent : &transform());
        eng::RectPlacement& rp = o.AddComponent<eng::RectPlacement>();
        rp.anchorMin = anchorMin;
        rp.anchorMax = anchorMax;
        rp.offset = offset;
        rp.size = size;
        eng::Image& img = o.AddComponent<eng::Image>();
        img.color = color;
        return o;
    };
    const eng::Color clear{1, 1, 1, 0};
    const eng::Color grey{1, 1, 1, kIdleAlpha};

    // A zero size with anchors spread from 0.45 to 1 fills that part of the screen, 576 to 1280 on
    // a 1280 wide canvas.
    eng::GameObject& look = widget("LookArea", nullptr, {0.45f, 0}, {1, 1}, {}, {}, clear);
    lookArea = &look;
    eng::GameObject& stick = widget("MoveStick", nullptr, {0, 1}, {0, 1}, {200, -200}, {260, 260}, grey);
    moveStick = &stick;
    eng::GameObject& knob = widget("Knob", &stick.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {110, 110}, grey);
    knob.GetComponent<eng::Image>()->raycastTarget = false;
    moveKnob = &knob;

    struct ButtonLayout {
        const char* name;
        const char* key;
        int32_t pointer;
        bool toggle;
        eng::Vec2 centre;  // from the bottom-right corner
        float size;
    };
    // An empty key or a pointer button of -1 sends nothing of that kind: Fire uses pointer button
    // 0 alone, and Zoom is the one toggle. Centres run left and up from the corner, so Fire's
    // (-130, -170) lies at (1150, 550) of 1280 by 720.
    static const ButtonLayout kButtons[] = {
        {"Fire", "", 0, false, {-130, -170}, 160},     {"Jump", "Space", -1, false, {-320, -90}, 100},
        {"Crouch", "C", -1, false, {-320, -220}, 100}, {"Zoom", "Z", -1, true, {-130, -340}, 100},
        {"Reload", "R", -1, false, {-260, -360}, 100}, {"Grenade", "G", -1, false, {-390, -360}, 100},
        {"Use", "E", -1, false, {-80, -470}, 90},      {"Camera", "V", -1, false, {-200, -480}, 90},
    };
    for (const ButtonLayout& s : kButtons) {
        eng::GameObject& o = widget(s.name, nullptr, {1, 1}, {1, 1}, s.centre, {s.size, s.size}, grey);
        // A caption, so a player can tell the buttons apart.
        eng::GameObject& caption = engine().objects().Create("Label", &o.transform());
        eng::RectPlacement& cr = caption.AddComponent<eng::RectPlacement>();
        cr.anchorMin = {0, 0};
        cr.anchorMax = {1, 1};
        // Anchors at 0 and 1 with no extra size make the caption cover its button, also after the
        // button is scaled.
        cr.size = {0, 0};
        eng::Text& text = caption.AddComponent<eng::Text>();
        text.text = s.name;
        text.fontSize = s.size >= 150 ? 30 : 20;
        text.alignment = eng::TextAlign::MiddleCenter;
        text.color = {1, 1, 1, 0.85f};
        TouchButton b;
        b.name = s.name;
        b.object = &o;
        b.key = s.key;
        b.pointerButton = s.pointer;
        b.toggle = s.toggle;
        buttons.push_back(std::move(b));
    }
}

}  // namespace touch
