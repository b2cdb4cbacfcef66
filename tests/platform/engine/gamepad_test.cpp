// The gamepad's mapping onto the engine's input: SDL's names, the dead zone,
// buttons and triggers as the keys their actions are bound to (the keyboard's
// by default, the rig's own once it hands them over), the right stick as look
// deltas that follow the pad look speed, invert-Y and the frame time, and the
// menus silencing the pad without a held button leaking into play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/user_settings.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"

namespace {

using eng::Gamepad;
using eng::GamepadAxis;
using eng::GamepadButton;

struct PadRig {
    eng::Input input;
    Gamepad pad;
    eng::UserSettings settings;
    void Frame(double dt = 1.0 / 60.0) {
        pad.Apply(input, settings, dt);
        input.BeginFrame();
    }
};

TEST(Gamepad, NamesAreSdlsStandardOnesBothWays) {
    for (size_t i = 0; i < static_cast<size_t>(GamepadButton::Count); ++i) {
        const auto b = static_cast<GamepadButton>(i);
        EXPECT_EQ(eng::ParseGamepadButton(eng::GamepadButtonName(b)), b);
        EXPECT_NE(std::string(eng::GamepadButtonNameList()).find(eng::GamepadButtonName(b)), std::string::npos);
    }
    for (size_t i = 0; i < static_cast<size_t>(GamepadAxis::Count); ++i) {
        const auto a = static_cast<GamepadAxis>(i);
        EXPECT_EQ(eng::ParseGamepadAxis(eng::GamepadAxisName(a)), a);
    }
    EXPECT_EQ(eng::ParseGamepadButton("dpup"), GamepadButton::DpadUp);
    EXPECT_EQ(eng::ParseGamepadAxis("triggerright"), GamepadAxis::TriggerRight);
    for (const char* bad : {"", "A", "dpad_up", "lefttrigger", "leftx"})
        EXPECT_FALSE(eng::ParseGamepadButton(bad)) << bad;
    for (const char* bad : {"", "LeftX", "a", "triggerleft "}) EXPECT_FALSE(eng::ParseGamepadAxis(bad)) << bad;
}

TEST(Gamepad, DeadZoneIsRadialAndRescaledFromItsEdge) {
    const struct {
        float x, y, dz, wantX, wantY;
    } rows[] = {
        {0.1f, 0.1f, 0.15f, 0, 0},                     // inside: centred
        {0.0f, -1.0f, 0.15f, 0, 1},                    // full up reads full forward
        {0.575f, 0.0f, 0.15f, 0.5f, 0},                // half way out of the dead zone
        {0.7071f, 0.7071f, 0.15f, 0.7071f, -0.7071f},  // a diagonal keeps its direction
        {0.3f, 0.0f, 0.0f, 0.3f, 0},                   // no dead zone: as it is
        {0.3f, 0.0f, 0.5f, 0, 0},                      // the largest dead zone of the settings
    };
    for (const auto& r : rows) {
        const Gamepad::Stick s = Gamepad::ApplyDeadZone(r.x, r.y, r.dz);
        EXPECT_NEAR(s.x, r.wantX, 1e-3) << r.x << "," << r.y << " dz " << r.dz;
        EXPECT_NEAR(s.y, r.wantY, 1e-3) << r.x << "," << r.y << " dz " << r.dz;
    }
}

TEST(Gamepad, ButtonsAndTriggersPressTheKeyboardsKeysOnTheirOwnLayer) {
    const struct {
        GamepadButton button;
        const char* key;
    } rows[] = {{GamepadButton::A, "Space"},
                {GamepadButton::B, "C"},
                {GamepadButton::X, "R"},
                {GamepadButton::Y, "N"},
                {GamepadButton::LeftStick, "Left Shift"},
                {GamepadButton::LeftShoulder, "E"},
                {GamepadButton::RightShoulder, "G"},
                {GamepadButton::DpadDown, "X"}};
    for (const auto& r : rows) {
        PadRig rig;
        rig.pad.SetButton(r.button, true);
        rig.Frame();
        EXPECT_TRUE(rig.input.GetKeyDown(r.key)) << r.key;
        EXPECT_TRUE(rig.pad.WentDown(r.button));
        rig.Frame();
        EXPECT_TRUE(rig.input.GetKey(r.key)) << r.key;
        EXPECT_FALSE(rig.input.GetKeyDown(r.key)) << "a held button presses once";
        rig.pad.SetButton(r.button, false);
        rig.Frame();
        EXPECT_FALSE(rig.input.GetKey(r.key)) << r.key;
        EXPECT_EQ(rig.input.lastDevice(), eng::InputDevice::Gamepad);
    }
    PadRig rig;
    rig.pad.SetAxis(GamepadAxis::TriggerRight, 0.4f);
    rig.Frame();
    EXPECT_FALSE(rig.input.GetKey("Left Ctrl")) << "a light touch on the trigger is not a shot";
    rig.pad.SetAxis(GamepadAxis::TriggerRight, 0.9f);
    rig.pad.SetAxis(GamepadAxis::TriggerLeft, 1);
    rig.Frame();
    EXPECT_TRUE(rig.input.GetKeyDown("Left Ctrl"));
    EXPECT_TRUE(rig.input.GetKey("Z"));
    // A tap between two frames still reads as a press.
    rig.pad.SetButton(GamepadButton::A, true);
    rig.pad.SetButton(GamepadButton::A, false);
    rig.Frame();
    EXPECT_TRUE(rig.input.GetKeyDown("Space"));
}

TEST(Gamepad, RightStickLooksAtItsOwnSpeedInvertAndFrameTime) {
    const struct {
        float look;
        bool invert;
        double dt;
        float x, y;  // stick
        float wantX, wantY;
    } rows[] = {
        {1, false, 0.5, 1, 0, 45, 0},       // full right for half a second
        {2, false, 0.5, 1, 0, 90, 0},       // twice the look speed
        {1, false, 0.25, 0, -1, 0, 22.5f},  // stick up looks up
        {1, true, 0.25, 0, -1, 0, -22.5f},  // ... and down with invert-Y
        {1, false, 0.5, 0.1f, 0.1f, 0, 0},  // inside the dead zone
    };
    for (const auto& r : rows) {
        PadRig rig;
        rig.settings.lookPad = r.look;
        rig.settings.invertY = r.invert;
        rig.pad.SetAxis(GamepadAxis::RightX, r.x);
        rig.pad.SetAxis(GamepadAxis::RightY, r.y);
        rig.Frame(r.dt);
        EXPECT_NEAR(rig.input.GetAxis("Mouse X"), r.wantX, 1e-3) << r.look << " " << r.dt;
        EXPECT_NEAR(rig.input.GetAxis("Mouse Y"), r.wantY, 1e-3) << r.look << " " << r.invert;
    }
    PadRig rig;
    rig.pad.SetAxis(GamepadAxis::LeftX, -1);
    rig.pad.SetAxis(GamepadAxis::LeftY, std::nanf(""));
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Vertical"), 0) << "NaN reads as centred";
    rig.pad.SetAxis(GamepadAxis::LeftX, -7);
    EXPECT_FLOAT_EQ(rig.pad.axis(GamepadAxis::LeftX), -1);
    rig.pad.SetAxis(GamepadAxis::TriggerLeft, -1);
    EXPECT_FLOAT_EQ(rig.pad.axis(GamepadAxis::TriggerLeft), 0);
}

TEST(Gamepad, MenusSilenceThePadAndAButtonHeldIntoPlayWaitsForItsRelease) {
    PadRig rig;
    rig.pad.SetMenuMode(true);
    rig.pad.SetAxis(GamepadAxis::LeftY, -1);
    rig.pad.SetAxis(GamepadAxis::RightX, 1);
    rig.pad.SetButton(GamepadButton::A, true);
    rig.Frame();
    EXPECT_TRUE(rig.pad.WentDown(GamepadButton::A)) << "the menus still see the press";
    EXPECT_EQ(rig.input.lastDevice(), eng::InputDevice::Gamepad) << "the focus outline shows for the pad";
    EXPECT_FALSE(rig.input.GetKey("Space"));
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Vertical"), 0);
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Mouse X"), 0);
    // "a" pressed Resume: play comes back with it still held.
    rig.pad.SetMenuMode(false);
    rig.Frame();
    EXPECT_FALSE(rig.input.GetKey("Space")) << "the press that resumed must not jump";
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Vertical"), 1) << "sticks are read as they stand";
    rig.pad.SetButton(GamepadButton::A, false);
    rig.Frame();
    rig.pad.SetButton(GamepadButton::A, true);
    rig.Frame();
    EXPECT_TRUE(rig.input.GetKeyDown("Space"));
}

TEST(Gamepad, PullingOutTheLastControllerLetsGoOfEverything) {
    PadRig rig;
    rig.pad.SetConnectedCount(2);
    rig.pad.SetButton(GamepadButton::LeftStick, true);
    rig.pad.SetAxis(GamepadAxis::LeftY, -1);
    rig.Frame();
    ASSERT_TRUE(rig.input.GetKey("Left Shift"));
    rig.pad.SetConnectedCount(1);
    rig.Frame();
    EXPECT_TRUE(rig.input.GetKey("Left Shift")) << "another controller is still in";
    rig.pad.SetConnectedCount(0);
    rig.Frame();
    EXPECT_FALSE(rig.pad.connected());
    EXPECT_FALSE(rig.input.GetKey("Left Shift"));
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Vertical"), 0);
}

}  // namespace

namespace {

// A key the rig moves an action off while its button is held is let go, the
// new key goes down; a key two actions share is down while either is.
TEST(Gamepad, PressesTheKeyEachActionIsBoundToNow) {
    PadRig r;
    r.pad.SetButton(GamepadButton::A, true);
    r.Frame();
    EXPECT_TRUE(r.input.GetKey("Space"));
    EXPECT_TRUE(r.pad.actionWentDown(eng::GamepadAction::Jump));
    r.pad.SetActionKey(eng::GamepadAction::Jump, "J");
    r.Frame();
    EXPECT_FALSE(r.input.GetKey("Space"));
    EXPECT_TRUE(r.input.GetKey("J"));
    EXPECT_TRUE(r.pad.actionHeld(eng::GamepadAction::Jump));
    EXPECT_FALSE(r.pad.actionWentDown(eng::GamepadAction::Jump));  // held, not pressed again

    r.pad.SetButton(GamepadButton::A, false);
    r.pad.SetActionKey(eng::GamepadAction::Crouch, "J");  // two actions on one key
    r.pad.SetButton(GamepadButton::B, true);
    r.Frame();
    EXPECT_TRUE(r.input.GetKey("J"));
    r.pad.SetButton(GamepadButton::B, false);
    r.pad.SetActionKey(eng::GamepadAction::Jump, "");  // no key: the pad presses none
    r.pad.SetButton(GamepadButton::A, true);
    r.Frame();
    EXPECT_FALSE(r.input.GetKey("J"));
    EXPECT_FALSE(r.input.GetKey("Space"));
    EXPECT_TRUE(r.pad.actionHeld(eng::GamepadAction::Jump));

    r.pad.ResetActionKeys();
    r.Frame();
    EXPECT_TRUE(r.input.GetKey("Space"));
    EXPECT_EQ(r.pad.actionKey(eng::GamepadAction::Crouch), "C");
}

}  // namespace
