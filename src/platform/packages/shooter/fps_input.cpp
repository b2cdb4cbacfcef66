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

const FpsInput::State& FpsInput::Sample() {
    const int64_t frame = engine().time().frameCount;
    if (frame == sampledFrame_) return controls;
    sampledFrame_ = frame;
    controls = State{};
    if (!isActiveAndEnabled()) return controls;

    const eng::Input& in = engine().input();
    auto key = [&](const std::string& name) { return !name.empty() && in.GetKey(name); };
    auto keyDown = [&](const std::string& name) { return !name.empty() && in.GetKeyDown(name); };
    auto button = [&](int32_t b) { return b >= 0 && b <= 2 && in.GetButton(b); };
    auto buttonDown = [&](int32_t b) { return b >= 0 && b <= 2 && in.GetButtonDown(b); };

    State& s = controls;
    s.moveX = eng::Clamp(in.GetAxis(moveXAxis), -1.0f, 1.0f);
    s.moveY = eng::Clamp(in.GetAxis(moveYAxis), -1.0f, 1.0f);
    s.lookX = in.GetAxis(lookXAxis);
    s.lookY = in.GetAxis(lookYAxis);
    s.fireHeld = button(fireButton) || key(fireKey);
    s.firePressed = buttonDown(fireButton) || keyDown(fireKey);
    s.zoomHeld = button(zoomButton) || key(zoomKey);
    s.zoomPressed = buttonDown(zoomButton) || keyDown(zoomKey);
    s.usePressed = keyDown(useKey);
    s.jumpPressed = keyDown(jumpKey);
    s.jumpHeld = key(jumpKey);
    s.crouchPressed = keyDown(crouchKey);
    s.crouchHeld = key(crouchKey);
    s.pronePressed = keyDown(proneKey);
    s.sprintHeld = key(sprintKey);
    s.reloadPressed = keyDown(reloadKey);
    s.leanLeftHeld = key(leanLeftKey);
    s.leanRightHeld = key(leanRightKey);
    s.cameraTogglePressed = keyDown(cameraToggleKey);
    s.cameraToggleHeld = key(cameraToggleKey);
    s.grenadeHeld = key(grenadeKey);
    s.grenadePressed = keyDown(grenadeKey);
    s.meleePressed = keyDown(meleeKey);
    s.nextWeaponPressed = keyDown(nextWeaponKey);
    if (numberKeysSelectWeapon) {
        static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 9; ++i)
            if (in.GetKeyDown(kDigits[i])) s.selectSlot = i;
    }
    return controls;
}

float FpsInput::leanInput() {
    const State& s = Sample();
    return static_cast<float>(s.leanRightHeld) - static_cast<float>(s.leanLeftHeld);
}

}  // namespace shooter
