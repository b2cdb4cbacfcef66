// First-run hints of the controls: shown on a fresh preference file and kept
// as seen in "HintsShown" (written at once), not shown on the next start,
// their text following the input used last, fading out and then gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "frontend/control_hints.h"
#include "platform/core/preferences.h"
#include "platform/services/ui/ui_service.h"
#include "support/game_fixture.h"

namespace {

using app::Json;

class ControlHintsTest : public testsupport::GameTest {
protected:
    // A start of the game on the test's preference file (a restart keeps it).
    void Start() { Boot(PRIMEVAL_ASSETS, 1); }
    // On the play panel, which is hidden while paused.
    frontend::ControlHints* Hints() {
        eng::GameObject* panel = engine->objects().FindByPath("Canvas/GamePlayPanel");
        auto* hints = panel ? panel->GetComponent<frontend::ControlHints>() : nullptr;
        EXPECT_NE(hints, nullptr);
        return hints;
    }
    // The hint lines in this frame's draw list, joined.
    std::string ShownText() {
        std::string all;
        for (const eng::UiDrawItem& it : engine->service<eng::UiService>()->drawList())
            if (it.kind == eng::UiDrawKind::Text && it.objectSerial == 0) all += it.text + "\n";
        return all;
    }
    float BoxAlpha() {
        for (const eng::UiDrawItem& it : engine->service<eng::UiService>()->drawList())
            if (it.kind == eng::UiDrawKind::Box && it.objectSerial == 0) return it.color.a;
        return 0;
    }
    int SavedBits() {
        // As a new start would read it: from the file.
        eng::Log log;
        eng::Preferences p(log, dir / "prefs.json");
        return p.GetInt("HintsShown", -1);
    }
};

TEST_F(ControlHintsTest, ShownOnceOnAFreshFileFollowingTheInputInUse) {
    Start();
    Run("load Tropical");
    Run("frames 2");
    ASSERT_NE(Hints(), nullptr);
    EXPECT_TRUE(Hints()->showing);
    EXPECT_EQ(Hints()->device, "keyboard");
    EXPECT_NE(ShownText().find("Mouse\nlook"), std::string::npos) << ShownText();
    EXPECT_EQ(SavedBits(), 1 << 0) << "seen as soon as shown, on the file";

    // The text follows the input used last: the gamepad, touch, the keyboard.
    Run("input pad-axis leftx 0.9");
    Run("frames 2");
    EXPECT_EQ(Hints()->device, "gamepad");
    EXPECT_NE(ShownText().find("Right stick\nlook"), std::string::npos) << ShownText();
    EXPECT_EQ(ShownText().find("Mouse\nlook"), std::string::npos);
    Run("input pad-axis leftx 0");
    engine->input().SetAxis(eng::InputSource::Touch, "Horizontal", 0.5f);
    Run("frames 2");
    EXPECT_EQ(Hints()->device, "touch");
    EXPECT_NE(ShownText().find("Drag right\nlook"), std::string::npos) << ShownText();
    engine->input().SetAxis(eng::InputSource::Touch, "Horizontal", 0);
    engine->input().SetKey(eng::InputSource::Keyboard, "W", true);
    Run("frames 2");
    EXPECT_EQ(Hints()->device, "keyboard");
    // Scripts and the autopilot are not the player's input.
    Run("input key W down");
    engine->input().SetAxis(eng::InputSource::Autopilot, "Vertical", 1);
    Run("frames 2");
    EXPECT_EQ(Hints()->device, "keyboard");
    EXPECT_EQ(SavedBits(), 0b111);

    // Full until the fade, fading, then gone.
    EXPECT_FLOAT_EQ(BoxAlpha(), 0.75f);
    Run("seconds " + std::to_string(Hints()->showSeconds - Hints()->fadeSeconds * 0.5f - Hints()->shownFor));
    EXPECT_TRUE(Hints()->showing);
    EXPECT_NEAR(BoxAlpha(), 0.75f * 0.5f, 0.05f);
    Run("seconds 1.5");
    EXPECT_FALSE(Hints()->showing);
    EXPECT_EQ(ShownText().find("look"), std::string::npos);

    // The next start: not again.
    Start();
    Run("load Tropical");
    Run("frames 30");
    EXPECT_FALSE(Hints()->showing);
    EXPECT_EQ(ShownText().find("look"), std::string::npos);
}

TEST_F(ControlHintsTest, APausedLevelHoldsTheHintsAndANewInputLaterGetsItsOwnOnce) {
    Start();
    Run("load Tropical");
    Run("frames 2");
    ASSERT_NE(Hints(), nullptr);
    ASSERT_TRUE(Hints()->showing);
    const float shown = Hints()->shownFor;
    Run("call GameManager:GameMaster.PausedHere");
    Run("seconds 20");
    EXPECT_NEAR(Hints()->shownFor, shown, 0.05f) << "paused: the hints wait";
    Run("call GameManager:GameMaster.Resume");
    Run("seconds 10");
    ASSERT_FALSE(Hints()->showing);
    EXPECT_EQ(SavedBits(), 1);
    // The first time a gamepad is picked up, its hints show once.
    Run("input pad-axis lefty -1");
    Run("frames 2");
    EXPECT_TRUE(Hints()->showing);
    EXPECT_EQ(Hints()->device, "gamepad");
    EXPECT_EQ(SavedBits(), 0b101);
}

}  // namespace
