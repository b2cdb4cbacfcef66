/*
 * Flattens the canvas trees into one widget list in draw order, read forwards to draw and
 * backwards to find what a click hits, so the widget drawn last wins. AfterLateUpdate drives a
 * frame: it clamps values, runs the immediate-mode pass, handles pad presses, leftover clicks and
 * the slider drag, then lays the widgets out again and builds the draw list. That late layout
 * matters because clicks and OnGUI may change what is shown. The pad focus is chosen at the end of
 * a step and used by the next one.
 */
#include "platform/services/ui/ui_service.h"

#include <algorithm>

#include "platform/services/ui/button.h"
#include "platform/services/ui/canvas.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/slider.h"
#include "platform/services/ui/text.h"

namespace eng {

// The names end up as "kind" in WidgetsJson. Without a default case, a compiler can warn when a
// new kind is not handled; the final return covers values outside the enum.
const char* WidgetKindName(WidgetKind k) {
    switch (k) {
        case WidgetKind::Image: return "Image";
        case WidgetKind::Text: return "Text";
        case WidgetKind::Slider: return "Slider";
        case WidgetKind::Button: return "Button";
    }
    return "?";
}

namespace {

// Null at the top of the hierarchy, which is what ends the climb in ClickAt when no canvas root
// stops it first.
GameObject* ParentOf(const GameObject& o) {
    Transform* p = o.transform().parent();
    return p ? &p->gameObject() : nullptr;
}

// Canvases that start a widget tree and are shown, in draw order, into
// `roots` (a buffer kept by the caller: this runs every frame). A level has a
// handful of canvases, so a stable insertion sort does, where stable_sort
// would allocate its scratch buffer every call.
void RootCanvases(const Engine& engine, std::vector<Canvas*>& roots) {
    engine.objects().FindAll(roots);
    // A canvas that has another canvas as its root is dropped, since Walk reaches its objects from
    // that root and would otherwise list their widgets twice.
    std::erase_if(roots, [](const Canvas* c) { return !c->enabled() || RootCanvasOf(c->gameObject()) != c; });
    // The strict comparison leaves equal orders as FindAll gave them: A(1), B(0), C(1) becomes B,
    // A, C.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t j = i; j > 0 && roots[j]->sortingOrder < roots[j - 1]->sortingOrder; --j)
            std::swap(roots[j], roots[j - 1]);
}

// Lists an object's own widgets before descending, so children land on top of their parent. An
// inactive object or a disabled canvas ends the whole branch. The scale is the root canvas's and
// goes down unchanged, even through nested canvases.
void Walk(const GameObject& o, const ScreenRect& parentRect, float scale, bool isRoot, std::vector<WidgetInfo>& out) {
    if (!o.activeInHierarchy()) return;
    if (const Canvas* c = o.GetComponent<Canvas>(); c && !c->enabled()) return;
    ScreenRect rect = parentRect;
    // A placement on the root object is ignored, so the root keeps the screen rectangle. An object
    // without one hands its parent's rectangle on to its children.
    if (!isRoot)
        if (const RectPlacement* rp = o.GetComponent<RectPlacement>()) rect = rp->Place(parentRect, scale);
    for (const auto& comp : o.components()) {
        Component* c = comp.get();
        if (!c->enabled()) continue;
        if (dynamic_cast<Image*>(c)) out.push_back({WidgetKind::Image, c, rect, scale});
        else if (dynamic_cast<Text*>(c)) out.push_back({WidgetKind::Text, c, rect, scale});
        else if (dynamic_cast<Slider*>(c)) out.push_back({WidgetKind::Slider, c, rect, scale});
        else if (dynamic_cast<Button*>(c)) out.push_back({WidgetKind::Button, c, rect, scale});
    }
    for (const GameObject* child : o.transform().children()) Walk(*child, rect, scale, false, out);
}

// Sliders and buttons take clicks even when not interactable, so a disabled one still shields what
// lies beneath it.
bool TakesClicks(const WidgetInfo& w) {
    switch (w.kind) {
        case WidgetKind::Image: return static_cast<const Image*>(w.component)->raycastTarget;
        case WidgetKind::Text: return static_cast<const Text*>(w.component)->raycastTarget;
        case WidgetKind::Slider:
        case WidgetKind::Button: return true;
    }
    return false;
}

Json RectJson(const ScreenRect& r) { return Json::array({r.x, r.y, r.w, r.h}); }

}  // namespace

// Sizes below 1 are raised to 1, so a window reporting 0x0 gives a 1x1 screen and layout has no
// zero dimension to work with.
void UiService::SetScreenSize(int width, int height) {
    screenW_ = std::max(1, width);
    screenH_ = std::max(1, height);
    gui_.SetScreenSize(screenW_, screenH_);
}

// Works in local buffers, so a query made in the middle of a step leaves widgets_ and canvases_
// untouched.
std::vector<WidgetInfo> UiService::CollectWidgets() const {
    std::vector<WidgetInfo> out;
    std::vector<Canvas*> canvases;
    CollectWidgets(out, canvases);
    return out;
}

void UiService::CollectWidgets(std::vector<WidgetInfo>& out, std::vector<Canvas*>& canvases) const {
    out.clear();
    const ScreenRect screen{0, 0, static_cast<float>(screenW_), static_cast<float>(screenH_)};
    RootCanvases(engine_, canvases);
    for (const Canvas* root : canvases) Walk(root->gameObject(), screen, root->ScaleFor(screenSize()), true, out);
}

// Climbs from the object to its root canvas, then applies the placements from the top down,
// because each needs its parent's finished rectangle. For the root itself the chain is empty and
// the result is the screen. Activity is not tested here, and `out` is left alone on failure.
bool UiService::ScreenRectOf(const GameObject& obj, ScreenRect& out) const {
    const Canvas* root = RootCanvasOf(obj);
    if (!root) return false;
    std::vector<const GameObject*> chain;
    for (const GameObject* o = &obj; o != &root->gameObject(); o = ParentOf(*o)) chain.push_back(o);
    const float scale = root->ScaleFor(screenSize());
    ScreenRect r{0, 0, static_cast<float>(screenW_), static_cast<float>(screenH_)};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (const RectPlacement* rp = (*it)->GetComponent<RectPlacement>()) r = rp->Place(r, scale);
    out = r;
    return true;
}

bool UiService::PivotOf(const GameObject& obj, Vec2& out) const {
    ScreenRect r;
    if (!ScreenRectOf(obj, r)) return false;
    const RectPlacement* rp = obj.GetComponent<RectPlacement>();
    const Vec2 pivot = rp ? rp->pivot : Vec2{0.5f, 0.5f};
    // A rectangle at (100, 50) sized 200x40 with pivot (0, 1) gives (100, 90), its bottom-left
    // corner.
    out = {r.x + pivot.x * r.w, r.y + pivot.y * r.h};
    return true;
}

// Solves Place for the offset: it finds where the pivot would sit without one and stores the
// remaining distance in reference pixels. Failure leaves the placement unchanged.
bool UiService::MovePivotTo(GameObject& obj, Vec2 screenPoint) const {
    RectPlacement* rp = obj.GetComponent<RectPlacement>();
    const Canvas* root = RootCanvasOf(obj);
    if (!rp || !root || &root->gameObject() == &obj) return false;
    ScreenRect parent;
    // The object is under a root canvas but is not that root, so it has a parent to dereference.
    if (!ScreenRectOf(*ParentOf(obj), parent)) return false;
    const float scale = root->ScaleFor(screenSize());
    // Where the pivot sits with a zero offset (see RectPlacement::Place).
    const float refX = parent.x + (rp->anchorMin.x + rp->pivot.x * (rp->anchorMax.x - rp->anchorMin.x)) * parent.w;
    const float refY = parent.y + (rp->anchorMin.y + rp->pivot.y * (rp->anchorMax.y - rp->anchorMin.y)) * parent.h;
    // Place multiplies the offset by the scale, so it is divided out here: at scale 2, moving from
    // 400 to 500 stores 50.
    rp->offset = {(screenPoint.x - refX) / scale, (screenPoint.y - refY) / scale};
    return true;
}

// Lays the widgets out afresh, so a second click in the same frame sees what the first one
// changed. Walking backwards finds the top-most widget first; those that take no clicks are passed
// over.
const Component* UiService::HitTest(Vec2 p) const {
    const std::vector<WidgetInfo> widgets = CollectWidgets();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if (TakesClicks(*it) && it->rect.Contains(p)) return it->component;
    return nullptr;
}

// Records the slider without changing its value; the drag code in AfterLateUpdate sets that later
// in the same step. False lets the caller pass the click on to ClickAt.
bool UiService::StartSliderDrag(Vec2 p) {
    const Component* hit = HitTest(p);
    auto* slider = dynamic_cast<const Slider*>(hit);
    if (!slider || !slider->followsPointer || !slider->interactable) return false;
    draggedSlider_ = const_cast<Slider*>(slider);  // the service owns the widgets' state
    return true;
}

Button* UiService::ClickAt(Vec2 p) {
    const Component* hit = HitTest(p);
    if (!hit) return nullptr;
    // The click goes to the nearest button at or above what it hit, within
    // the same canvas tree.
    const Canvas* root = RootCanvasOf(hit->gameObject());
    Button* button = nullptr;
    for (const GameObject* o = &hit->gameObject(); o; o = ParentOf(*o)) {
        // A disabled button is skipped and the climb goes on to its parents, whereas a
        // non-interactable one ends the climb and the click does nothing.
        if (Button* b = o->GetComponent<Button>(); b && b->enabled()) {
            button = b;
            break;
        }
        // Tested after the root's own button, so a button on the canvas object itself can still be
        // found.
        if (root && o == &root->gameObject()) break;
    }
    if (!button || !button->interactable) return nullptr;
    std::string err;
    ClickButton(*button, err);  // binding failures are logged there
    return button;
}

// Gathers the components first and calls them afterwards, so OnGUI does not run inside the object
// iteration.
void UiService::RunGuiPass(std::vector<UiDrawItem>& out) {
    std::vector<Component*>& callees = guiCallees_;
    callees.clear();
    for (const TypeInfo* kind : TypeRegistry::Global().all())
        if (kind->hasOnGUI) engine_.objects().ForEachComponent(*kind, [&](Component* c) { callees.push_back(c); });
    // The components were collected kind by kind; sorting by serial mixes the kinds again, so the
    // order does not depend on the type registry.
    std::sort(callees.begin(), callees.end(),
              [](const Component* a, const Component* b) { return a->serial() < b->serial(); });
    gui_.BeginPass(engine_.input(), screenW_, screenH_, out);
    bool covered = false;
    for (UiOverlay* o : overlays_) {
        // Overlays share owner 0, while each component below passes its own serial.
        gui_.BeginOwner(0);
        o->OnOverlayGUI(gui_);
        covered = covered || o->CoversScreen();
    }
    // Done after the last overlay has run, so that a covering overlay does not take clicks from
    // the overlays behind it in the list.
    if (covered) gui_.UseAllClicks();
    // Marks where the overlays' items end. With overlay items A, B and panel items C, D, E the
    // count is 2, and the rotation below turns the list into C, D, E, A, B.
    const size_t overlayItems = gui_.itemCount();
    for (Component* c : callees) {
        // An earlier OnGUI may have hidden this one.
        if (!c->isActiveAndEnabled()) continue;
        gui_.BeginOwner(c->serial());
        c->OnGUI();
    }
    gui_.EndPass();
    // The overlays were drawn first for their clicks; they show on top.
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(overlayItems), out.end());
}

// Adding an overlay twice keeps its first place. Overlays run in the order they were added, so
// earlier ones see the clicks first.
void UiService::AddOverlay(UiOverlay& overlay) {
    if (std::find(overlays_.begin(), overlays_.end(), &overlay) == overlays_.end()) overlays_.push_back(&overlay);
}

void UiService::RemoveOverlay(UiOverlay& overlay) { std::erase(overlays_, &overlay); }

// Asks the overlays at the time of the call instead of remembering the last pass.
bool UiService::screenCovered() const {
    return std::any_of(overlays_.begin(), overlays_.end(), [](const UiOverlay* o) { return o->CoversScreen(); });
}

void UiService::WriteWidgetItems(const std::vector<WidgetInfo>& widgets, std::vector<UiDrawItem>& out) const {
    // The previous frame's items are overwritten in place (see ResetKeepingBuffers);
    // the caller trims the list once the immediate-mode items follow.
    if (out.size() < widgets.size()) out.resize(widgets.size());
    for (size_t i = 0; i < widgets.size(); ++i) {
        const WidgetInfo& w = widgets[i];
        UiDrawItem& item = out[i];
        // Each case below sets just the fields of its kind, so the reset keeps a slot that held a
        // text last frame from passing its old values to a button.
        ResetKeepingBuffers(item);
        item.rect = w.rect;
        item.objectSerial = w.component->gameObject().serial();
        switch (w.kind) {
            case WidgetKind::Image: {
                const auto* img = static_cast<const Image*>(w.component);
                item.kind = UiDrawKind::Rect;
                item.color = img->color;
                item.picture = img->picture;
                item.pictureShapes = pictures_.Find(img->picture);
                // Clamped again because OnGUI or a click may have written the fill after ClampFill
                // ran this frame.
                item.fill = Clamp01(img->fillAmount);
                item.fillMethod = img->fillMethod;
                item.fillOrigin = img->fillOrigin;
                break;
            }
            case WidgetKind::Text: {
                const auto* txt = static_cast<const Text*>(w.component);
                item.kind = UiDrawKind::Text;
                item.color = txt->color;
                item.text = txt->text;
                // Font size goes from reference to screen pixels: 14 at scale 1.5 draws at 21.
                item.fontSize = txt->fontSize * w.scale;
                item.align = txt->alignment;
                break;
            }
            case WidgetKind::Slider: {
                const auto* s = static_cast<const Slider*>(w.component);
                item.kind = UiDrawKind::Slider;
                item.color = s->color;
                item.value01 = s->normalizedValue();
                item.state = s->interactable ? UiButtonState::Normal : UiButtonState::Disabled;
                break;
            }
            case WidgetKind::Button: {
                const auto* b = static_cast<const Button*>(w.component);
                item.kind = UiDrawKind::Button;
                // The item carries no caption; a Text on the button or below it is a widget with
                // an item of its own.
                item.state = b->interactable ? UiButtonState::Normal : UiButtonState::Disabled;
                break;
            }
        }
    }
}

Json UiService::WidgetsJson() const {
    Json list = Json::array();
    for (const WidgetInfo& w : CollectWidgets()) {
        const GameObject& obj = w.component->gameObject();
        Json e{{"kind", WidgetKindName(w.kind)},
               {"path", ObjectPathOf(obj)},
               {"object", "#" + std::to_string(obj.serial())},
               {"rect", RectJson(w.rect)}};
        switch (w.kind) {
            case WidgetKind::Image: {
                const auto* img = static_cast<const Image*>(w.component);
                e["fill"] = Clamp01(img->fillAmount);
                e["picture"] = img->picture;
                break;
            }
            case WidgetKind::Text: e["text"] = static_cast<const Text*>(w.component)->text; break;
            case WidgetKind::Slider: {
                const auto* s = static_cast<const Slider*>(w.component);
                e["value"] = s->value;
                e["min"] = s->minValue;
                e["max"] = s->maxValue;
                break;
            }
            // The first enabled Text found names the button; without one the entry has no "text"
            // key.
            case WidgetKind::Button: {
                e["interactable"] = static_cast<const Button*>(w.component)->interactable;
                // The caption, so scripts can tell buttons apart.
                for (const Text* t : obj.GetComponentsInChildren<Text>())
                    if (t->enabled()) {
                        e["text"] = t->text;
                        break;
                    }
                break;
            }
        }
        list.push_back(std::move(e));
    }
    return list;
}

void UiService::AfterLateUpdate(double) {
    // Values written directly (scene data, the console) are put back in range
    // once per frame, before anything reads them for drawing.
    // Runs every frame: the lists are members so their buffers are reused.
    engine_.objects().FindAll(images_);
    for (Image* img : images_) img->ClampFill();
    engine_.objects().FindAll(sliders_);
    for (Slider* s : sliders_) s->ClampValue();

    // Read once before the pass, so the panels and ClickPadWidgets work from the same answer even
    // if an OnGUI call pauses the game.
    const bool navigating = MenusUp();
    const Gamepad& pad = engine_.gamepad();
    // A widgetSerial of 0 marks a focus on an immediate-mode control, identified by guiId; other
    // values name a widget's object.
    const bool focusOnGui = navigating && padFocus_.has() && padFocus_.current().widgetSerial == 0;
    gui_.SetPad(&pad, navigating, focusOnGui ? &padFocus_.current().guiId : nullptr);
    RunGuiPass(guiItems_);
    ClickPadWidgets(navigating);
    // These are the clicks that no overlay or panel used. A draggable slider gets the first
    // chance, so pressing it does not also click a button it sits in.
    for (Vec2 p : gui_.UnusedClicks())
        if (!StartSliderDrag(p)) ClickAt(p);
    // Runs in the frame of the press too, so a single click already moves the value.
    if (Slider* s = draggedSlider_.get()) {
        ScreenRect r;
        // Releasing the button, hiding the slider or losing its canvas ends the drag. The width
        // test also keeps the division below from dividing by zero.
        if (engine_.input().GetButton(0) && s->isActiveAndEnabled() && ScreenRectOf(s->gameObject(), r) && r.w > 0) {
            // With the slider at x 100 and 200 wide, a pointer at 150 gives 0.25, which in a range
            // of 0..8 is 2. Beyond either end the value stays at that end.
            const float t = Clamp01((engine_.input().pointerPosition().x - r.x) / r.w);
            s->SetValue(s->minValue + t * (s->maxValue - s->minValue));
        } else {
            draggedSlider_ = nullptr;
        }
    }

    // Collected after the clicks and the drag; UpdatePadFocus below relies on this list as well.
    CollectWidgets(widgets_, canvases_);
    WriteWidgetItems(widgets_, drawList_);
    // Copied, not moved, into items kept from the last frame, so both lists
    // keep their text buffers and a steady panel allocates nothing.
    drawList_.resize(widgets_.size() + guiItems_.size());
    // With 3 widgets and 2 immediate-mode items the list is resized to 5 and the copies fill slots
    // 3 and 4. The resize also drops leftovers of a longer previous frame.
    std::copy(guiItems_.begin(), guiItems_.end(), drawList_.begin() + static_cast<std::ptrdiff_t>(widgets_.size()));

    // What the clicks changed (a panel opened, time stopped) decides the
    // focus and whether the pad drives the rig next frame.
    const bool navigatingNow = MenusUp();
    engine_.gamepad().SetMenuMode(navigatingNow);
    UpdatePadFocus(navigatingNow);
    if (navigatingNow && padFocus_.has() && engine_.input().lastDevice() == InputDevice::Gamepad) {
        // Appended last, so the outline is drawn over the overlays too.
        UiDrawItem& f = drawList_.emplace_back();
        f.kind = UiDrawKind::Focus;
        f.rect = padFocus_.current().rect;
        f.color = {1.0f, 0.85f, 0.25f, 1.0f};
    }
}

// Either condition is enough: a paused game counts even with a player present, while slow motion
// with a player does not.
bool UiService::MenusUp() const { return engine_.timeScale() == 0 || !engine_.objects().AnyWithTag("Player"); }

// Works with the focus chosen at the end of the previous step, which is the one the player saw
// when pressing.
void UiService::ClickPadWidgets(bool navigating) {
    const Gamepad& pad = engine_.gamepad();
    if (!pad.anyWentDown()) return;
    std::string err;
    if (navigating && pad.WentDown(GamepadButton::A) && padFocus_.has() && padFocus_.current().widgetSerial != 0 &&
        !gui_.padButtonUsed(GamepadButton::A)) {
        // The focus holds a serial, not a pointer, so the object is looked up again in case it has
        // gone since.
        const std::string path = "#" + std::to_string(padFocus_.current().widgetSerial);
        if (GameObject* o = engine_.objects().FindByPath(path))
            if (Button* b = o->GetComponent<Button>(); b && b->interactable) ClickButton(*b, err);
        // The press is spent even if nothing was clicked, so "a" does not go on to a button bound
        // to it.
        return;
    }
    // Bound buttons: the top-most shown one of last frame's widgets; the list
    // is collected afresh, since pointer clicks may have changed what shows.
    const std::vector<WidgetInfo> widgets = CollectWidgets();
    for (size_t i = 0; i < static_cast<size_t>(GamepadButton::Count); ++i) {
        const auto b = static_cast<GamepadButton>(i);
        // A press that a panel control already took must not click a widget as well.
        if (!pad.WentDown(b) || gui_.padButtonUsed(b)) continue;
        // Non-interactable buttons do not match, so an interactable one further down with the same
        // binding can still be clicked.
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
            if (it->kind != WidgetKind::Button) continue;
            auto* button = static_cast<Button*>(it->component);
            if (button->interactable && button->padButton == GamepadButtonName(b)) {
                ClickButton(*button, err);
                return;  // one press, one click: the click may change what shows
            }
        }
    }
}

// Rebuilds the candidates from this step's controls and widgets_, so it must run after both are up
// to date. Leaving the menus clears the focus.
void UiService::UpdatePadFocus(bool navigating) {
    padNavigating_ = navigating;
    if (!navigating) {
        padFocus_.Clear();
        return;
    }
    focusCandidates_.clear();
    // Controls carry an id and serial 0, widgets an empty id and their object's serial; the later
    // test on widgetSerial depends on this.
    for (const Gui::Control& c : gui_.controls()) focusCandidates_.push_back({c.rect, c.id, 0, c.slider});
    for (const WidgetInfo& w : widgets_) {
        if (w.kind != WidgetKind::Button || !static_cast<const Button*>(w.component)->interactable) continue;
        // The centre decides: a button from x 100 to 180 stays a candidate under a box that ends
        // at 130, since its centre is at 140.
        const Vec2 centre{w.rect.x + w.rect.w * 0.5f, w.rect.y + w.rect.h * 0.5f};
        bool covered = false;
        for (const ScreenRect& box : gui_.boxes()) covered = covered || box.Contains(centre);
        if (!covered)
            focusCandidates_.push_back({w.rect,
                                        {},
                                        w.component->gameObject().serial(),
                                        false,
                                        static_cast<const Button*>(w.component)->padFocusFirst});
    }
    const Gamepad& pad = engine_.gamepad();
    std::optional<FocusMove> move;
    // When the pad has just moved a slider, the same press must not move the focus away from it.
    if (!gui_.padSliderMoved()) {
        if (pad.WentDown(GamepadButton::DpadUp)) move = FocusMove::Up;
        else if (pad.WentDown(GamepadButton::DpadDown)) move = FocusMove::Down;
        else if (pad.WentDown(GamepadButton::DpadLeft)) move = FocusMove::Left;
        else if (pad.WentDown(GamepadButton::DpadRight)) move = FocusMove::Right;
    }
    // Called without a move as well, so the focus is given the current candidates in every step
    // with menus up.
    padFocus_.Update(focusCandidates_, move);
}

}  // namespace eng
