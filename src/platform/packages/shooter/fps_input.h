// FpsInput: the rig's controls, read once per frame from the engine's input
// (every source layer at once: keyboard, touch controls, console, autopilot).
// Other rig components read the sampled values through Sample(), which reads
// the engine input on first use in a frame, so the order in which the engine
// runs the rig's components within a frame does not matter.
//
// Bindings are designer fields (key names as the input layer spells them);
// the defaults are listed in docs/shooter-package.md and must stay in step
// with the touch controls' default keys (src/platform/packages/touch).
// The gamepad acts on the actions, not on keys: while the rig plays it hands
// the pad its bindings (the pad presses the key each action is bound to now),
// and it also reads the pad's actions directly, so an action left with no key
// still answers the pad. Disabled (in the car, at unload) it gives the pad
// back its default keys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"

namespace shooter {

class FpsInput : public eng::Component {
public:
    // ---- Bindings
    std::string moveXAxis = "Horizontal";  // sideways move, -1 (left) to 1 (right)
    std::string moveYAxis = "Vertical";    // forward move, -1 (back) to 1 (forward)
    std::string lookXAxis = "Mouse X";     // look deltas, axis units per frame
    std::string lookYAxis = "Mouse Y";
    int32_t fireButton = 0;  // pointer buttons; -1 unbinds
    int32_t zoomButton = 1;
    std::string fireKey = "Left Ctrl";
    std::string zoomKey = "Z";
    std::string useKey = "E";
    std::string jumpKey = "Space";
    std::string crouchKey = "C";
    std::string proneKey = "X";
    std::string sprintKey = "Left Shift";
    std::string reloadKey = "R";
    std::string leanLeftKey = "Q";
    std::string leanRightKey = "T";
    std::string cameraToggleKey = "V";
    std::string grenadeKey = "G";
    std::string meleeKey = "F";
    std::string nextWeaponKey = "N";
    // Keys "1" to "9" pick the n-th carried weapon.
    bool numberKeysSelectWeapon = true;

    // ---- Sampled this frame (all false / 0 while the component is disabled)
    struct State {
        float moveX = 0, moveY = 0;  // clamped to [-1, 1]
        float lookX = 0, lookY = 0;
        bool fireHeld = false, firePressed = false;
        bool zoomHeld = false, zoomPressed = false;
        bool usePressed = false;
        bool jumpPressed = false, jumpHeld = false;
        bool crouchPressed = false, crouchHeld = false;
        bool pronePressed = false;
        bool sprintHeld = false;
        bool reloadPressed = false;
        bool leanLeftHeld = false, leanRightHeld = false;
        bool cameraTogglePressed = false, cameraToggleHeld = false;
        bool grenadeHeld = false, grenadePressed = false;
        bool meleePressed = false;
        bool nextWeaponPressed = false;
        int32_t selectSlot = -1;  // 0-based carried slot picked by a number key, or -1

        static void Describe(eng::RecordBuilder<State>& r);
    };

    static void Describe(eng::TypeBuilder<FpsInput>& t);
    void Update() override { Sample(); }
    void OnDisable() override;

    // This frame's controls.
    const State& Sample();
    // Sideways lean input: -1 left, 1 right, 0 upright.
    float leanInput();

    // The console reads this frame's controls as "controls".
    State controls;

private:
    void HandPadBindings(eng::Gamepad& pad) const;

    int64_t sampledFrame_ = -1;
};

}  // namespace shooter
