// Losing the window's focus: a level in play pauses through the level state
// (its pause panel shows), a paused or lost level is not paused again, and
// the menu only stops its sound, which goes on when the focus comes back.
#include <memory>
#include <string>

#include "app/focus_pause.h"
#include "frontend/music_manager.h"
#include "platform/services/audio/audio_service.h"
#include "support/game_fixture.h"

namespace {

class FocusPauseTest : public testsupport::GameTest {
protected:
    std::unique_ptr<app::FocusPause> focus;

    void SetUp() override {
        Boot(PRIMEVAL_ASSETS, 1);
        focus = std::make_unique<app::FocusPause>(*engine);
    }
    void TearDown() override {
        focus.reset();
        GameTest::TearDown();
    }
    float TimeScale() { return Run("time")["timeScale"].get<float>(); }
    std::string Panel() { return Run("get GameManager:GameMaster.PanelName")["value"].get<std::string>(); }
    bool PauseShown() { return Run("get Canvas/PausePanel.active")["value"].get<bool>(); }
};

TEST_F(FocusPauseTest, ALevelInPlayPausesThroughItsPausePanelAndStaysPausedOnReturn) {
    Run("load Tropical");
    Run("frames 3");
    ASSERT_EQ(Panel(), "GamePlayPanel");
    focus->Lost();
    Run("frames 1");
    EXPECT_EQ(TimeScale(), 0);
    EXPECT_EQ(Panel(), "PausePanel");
    EXPECT_TRUE(PauseShown());
    // Minimising after the focus went changes nothing more.
    focus->Lost();
    focus->Gained();
    Run("frames 2");
    EXPECT_EQ(TimeScale(), 0) << "the player resumes from the pause panel";
    EXPECT_TRUE(PauseShown());
    Run("call GameManager:GameMaster.Resume");
    Run("frames 1");
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_EQ(Panel(), "GamePlayPanel");
}

TEST_F(FocusPauseTest, APausedLostOrFinishedLevelIsNotPausedAgain) {
    Run("load Tropical");
    Run("frames 3");
    const struct {
        const char* setUp;  // a console line that puts the level in the state
        const char* panel;
    } rows[] = {
        {"call GameManager:GameMaster.PausedHere", "PausePanel"},
        {"set Player:FpsPlayer.hitPoints 0", "GameOverPanel"},
        {"set GameManager:GameMaster.PanelName \"LevelCompletPanel\"", "LevelCompletPanel"},
        {"call Settings:SettingsPanel.Open", "GamePlayPanel"},  // time still runs, but the panel is up
    };
    for (const auto& row : rows) {
        Run("call GameManager:GameMaster.Resume");
        Run("set GameManager:GameMaster.PanelName \"GamePlayPanel\"");
        Run("set Player:FpsPlayer.hitPoints 100");
        Run("call Settings:SettingsPanel.Close");
        Run("frames 1");
        Run(row.setUp);
        Run("frames 1");
        Run("log");  // clear
        const float before = TimeScale();
        focus->Lost();
        Run("frames 1");
        EXPECT_EQ(Panel(), row.panel) << row.setUp;
        EXPECT_EQ(TimeScale(), before) << row.setUp;
        focus->Gained();
    }
}

TEST_F(FocusPauseTest, TheMenuOnlyStopsItsSoundAndGoesOnWhenTheFocusReturns) {
    Run("load Inventory");
    Run("frames 3");
    eng::AudioSource* music = nullptr;
    std::vector<frontend::MusicManager*> managers;
    engine->objects().FindAll(managers);
    ASSERT_FALSE(managers.empty());
    music = managers[0]->GetComponent<eng::AudioSource>();
    ASSERT_TRUE(music && music->IsPlaying());
    focus->Lost();
    Run("frames 3");  // the music switch tries to play it again meanwhile
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_EQ(Run("scene")["scene"], "Inventory");
    EXPECT_TRUE(engine->service<eng::AudioService>()->suspended());
    EXPECT_FLOAT_EQ(music->state()->EffectiveVolume(), 0);
    focus->Gained();
    Run("frames 1");
    EXPECT_FALSE(engine->service<eng::AudioService>()->suspended());
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_GT(music->state()->EffectiveVolume(), 0);
}

}  // namespace
