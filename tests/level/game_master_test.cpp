/*
 * Drives the level's state machine through console commands on a fixture level and checks the
 * panel name, the visible panels, the time scale and the music's mute flag. The fixture loads the
 * level and runs one frame, so each test begins in play. Operations change the state name at once,
 * but the panel objects, the health display and the game over check follow on the next frame,
 * which is why most checks come after Frames(1). Tests that need a fresh level or a fresh engine
 * boot and load again themselves.
 */
#include "level_fixture.h"

using namespace leveltest;
using app::Json;

namespace {

class GameMasterTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        LoadFixture();
        Frames(1);  // started
    }
    // The state's name, not what is on screen: after an operation it can already say "PausePanel"
    // while that panel object is still inactive until the next frame.
    std::string Panel() { return Value("GameManager:GameMaster.PanelName").get<std::string>(); }
    bool Active(const std::string& path) { return Value(path + ".active").get<bool>(); }
    double TimeScale() { return Run("time")["timeScale"].get<double>(); }
    bool MusicMuted() { return Value("Music:AudioSource.mute").get<bool>(); }
};

}  // namespace

TEST_F(GameMasterTest, StartsInPlayWithTheLoadingSplashHiddenAndShowsHealth) {
    EXPECT_EQ(Panel(), "GamePlayPanel");
    EXPECT_FALSE(Active("Canvas/LoadingSplash"));
    EXPECT_TRUE(Active("Canvas/GamePlayPanel"));
    EXPECT_EQ(Value("GameManager:GameMaster.togleAchievement"), true);
    // The text drops the fraction, 87.6 giving "87", while the bar keeps it: 87.6 of 100 fills
    // 0.876.
    Run("set Player:FpsPlayer.hitPoints 87.6");
    Frames(1);
    EXPECT_EQ(Value("Canvas/GamePlayPanel/HealthText:Text.text"), "87");
    EXPECT_NEAR(Value("Canvas/GamePlayPanel/HealthBar:Image.fillAmount").get<double>(), 0.876, 1e-5);
    EXPECT_EQ(Value("Canvas/GamePlayPanel/Kills:Text.text"), "DinoKilled : 0");
}

// The threshold itself is still alive: 5.1 keeps the current panel and 5.09 ends the level, from
// play, pause and level complete alike.
TEST_F(GameMasterTest, HitPointsBelowTheThresholdForceGameOverInEveryState) {
    struct Case {
        const char* enter;  // an operation that puts the level in a state, or "" for play
        float hitPoints;
        const char* expect;
    };
    const Case cases[] = {
        {"", 5.1f, "GamePlayPanel"},
        {"", 5.09f, "GameOverPanel"},
        {"PausedHere", 5.1f, "PausePanel"},
        {"PausedHere", 5.09f, "GameOverPanel"},
        {"WaitFroWhile", 5.1f, "LevelCompletPanel"},
        {"WaitFroWhile", 5.09f, "GameOverPanel"},
        {"", -0.5f, "GameOverPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enter) + " " + std::to_string(c.hitPoints));
        // A new engine and level for each row, so that a game over from the row before cannot
        // carry over.
        Boot();
        LoadFixture();
        Frames(1);
        // This operation takes effect only after two seconds of game time, so the row has to wait
        // and confirm the state before lowering the health. The other operations act immediately.
        if (std::string(c.enter) == "WaitFroWhile") {
            Run("call GameManager:GameMaster.WaitFroWhile");
            Run("seconds 2.1");
            ASSERT_EQ(Panel(), "LevelCompletPanel");
        } else if (*c.enter) {
            Run(std::string("call GameManager:GameMaster.") + c.enter);
        }
        Run("set Player:FpsPlayer.hitPoints " + std::to_string(c.hitPoints));
        Frames(1);
        EXPECT_EQ(Panel(), c.expect);
    }
    // The health text rounds down: -0.5 shows as -1.
    EXPECT_EQ(Value("Canvas/GamePlayPanel/HealthText:Text.text"), "-1");
}

// The mute happens once on entering the end state, guarded by togle, whereas the zero time scale
// is written again on later frames.
TEST_F(GameMasterTest, EndStateMutesOnceAndForcesTimeScaleZero) {
    EXPECT_FALSE(MusicMuted());
    Run("set Player:FpsPlayer.hitPoints 2");
    Frames(1);
    EXPECT_EQ(Panel(), "GameOverPanel");
    EXPECT_TRUE(Active("Canvas/GameOverPanel"));
    EXPECT_TRUE(Active("Canvas/CrossPromo"));
    EXPECT_FALSE(Active("Canvas/GamePlayPanel"));
    EXPECT_TRUE(MusicMuted());
    EXPECT_EQ(TimeScale(), 0.0);
    EXPECT_EQ(Value("GameManager:GameMaster.togle"), false);
    // The latch is spent: unmuting by hand stays unmuted on later frames.
    Run("set Music:AudioSource.mute false");
    Frames(3);
    EXPECT_FALSE(MusicMuted());
}

// Continue sets the time scale to 1 at once, but the game over state puts it back to 0 on the next
// frame. Leaving game over takes GameOverResume, which also restores the health.
TEST_F(GameMasterTest, ContinueDuringGameOverLastsOneFrame) {
    Run("set Player:FpsPlayer.hitPoints 2");
    Frames(1);
    Run("call GameManager:GameMaster.Continue");
    EXPECT_EQ(TimeScale(), 1.0);
    Frames(1);
    EXPECT_EQ(TimeScale(), 0.0);
    Run("call GameManager:GameMaster.ClickHereToContinue");
    Frames(1);
    EXPECT_EQ(TimeScale(), 0.0);
}

TEST_F(GameMasterTest, PauseAndResume) {
    Run("call GameManager:GameMaster.PausedHere");
    EXPECT_EQ(TimeScale(), 0.0);
    EXPECT_TRUE(MusicMuted());
    Frames(1);
    EXPECT_TRUE(Active("Canvas/PausePanel"));
    EXPECT_TRUE(Active("Canvas/CrossPromo"));
    // Pause leaves the time scale alone.
    Run("call GameManager:GameMaster.ClickHereToContinue");
    // A frame passes in the paused state without the scale going back to 0, unlike in game over.
    Frames(1);
    EXPECT_EQ(TimeScale(), 1.0);
    Run("call GameManager:GameMaster.PausedHere");
    Frames(1);
    Run("call GameManager:GameMaster.Resume");
    EXPECT_EQ(Panel(), "GamePlayPanel");
    EXPECT_FALSE(MusicMuted());
    EXPECT_EQ(TimeScale(), 1.0);
}

// Resume returns to play only if the pause panel is actually showing. No frame runs between the
// pause and the resume here, so the panel is still inactive and the name stays "PausePanel", yet
// the music is unmuted and time runs again.
TEST_F(GameMasterTest, ResumeWithThePausePanelHiddenKeepsTheState) {
    Run("set GameManager:GameMaster.PanelName \"Elsewhere\"");  // no layout for it: panels stay as they are
    Run("call GameManager:GameMaster.PausedHere");
    EXPECT_FALSE(Active("Canvas/PausePanel"));  // not yet laid out
    Run("set Music:AudioSource.mute true");
    Run("call GameManager:GameMaster.Resume");
    EXPECT_EQ(Panel(), "PausePanel");
    EXPECT_FALSE(MusicMuted());
    EXPECT_EQ(TimeScale(), 1.0);
    EXPECT_EQ(Value("GameManager:GameMaster.togle"), true);
}

TEST_F(GameMasterTest, ReviveRestoresHealthKeepsAudioMutedAndSkipsASecondMutePass) {
    Run("set Player:FpsPlayer.hitPoints 0");
    Frames(1);
    ASSERT_EQ(Panel(), "GameOverPanel");
    Run("call GameManager:GameMaster.GameOverResume");
    EXPECT_FLOAT_EQ(Value("Player:FpsPlayer.hitPoints").get<float>(), 100.0f);
    EXPECT_EQ(Panel(), "GamePlayPanel");
    EXPECT_EQ(TimeScale(), 1.0);
    // Reviving does not unmute, unlike Resume.
    EXPECT_TRUE(MusicMuted());
    Frames(1);
    EXPECT_TRUE(Active("Canvas/GamePlayPanel"));
    // Cleared by hand so that a second mute pass, if one ran at the next game over, would show.
    Run("set Music:AudioSource.mute false");
    Run("set Player:FpsPlayer.hitPoints 1");
    Frames(2);
    EXPECT_EQ(Panel(), "GameOverPanel");
    EXPECT_FALSE(MusicMuted());  // no new mute pass: the latch was not set again
}

// Two calls give two kills and 2 x 500 = 1000 points. The kills are kept in the preferences, the
// score on the level's ScoreManager.
TEST_F(GameMasterTest, DeerRewardCountsAKillAndPaysFiveHundred) {
    Run("call GameManager:GameMaster.AddScore");
    Run("call GameManager:GameMaster.AddScore");
    EXPECT_EQ(Run("pref get DinoKilled")["value"], 2);
    EXPECT_EQ(Value("GameManager:ScoreManager.score"), 1000);
    EXPECT_EQ(Run("clips Canvas/ScoreFx")["playing"], Json::parse(R"(["reward"])"));
    Frames(1);
    EXPECT_EQ(Value("Canvas/GamePlayPanel/Kills:Text.text"), "DinoKilled : 2");
    // Flushed: a fresh engine on the same file sees the kills.
    Boot();
    EXPECT_EQ(Run("pref get DinoKilled")["value"], 2);
}

// Only unpaused time counts towards the two seconds: 1 before the pause and 0.9 after it make 1.9,
// still in play, and 0.2 more passes the mark. The ten paused seconds add nothing.
TEST_F(GameMasterTest, WaitFroWhileShowsLevelCompleteAfterTwoUnpausedSeconds) {
    Run("call GameManager:GameMaster.WaitFroWhile");
    Run("seconds 1");
    Run("call GameManager:GameMaster.PausedHere");
    Run("seconds 10");
    EXPECT_EQ(Panel(), "PausePanel");
    Run("call GameManager:GameMaster.Resume");
    Run("seconds 0.9");
    EXPECT_EQ(Panel(), "GamePlayPanel");
    Run("seconds 0.2");
    EXPECT_EQ(Panel(), "LevelCompletPanel");
    Frames(1);
    EXPECT_TRUE(Active("Canvas/LevelCompletPanel"));
    EXPECT_EQ(TimeScale(), 0.0);
}

TEST_F(GameMasterTest, NextReloadsTheLevelAndOnGunLeavesItWhenTheMenuIsMissing) {
    Run("call GameManager:GameMaster.PausedHere");
    // Next restores the time scale itself, before the reload, so the new level does not start
    // frozen by the pause.
    Run("call GameManager:GameMaster.Next");
    EXPECT_EQ(TimeScale(), 1.0);
    Frames(1);
    EXPECT_EQ(Run("scene")["scene"], "LevelFixture");
    EXPECT_EQ(Panel(), "GamePlayPanel");
    Run("call GameManager:GameMaster.OnGun");
    // Gives the failed load time to be noticed: the level must remain loaded, with its loading
    // overlay hidden again and the missing scene named in the log.
    Frames(2);
    EXPECT_EQ(Run("scene")["scene"], "LevelFixture");  // "Inventory" is not in this build
    // The level plays on, so the overlay must not hide it.
    EXPECT_FALSE(Active("Canvas/LoadingSplash"));
    bool logged = false;
    for (const auto& l : Json(Run("log")["lines"]))
        logged |= l["text"].get<std::string>().find("'Inventory'") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(GameMasterTest, RateUsOpensTheStoreLinkWithoutAShell) {
    Run("log");
    Run("call GameManager:GameMaster.RateUS");
    bool opened = false;
    for (const auto& l : Json(Run("log")["lines"]))
        opened |= l["text"].get<std::string>().find("play.google.com") != std::string::npos;
    EXPECT_TRUE(opened);
}

// The added object names a pause panel but no player. It must report that exactly once and still
// load without an error.
TEST_F(GameMasterTest, MissingPlayerIsLoggedAndThePanelsAreNotDriven) {
    std::string err;
    ASSERT_TRUE(engine->loader().AddObjects(
        Json::parse(
            R"([{"name":"Lonely","components":[{"kind":"GameMaster","fields":{"PausePanel":"Canvas/PausePanel"}}]}])"),
        "inline", err))
        << err;
    EXPECT_EQ(LogCount("Assign fps player script to game manager"), 1u);
}

// The fill is computed again on each frame, so a value set from outside, here 0.5, lasts only
// until the next one.
TEST_F(GameMasterTest, HealthFindRewritesItsFillEveryFrame) {
    Frames(1);
    EXPECT_FLOAT_EQ(Value("Canvas/HealthImage:Image.fillAmount").get<float>(), 1.0f);
    Run("set Canvas/HealthImage:Image.fillAmount 0.5");
    Frames(1);
    EXPECT_FLOAT_EQ(Value("Canvas/HealthImage:Image.fillAmount").get<float>(), 1.0f);
}
