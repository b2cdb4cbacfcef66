// UiService: lays out the retained widgets, routes pointer clicks to buttons,
// runs the immediate-mode pass and publishes one draw list per frame.
//
// Once per frame, after LateUpdate (so texts and fills written in Update and
// LateUpdate are current), in this order:
//   1. the immediate-mode pass: first the overlays (ui_overlay.h), then
//      OnGUI() of every enabled component whose kind overrides it, in scene
//      order (see gui.h); its controls see this frame's clicks first, since
//      they are drawn over the widgets; while an overlay covers the screen,
//      clicks it did not use go nowhere;
//   2. every click the pass did not use goes to the top-most widget under it
//      that takes clicks; when that widget is, or sits inside, a Button, the
//      button is clicked (ClickButton); a non-interactable button swallows
//      the click;
//   3. the draw list is rebuilt: the widgets back to front, then the
//      immediate-mode items, then the overlays' items on top.
// Gamepad (gamepad.h, pad_focus.h): while menus are up (time stands still,
// or no object tagged "Player" is in play) the pad has a focus among the
// shown buttons and immediate-mode controls, the d-pad moves it and "a"
// presses it; widgets under an immediate-mode box cannot take it. At any
// time a pad button that a shown button names (Button::padButton, or the
// `pad` of an immediate-mode Button) clicks it. The focus is drawn as an
// outline (UiDrawKind::Focus) while the pad is the input in use.
//
// Operations called by a click run inside this step, so what they change
// shows in the draw list of the same frame.
//
// Draw order: canvases by sortingOrder (ties by scene order), within a canvas
// parents before children and earlier siblings before later ones; within an
// object its widget components in the order they were added. Later is on top.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/ui/gui.h"
#include "platform/services/ui/pad_focus.h"
#include "platform/services/ui/picture_catalog.h"
#include "platform/services/ui/ui_overlay.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class Button;
class Canvas;
class Image;
class Slider;

enum class WidgetKind : uint8_t { Image, Text, Slider, Button };
const char* WidgetKindName(WidgetKind k);

// One shown widget with its place on screen, in draw order.
struct WidgetInfo {
    WidgetKind kind;
    Component* component;
    ScreenRect rect;  // screen pixels
    float scale;      // screen pixels per reference pixel of its canvas
};

class UiService : public EngineService {
public:
    explicit UiService(Engine& engine) : engine_(engine) {}

    // The window keeps this in step with its drawable size; 1280x720 until then.
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    Vec2 screenSize() const { return {static_cast<float>(screenW_), static_cast<float>(screenH_)}; }

    // Every shown widget, laid out for the current screen size, in draw order.
    std::vector<WidgetInfo> CollectWidgets() const;
    // The widget list as the console shows it (see docs/ui.md).
    Json WidgetsJson() const;
    // Screen rectangle of an object under a canvas; false when it has none.
    bool ScreenRectOf(const GameObject& obj, ScreenRect& out) const;
    // Screen position of an object's pivot (the centre without a placement).
    bool PivotOf(const GameObject& obj, Vec2& out) const;
    // Moves an object's placement so its pivot lands on `screenPoint`, keeping
    // its size and anchors (e.g. a claim button onto the day slot it is for).
    // False when the object has no RectPlacement or is a canvas root.
    bool MovePivotTo(GameObject& obj, Vec2 screenPoint) const;

    // Clicks what a pointer press at `p` (screen pixels) would click. Returns
    // the button clicked, or null when the click hit no interactable button.
    Button* ClickAt(Vec2 p);
    // The widget that would take a click at `p`, or null.
    const Component* HitTest(Vec2 p) const;
    // A click on a followsPointer slider starts dragging it; true if it did.
    bool StartSliderDrag(Vec2 p);

    Gui& gui() { return gui_; }
    // Overlays are not owned; one must stay alive while it is added (a
    // service of the same engine does).
    void AddOverlay(UiOverlay& overlay);
    void RemoveOverlay(UiOverlay& overlay);
    // An overlay covers the screen: nothing beneath it should take a touch.
    bool screenCovered() const;
    // Pictures that Image widgets name; see picture_catalog.h.
    PictureCatalog& pictures() { return pictures_; }
    const PictureCatalog& pictures() const { return pictures_; }
    // The gamepad's focus (has() is false while it has none) and whether
    // menus were up in the last UI step.
    const PadFocus& padFocus() const { return padFocus_; }
    bool padNavigating() const { return padNavigating_; }

    // Draw list of the last UI step.
    const std::vector<UiDrawItem>& drawList() const { return drawList_; }

    void AfterLateUpdate(double dt) override;

private:
    void RunGuiPass(std::vector<UiDrawItem>& out);
    bool MenusUp() const;
    // The pad's presses on widgets: "a" on the focused button, and buttons
    // that name a pad button that went down and no panel control took.
    void ClickPadWidgets(bool navigating);
    void UpdatePadFocus(bool navigating);
    // Widgets into `out`, with `canvases` as scratch; both are cleared first.
    void CollectWidgets(std::vector<WidgetInfo>& out, std::vector<Canvas*>& canvases) const;
    // Replaces `out` with the widgets' draw items, reusing its items' buffers.
    void WriteWidgetItems(const std::vector<WidgetInfo>& widgets, std::vector<UiDrawItem>& out) const;

    Engine& engine_;
    int screenW_ = 1280, screenH_ = 720;
    Gui gui_;
    PictureCatalog pictures_;
    std::vector<UiDrawItem> drawList_;
    std::vector<UiDrawItem> guiItems_;
    // Per-frame scratch lists, kept so a steady frame allocates nothing.
    std::vector<Image*> images_;
    std::vector<Slider*> sliders_;
    Ref<Slider> draggedSlider_;  // a followsPointer slider held under button 0
    std::vector<Component*> guiCallees_;
    std::vector<UiOverlay*> overlays_;
    std::vector<Canvas*> canvases_;
    std::vector<WidgetInfo> widgets_;
    PadFocus padFocus_;
    bool padNavigating_ = false;
    std::vector<FocusCandidate> focusCandidates_;
};

}  // namespace eng
