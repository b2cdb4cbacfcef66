/*
 * Gathers axes, buttons, keys and gamepad actions into one State per frame, so that game code does
 * not need to know which device an action came from. Sample does the work: its first call in a
 * frame hands the key bindings to the pad, reads each device and fills controls, and later calls
 * in that frame return the same result. Callers may therefore ask in whatever order they run.
 * Disabling the component gives the pad its own action keys back.
 */
#include "platform/packages/shooter/fps_input.h"

namespace shooter {

void FpsInput::State::Describe(eng::RecordBuilder<State>& r) {
    r.field("moveX", &State::moveX).field("moveY", &State::moveY);
    r.field("lookX", &State::lookX).field("lookY", &State::lookY);
    r.field("fireHeld", &State::fireHeld).field("firePressed", &State::firePressed);
    r.field("zoomHeld", &State::zoomHeld).field("zoomPressed", &State::zoomPressed);
    r.field("usePressed", &State::usePressed);
    r.field("jumpPressed", &State::jumpPressed).field("jumpHeld", &State::jumpHeld);
    r.field("crouchPressed", &State::crouchPressed).field("crouchHeld", &State::crouchHeld);
    r.field("pronePressed", &State::pronePressed);
    r.field("sprintHeld", &State::sprintHeld);
    r.field("reloadPressed", &State::reloadPressed);
    r.field("leanLeftHeld", &State::leanLeftHeld).field("leanRightHeld", &State::leanRightHeld);
    r.field("cameraTogglePressed", &State::cameraTogglePressed).field("cameraToggleHeld", &State::cameraToggleHeld);
    r.field("grenadeHeld", &State::grenadeHeld).field("grenadePressed", &State::grenadePressed);
    r.field("meleePressed", &State::meleePressed);
    r.field("nextWeaponPressed", &State::nextWeaponPressed);
    r.field("selectSlot", &State::selectSlot);
}

void FpsInput::Describe(eng::TypeBuilder<FpsInput>& t) {
    t.field("moveXAxis", &FpsInput::moveXAxis);
    t.field("moveYAxis", &FpsInput::moveYAxis);
    t.field("lookXAxis", &FpsInput::lookXAxis);
    t.field("lookYAxis", &FpsInput::lookYAxis);
    t.field("fireButton", &FpsInput::fireButton);
    t.field("zoomButton", &FpsInput::zoomButton);
    t.field("fireKey", &FpsInput::fireKey);
    t.field("zoomKey", &FpsInput::zoomKey);
    t.field("useKey", &FpsInput::useKey);
    t.field("jumpKey", &FpsInput::jumpKey);
    t.field("crouchKey", &FpsInput::crouchKey);
    t.field("proneKey", &FpsInput::proneKey);
    t.field("sprintKey", &FpsInput::sprintKey);
    t.field("reloadKey", &FpsInput::reloadKey);
    t.field("leanLeftKey", &FpsInput::leanLeftKey);
    t.field("leanRightKey", &FpsInput::leanRightKey);
    t.field("cameraToggleKey", &FpsInput::cameraToggleKey);
    t.field("grenadeKey", &FpsInput::grenadeKey);
    t.field("meleeKey", &FpsInput::meleeKey);
    t.field("nextWeaponKey", &FpsInput::nextWeaponKey);
    t.field("numberKeysSelectWeapon", &FpsInput::numberKeysSelectWeapon);
    t.state("controls", &FpsInput::controls);
}

// Tells the pad which key name stands for each action. The pairs must agree with those Sample
// passes to held and down, so a new action that has both a key and a pad action needs an entry in
// both places.
void FpsInput::HandPadBindings(eng::Gamepad& pad) const {
    using A = eng::GamepadAction;
    pad.SetActionKey(A::Jump, jumpKey);
    pad.SetActionKey(A::Crouch, crouchKey);
    pad.SetActionKey(A::Reload, reloadKey);
    pad.SetActionKey(A::NextWeapon, nextWeaponKey);
    pad.SetActionKey(A::Sprint, sprintKey);
    pad.SetActionKey(A::Melee, meleeKey);
    pad.SetActionKey(A::Use, useKey);
    pad.SetActionKey(A::Grenade, grenadeKey);
    pad.SetActionKey(A::View, cameraToggleKey);
    pad.SetActionKey(A::Prone, proneKey);
    pad.SetActionKey(A::LeanLeft, leanLeftKey);
    pad.SetActionKey(A::LeanRight, leanRightKey);
    pad.SetActionKey(A::Fire, fireKey);
    pad.SetActionKey(A::Aim, zoomKey);
}

// Undoes HandPadBindings. Sample returns before handing over bindings while the component is
// disabled, so the reset is not overwritten by the next frame's call.
void FpsInput::OnDisable() { engine().gamepad().ResetActionKeys(); }

const FpsInput::State& FpsInput::Sample() {
    const int64_t frame = engine().time().frameCount;
    // Readers in one frame all see the same input. A binding changed after the first call takes
    // effect in the next frame. The reference points at controls itself, so a caller that keeps it
    // will see the values change with the next sample.
    if (frame == sampledFrame_) return controls;
    sampledFrame_ = frame;
    // Cleared before the enabled test, so a disabled component reports the default state instead
    // of keys that were held when it was switched off.
    controls = State{};
    if (!isActiveAndEnabled()) return controls;

    const eng::Input& in = engine().input();
    eng::Gamepad& pad = engine().gamepad();
    // Must come before the pad is queried below, and is repeated for each sampled frame so that
    // edits to the key fields reach the pad.
    HandPadBindings(pad);
    using A = eng::GamepadAction;
    // An empty name means the action has no key, and the input system is not asked about it; the
    // pad can still trigger the action.
    auto key = [&](const std::string& name) { return !name.empty() && in.GetKey(name); };
    auto keyDown = [&](const std::string& name) { return !name.empty() && in.GetKeyDown(name); };
    // An action is on when its key is, or the pad's action is.
    auto held = [&](const std::string& name, A a) { return key(name) || pad.actionHeld(a); };
    auto down = [&](const std::string& name, A a) { return keyDown(name) || pad.actionWentDown(a); };
    // Numbers outside 0 to 2 switch the button off, so -1 leaves fire or zoom to the key and the
    // pad.
    auto button = [&](int32_t b) { return b >= 0 && b <= 2 && in.GetButton(b); };
    auto buttonDown = [&](int32_t b) { return b >= 0 && b <= 2 && in.GetButtonDown(b); };

    State& s = controls;
    // Movement is limited to one unit each way, while the look axes below pass through unclamped.
    // Readers that need a bound apply their own, as Aiming does for its sway.
    s.moveX = eng::Clamp(in.GetAxis(moveXAxis), -1.0f, 1.0f);
    s.moveY = eng::Clamp(in.GetAxis(moveYAxis), -1.0f, 1.0f);
    s.lookX = in.GetAxis(lookXAxis);
    s.lookY = in.GetAxis(lookYAxis);
    s.fireHeld = button(fireButton) || held(fireKey, A::Fire);
    // Each source reports its own press, so hitting the fire key while the button is already held
    // raises firePressed again.
    s.firePressed = buttonDown(fireButton) || down(fireKey, A::Fire);
    s.zoomHeld = button(zoomButton) || held(zoomKey, A::Aim);
    s.zoomPressed = buttonDown(zoomButton) || down(zoomKey, A::Aim);
    s.usePressed = down(useKey, A::Use);
    s.jumpPressed = down(jumpKey, A::Jump);
    s.jumpHeld = held(jumpKey, A::Jump);
    s.crouchPressed = down(crouchKey, A::Crouch);
    s.crouchHeld = held(crouchKey, A::Crouch);
    s.pronePressed = down(proneKey, A::Prone);
    s.sprintHeld = held(sprintKey, A::Sprint);
    s.reloadPressed = down(reloadKey, A::Reload);
    s.leanLeftHeld = held(leanLeftKey, A::LeanLeft);
    s.leanRightHeld = held(leanRightKey, A::LeanRight);
    s.cameraTogglePressed = down(cameraToggleKey, A::View);
    s.cameraToggleHeld = held(cameraToggleKey, A::View);
    s.grenadeHeld = held(grenadeKey, A::Grenade);
    s.grenadePressed = down(grenadeKey, A::Grenade);
    s.meleePressed = down(meleeKey, A::Melee);
    s.nextWeaponPressed = down(nextWeaponKey, A::NextWeapon);
    if (numberKeysSelectWeapon) {
        static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        // Slots count from 0: key 1 selects slot 0 and key 9 selects slot 8. The loop does not
        // stop at a match, so when several digits go down in the same frame the highest wins.
        for (int i = 0; i < 9; ++i)
            if (in.GetKeyDown(kDigits[i])) s.selectSlot = i;
    }
    return controls;
}

// Gives 1 for right, -1 for left and 0 when both are held. Going through Sample makes it correct
// even as the first input call of the frame.
float FpsInput::leanInput() {
    const State& s = Sample();
    return static_cast<float>(s.leanRightHeld) - static_cast<float>(s.leanLeftHeld);
}

}  // namespace shooter
