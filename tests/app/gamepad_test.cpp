// A gamepad driven through the console's `input pad` and `input pad-axis`, on
// the shipped game: the right stick turns the player, the left stick walks,
// the right trigger fires; start pauses through the HUD's pause button, the
// d-pad moves the menus' focus to Settings and "a" opens it, "b" backs out,
// and the "a" that presses Resume does not also jump. Bad names and values
// are refused with what is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/console.h"
#include "app/focus_pause.h"
#include "app/game_setup.h"
#include "support/game_fixture.h"

namespace {

using app::Json;

class GamepadConsole : public testsupport::GameTest {
protected:
    void SetUp() override { Boot(PRIMEVAL_ASSETS, 1); }
    void Press(const std::string& button) {
        Run("input pad " + button + " down");
        Run("frames 1");
        Run("input pad " + button + " up");
        Run("frames 1");
    }
    std::string FocusPath() {
        const Json f = Run("focus")["focus"];
        return f.is_object() ? f.value("path", std::string("(panel control)")) : std::string("(none)");
    }
    void PlayTropical() {
        Run("load Tropical");
        Run("frames 5");
        ASSERT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    }
};

constexpr const char* kControls = "Player:FpsInput.controls";

TEST_F(GamepadConsole, SticksAndTriggerDriveThePlayerRig) {
    PlayTropical();
    // Look: full right for half a second turns 90 degrees (pad look speed 1,
    // the rig's 2 degrees per look unit).
    const float heading0 = Value("Player/CameraPivot:MouseLook.horizontal").get<float>();
    Run("input pad-axis rightx 1");
    Run("frames 30");
    EXPECT_GT(Value(kControls)["lookX"].get<float>(), 0);
    const float turned =
        std::remainder(Value("Player/CameraPivot:MouseLook.horizontal").get<float>() - heading0, 360.0f);
    EXPECT_NEAR(turned, 90, 6);
    Run("input pad-axis rightx 0");

    // Move: stick up walks forward, the way the player faces.
    const Json p0 = Value("Player.position");
    Run("input pad-axis lefty -1");
    Run("frames 40");
    EXPECT_FLOAT_EQ(Value(kControls)["moveY"].get<float>(), 1);
    const Json p1 = Value("Player.position");
    const float walked = std::hypot(p1[0].get<float>() - p0[0].get<float>(), p1[2].get<float>() - p0[2].get<float>());
    EXPECT_GT(walked, 1.0f);
    Run("input pad-axis lefty 0");

    // Fire: the right trigger shoots the gun in hand.
    const std::string gun = "Player/CameraPivot/MainCamera/Weapons/Rifle:Weapon.";
    const int shots0 = Value(gun + "shotsFired").get<int>();
    const int ammo0 = Value(gun + "ammoInMagazine").get<int>();
    Run("input pad-axis triggerright 1");
    Run("frames 2");
    EXPECT_TRUE(Value(kControls)["fireHeld"].get<bool>());
    Run("frames 20");
    Run("input pad-axis triggerright 0");
    EXPECT_GT(Value(gun + "shotsFired").get<int>(), shots0);
    EXPECT_LT(Value(gun + "ammoInMagazine").get<int>(), ammo0);
    EXPECT_EQ(Run("focus")["focus"], nullptr) << "no menu focus in play";
}

TEST_F(GamepadConsole, StartPausesAndTheDpadAndAReachTheSettingsAndBack) {
    PlayTropical();
    Press("start");
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "PausePanel");
    EXPECT_EQ(Run("time")["timeScale"], 0);
    EXPECT_TRUE(Run("focus")["navigating"].get<bool>());
    // The focus starts on Resume, the panel's first button.
    const std::string resume = "Canvas/PausePanel/ResumeButton";
    EXPECT_EQ(FocusPath(), resume);

    // Down to Settings; the sound switch up at the corner is not "down".
    const std::string settings = "Canvas/PausePanel/SettingsButton";
    Press("dpdown");
    ASSERT_EQ(FocusPath(), settings);
    Press("a");
    EXPECT_TRUE(Value("Settings:SettingsPanel.isOpen").get<bool>());
    // Its own controls take the focus; the pause panel under it cannot.
    Run("frames 1");
    EXPECT_EQ(FocusPath(), "(panel control)");
    // A focused slider steps with the d-pad's right.
    const Json focus = Run("focus")["focus"];
    ASSERT_TRUE(focus["slider"].get<bool>()) << focus.dump();
    const float before = Run("call Settings:SettingsPanel.Value \"LookSensitivityTouch\"")["result"].get<float>();
    Press("dpright");
    EXPECT_GT(Run("call Settings:SettingsPanel.Value \"LookSensitivityTouch\"")["result"].get<float>(), before);

    // "b" is the panel's Back: the pause panel again, still paused.
    Press("b");
    EXPECT_FALSE(Value("Settings:SettingsPanel.isOpen").get<bool>());
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "PausePanel");
    EXPECT_EQ(Run("time")["timeScale"], 0);

    EXPECT_EQ(FocusPath(), settings) << "the focus returns to the button that opened the panel";

    // Up to Resume and press it with "a", held on into play.
    Press("dpup");
    ASSERT_EQ(FocusPath(), resume);
    Run("input pad a down");
    Run("frames 1");
    EXPECT_EQ(Run("time")["timeScale"], 1);
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
    bool jumped = false;
    for (int i = 0; i < 5; ++i) {
        Run("frames 1");
        jumped = jumped || Value(kControls)["jumpPressed"].get<bool>();
    }
    EXPECT_FALSE(jumped) << "the press on Resume must not jump";
    Run("input pad a up");
    Run("frames 1");
    Run("input pad a down");
    Run("frames 1");
    EXPECT_TRUE(Value(kControls)["jumpPressed"].get<bool>()) << "a fresh press jumps";
    Run("input pad a up");
}

TEST_F(GamepadConsole, BResumesFromThePausePanel) {
    PlayTropical();
    Press("start");
    ASSERT_EQ(Run("time")["timeScale"], 0);
    Press("b");
    EXPECT_EQ(Run("time")["timeScale"], 1);
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "GamePlayPanel");
}

TEST_F(GamepadConsole, PullingOutTheControllerPausesALevelInPlayOnce) {
    PlayTropical();
    app::FocusPause focus(*engine);
    focus.PadRemoved();
    Run("frames 1");
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "PausePanel");
    EXPECT_EQ(Run("time")["timeScale"], 0);
    // Already paused (the settings open over it): nothing changes.
    Run("click Canvas/PausePanel/SettingsButton");
    focus.PadRemoved();
    Run("frames 1");
    EXPECT_TRUE(Value("Settings:SettingsPanel.isOpen").get<bool>());
}

// The pad stands for actions, not keys: after the player moves jump to "J"
// and crouch onto "Space" (or leaves jump with no key at all) "a" still jumps
// and does not crouch, "b" crouches. In the jeep, where the rig is put away,
// "a" is the hand brake on its own key again.
TEST_F(GamepadConsole, ButtonsKeepTheirActionsWhateverTheKeysAreBoundTo) {
    const struct {
        const char* what;
        const char* jumpKey;
        const char* crouchKey;
    } cases[] = {
        {"the default keys", "Space", "C"},
        {"jump on J, crouch on Space", "J", "Space"},
        {"jump and crouch swapped", "C", "Space"},
        {"jump on no key at all", "", "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayTropical();
        Run(std::string("set Player:FpsInput.jumpKey \"") + c.jumpKey + "\"");
        Run(std::string("set Player:FpsInput.crouchKey \"") + c.crouchKey + "\"");
        Run("frames 1");  // the rig hands the pad its bindings
        Run("input pad a down");
        Run("frames 1");
        EXPECT_TRUE(Value(kControls)["jumpPressed"].get<bool>());
        EXPECT_FALSE(Value(kControls)["crouchHeld"].get<bool>());
        Run("input pad a up");
        Run("frames 1");
        Run("input pad b down");
        Run("frames 1");
        EXPECT_TRUE(Value(kControls)["crouchHeld"].get<bool>());
        EXPECT_FALSE(Value(kControls)["jumpHeld"].get<bool>());
        Run("input pad b up");
        Run("frames 1");
    }
    // Still rebound, into the jeep.
    Run("load JungleCar");
    Run("frames 5");
    Run("set Player:FpsInput.jumpKey \"J\"");
    Run("set Player:FpsInput.crouchKey \"Space\"");
    Run("frames 1");
    Run("call PlayMode:PlayManager.FPSOn true");
    Run("frames 2");
    Run("input pad a down");
    Run("frames 2");
    EXPECT_TRUE(Value("Jeep:VehicleController.handBrake").get<bool>());
    Run("input pad a up");
    Run("frames 2");
    EXPECT_FALSE(Value("Jeep:VehicleController.handBrake").get<bool>());
}

TEST_F(GamepadConsole, BadButtonsAxesAndValuesAreRefusedSayingWhy) {
    const struct {
        const char* line;
        const char* says;
    } rows[] = {
        {"input pad", "usage: input pad BUTTON down|up"},
        {"input pad a", "usage: input pad BUTTON down|up"},
        {"input pad a pressed", "usage: input pad BUTTON down|up"},
        {"input pad A down", "unknown button 'A'"},
        {"input pad dpad_up down", "one of a, b, x, y"},
        {"input pad-axis leftx", "usage: input pad-axis AXIS VALUE"},
        {"input pad-axis lefttrigger 1", "unknown axis 'lefttrigger'"},
        {"input pad-axis leftx 1.5", "value '1.5' is not a number from -1 to 1"},
        {"input pad-axis leftx -2", "from -1 to 1"},
        {"input pad-axis leftx nan", "from -1 to 1"},
        {"input pad-axis leftx left", "from -1 to 1"},
    };
    for (const auto& r : rows) {
        const Json a = console->Execute(r.line);
        EXPECT_FALSE(a.value("ok", true)) << r.line;
        EXPECT_NE(a.value("error", std::string()).find(r.says), std::string::npos) << r.line << " -> " << a.dump();
    }
    Run("input pad-axis triggerleft -1");
    Run("input pad-axis leftx 1");
    EXPECT_FLOAT_EQ(engine->gamepad().axis(eng::GamepadAxis::LeftX), 1);
}

}  // namespace
