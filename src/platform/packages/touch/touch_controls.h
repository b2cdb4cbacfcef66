// TouchControls: the on-screen controls of a phone, as widgets of the UI
// service, read by the game as ordinary named axes, keys and pointer
// buttons on the Touch input layer:
//   - a move stick: "Horizontal" / "Vertical" in [-1, 1] while a finger
//     holds it (pushed past `stickSprintThreshold` forwards it also holds the
//     sprint key);
//   - a look area: dragging adds "Mouse X" / "Mouse Y" deltas (screen pixels
//     times `lookSensitivity`, up positive) and may hold a pointer button
//     (the orbit camera reads button 0 while dragging);
//   - buttons that hold a key or a pointer button while touched (or toggle
//     it on each tap).
// The player's settings apply on top: the touch look sensitivity and
// invert-Y scale the look deltas, and the left-handed layout and button size
// mirror and resize the widgets as soon as they change.
// The window layer feeds finger and mouse events through OnTouch in screen
// pixels (origin top-left, y down, the UI service's screen space); tests and
// the console call it the same way. A touch belongs to the control it began
// on until it ends, so a finger sliding off the fire button keeps firing.
//
// With `autoLayout` set and no widgets given, Start builds the default
// layout under its own object (a Canvas is added when there is none). The
// default keys must stay in step with FpsInput's default bindings
// (src/platform/packages/shooter/fps_input.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/ui_types.h"

namespace touch {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct TouchButton {
    std::string name;            // for the console and the widget list
    eng::ObjectRef object;       // the widget (an object with a RectPlacement, usually an Image)
    std::string key;             // key held while touched; empty: none
    int32_t pointerButton = -1;  // pointer button held while touched; -1: none
    bool toggle = false;         // each tap flips the hold instead

    bool held = false;  // run time: the key or button is down

    static void Describe(eng::RecordBuilder<TouchButton>& r);
};

class TouchControls : public eng::Component {
public:
    // ---- Widgets
    eng::ObjectRef moveStick;          // the stick's base; its rectangle is the stick's reach
    eng::ObjectRef moveKnob;           // optional: follows the finger inside the base
    eng::ObjectRef lookArea;           // the drag area for looking
    std::vector<TouchButton> buttons;  // tested before the stick and the look area
    bool autoLayout = true;
    // Keep the controls invisible until the first touch, so a desktop player
    // with a mouse and keyboard sees the view; they still work while hidden.
    bool hideUntilTouched = false;

    // ---- Mapping
    std::string moveXAxis = "Horizontal";
    std::string moveYAxis = "Vertical";
    std::string lookXAxis = "Mouse X";
    std::string lookYAxis = "Mouse Y";
    float stickDeadZone = 0.1f;         // share of the reach that reads as 0
    float stickSprintThreshold = 0.9f;  // forward push that holds `sprintKey`; 0 never
    std::string sprintKey = "Left Shift";
    float lookSensitivity = 0.12f;   // axis units per screen pixel of drag
    int32_t lookPointerButton = -1;  // held while dragging the look area; -1: none

    // ---- Run-time state
    eng::Vec2 stickValue;  // x right, y forward, each -1..1
    eng::Vec2 lookDelta;   // the look deltas added since the last frame, axis units
    int32_t activeTouches = 0;

    static void Describe(eng::TypeBuilder<TouchControls>& t);
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // One touch event; true when a control took it (Began) or owns it.
    bool OnTouch(int32_t id, TouchPhase phase, float x, float y);
    // Lets go of every touch and every input this component holds.
    void ReleaseAll();

private:
    bool touched_ = false;
    std::vector<std::pair<eng::Ref<eng::Component>, float>> hiddenAlpha_;  // widget alphas while hidden
    void ShowControls(bool shown);
    enum class Control : uint8_t { Stick, Look, Button };
    struct Active {
        int32_t id;
        Control control;
        size_t button = 0;
        eng::Vec2 last;
    };

    void BuildDefaultLayout();
    // The player's left-handed layout and button size (UserSettings), put
    // over the layout as first seen whenever either changes.
    void ApplyPlayerLayout();
    struct BasePlacement {
        eng::Ref<eng::RectPlacement> placement;
        eng::Vec2 anchorMin, anchorMax, offset, size, pivot;
        bool sized;  // scales with the button size (the look area does not)
    };
    std::vector<BasePlacement> baseLayout_;
    bool layoutApplied_ = false;
    bool appliedLeftHanded_ = false;
    float appliedButtonSize_ = 1;
    bool RectOf(const eng::ObjectRef& obj, eng::ScreenRect& out) const;
    void SetStick(eng::Vec2 screenPoint);
    void ReleaseStick();
    void PressButton(size_t index, bool down);
    bool ButtonHeldByOthers(size_t index, int32_t exceptId) const;
    void SetButtonLook(size_t index);

    std::vector<Active> touches_;
    int64_t deltaFrame_ = -1;
    bool sprintHeld_ = false;
};

}  // namespace touch

template <>
struct eng::EnumNames<touch::TouchPhase> {
    using P = touch::TouchPhase;
    static constexpr std::pair<const char*, P> items[] = {{"Began", P::Began},
                                                          {"Moved", P::Moved},
                                                          {"Stationary", P::Stationary},
                                                          {"Ended", P::Ended},
                                                          {"Canceled", P::Canceled}};
};
