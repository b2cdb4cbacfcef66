// The settings panel: every setting lands under its own preference key,
// comes back after a restart and is held to its range; the panel opens from
// the main menu and from a level's pause panel, takes the clicks meant for
// what is under it, and going back from it leaves a paused level paused.
#include "frontend_fixture.h"

#include <cmath>

#include "frontend/settings_panel.h"

namespace frontendtest {
namespace {

using frontend::SettingsPanel;
constexpr int kW = 1280, kH = 720;  // the UI service's screen without a window

class SettingsPanelTest : public FrontendTest {
protected:
    void ClickAt(eng::Vec2 p) {
        Run("input pointer " + std::to_string(p.x) + " " + std::to_string(p.y));
        Run("input button 0 down");
        Frames(1);
        Run("input button 0 up");
        Frames(1);
    }
    static eng::Vec2 Centre(const eng::ScreenRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }
    eng::Vec2 ControlCentre(const char* key) {
        eng::ScreenRect r;
        EXPECT_TRUE(SettingsPanel::ControlRect(key, kW, kH, r)) << key;
        return Centre(r);
    }
    bool IsOpen() { return Value("Settings:SettingsPanel.isOpen").get<bool>(); }
    double Number(const Json& j) { return j.is_number() ? j.get<double>() : NAN; }
};

TEST_F(SettingsPanelTest, EverySettingIsStoredUnderItsOwnKeyHeldInRangeAndKeptAcrossARestart) {
    OpenMenu();
    const struct {
        const char* key;
        double set, kept;
    } rows[] = {
        {"LookSensitivityTouch", 1.5, 1.5},
        {"LookSensitivityMouse", 9, 3},
        {"LookSensitivityPad", 0, 0.1},
        {"PadDeadZone", 0.3, 0.3},
        {"InvertY", 1, 1},
        {"FieldOfView", 200, 90},
        {"Shadows", 0, 0},
        {"DrawDistance", 150, 150},
        {"VegetationDensity", 0.5, 0.5},
        {"RenderScale", 0.1, 0.5},
        {"FrameCap", 45, 60},
        {"MasterVolume", 0.8, 0.8},
        {"MusicVolume", -1, 0},
        {"EffectsVolume", 0.25, 0.25},
        {"LeftHanded", 1, 1},
        {"ButtonSize", 1.25, 1.25},
        {"Subtitles", 1, 1},
    };
    for (const auto& row : rows) {
        Run(std::string("call Settings:SettingsPanel.SetValue \"") + row.key + "\" " + std::to_string(row.set));
        EXPECT_NEAR(Number(Pref(row.key)), row.kept, 1e-5) << row.key;
    }
    Run("call Settings:SettingsPanel.SetValue \"FrameCap\" 30");
    EXPECT_EQ(Pref("FrameCap"), 30);
    Run("call Settings:SettingsPanel.SetValue \"FrameCap\" 0");  // unlimited
    EXPECT_EQ(Pref("FrameCap"), 0);

    Boot();  // a new run on the same preference file
    OpenMenu();
    for (const auto& row : rows) {
        const double expected = std::string(row.key) == "FrameCap" ? 0 : row.kept;
        const Json got = Run(std::string("call Settings:SettingsPanel.Value \"") + row.key + "\"")["result"];
        EXPECT_NEAR(Number(got), expected, 1e-5) << row.key;
    }
    EXPECT_TRUE(engine->settings().invertY);
    EXPECT_EQ(engine->settings().frameCap, 0);

    // A key the panel does not know is refused, naming it.
    const Json bad = console->Execute("call Settings:SettingsPanel.SetValue \"Brightness\" 1");
    EXPECT_EQ(bad["result"], false) << bad.dump();
    EXPECT_EQ(LogCount("SettingsPanel: no setting 'Brightness' (docs/controls.md lists them)"), 1u);
}

TEST_F(SettingsPanelTest, MainMenuButtonOpensItAndItsControlsChangeAndSaveAtOnce) {
    OpenMenu();
    EXPECT_FALSE(IsOpen());
    ClickAt(Centre(SettingsPanel::MenuButtonRect()));
    ASSERT_TRUE(IsOpen());

    ClickAt(ControlCentre("InvertY"));
    EXPECT_TRUE(engine->settings().invertY);
    EXPECT_EQ(Pref("InvertY"), 1);
    ClickAt(ControlCentre("FrameCap"));  // 60 -> unlimited
    EXPECT_EQ(engine->settings().frameCap, 0);
    EXPECT_EQ(Pref("FrameCap"), 0);

    // A slider follows the pointer and is saved once let go: far left is its minimum.
    eng::ScreenRect r;
    ASSERT_TRUE(SettingsPanel::ControlRect("MasterVolume", kW, kH, r));
    ClickAt({r.x + 1, r.y + r.h * 0.5f});
    EXPECT_NEAR(engine->settings().masterVolume, 0, 0.02);
    EXPECT_NEAR(Number(Pref("MasterVolume")), engine->settings().masterVolume, 1e-6);

    ClickAt(Centre(SettingsPanel::BackRect(kW, kH)));
    EXPECT_FALSE(IsOpen());

    // The button belongs to the main menu: with the armoury up it is gone.
    SetActive("Canvas/Menu", false);
    Frames(1);
    ClickAt(Centre(SettingsPanel::MenuButtonRect()));
    EXPECT_FALSE(IsOpen());
}

TEST_F(SettingsPanelTest, FromThePausePanelBackLeavesTheLevelPausedAndClicksDoNotReachThePanelUnder) {
    Run("load Tropical");
    Frames(2);
    Run("call GameManager:GameMaster.PausedHere");
    Frames(1);
    ASSERT_TRUE(Active("Canvas/PausePanel"));
    Run("click Canvas/PausePanel/SettingsButton");  // the pause panel's own button
    Frames(1);
    ASSERT_TRUE(IsOpen());
    EXPECT_TRUE(Value("Settings:SettingsPanel.openedByLevel").get<bool>());

    // A click on the pause panel's Resume button (in the gap between the
    // panel's two columns) does not reach it.
    ClickAt({640, 290});
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(Run("time")["timeScale"], 0);
    EXPECT_EQ(Scene(), "Tropical");

    ClickAt(Centre(SettingsPanel::BackRect(kW, kH)));
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Run("time")["timeScale"], 0);
    EXPECT_TRUE(Active("Canvas/PausePanel"));
    EXPECT_EQ(Value("GameManager:GameMaster.PanelName"), "PausePanel");

    Run("call GameManager:GameMaster.Resume");
    EXPECT_EQ(Run("time")["timeScale"], 1);
}

}  // namespace
}  // namespace frontendtest
