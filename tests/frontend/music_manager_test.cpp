/*
 * Drives the sound and music switches through console commands on a small level scene and checks
 * the stored preferences, icons, listeners and music source against one another. Preferences are
 * set before Open loads the scene, because both switches are settled when it starts. A press
 * stores the new text and swaps the icon straight away, while listeners and music are checked
 * after a further frame, so the order of Run and Frames calls is part of each test. The last test
 * needs no engine and reads the samples of the two music loops directly.
 */
#include "reward_fixture.h"

#include <cmath>

#include "frontend/music_loops.h"
#include "platform/services/audio/audio_listener_component.h"
#include "platform/services/audio/audio_service.h"
#include "platform/services/audio/audio_source_component.h"

using namespace rewardtest;

namespace {

class MusicManagerTest : public RewardTest {
protected:
    // The extra frame lets the scene load and start. A preference that start has to see must be
    // stored before this call.
    void Open() {
        Run("load MusicLevel");
        Frames(1);
    }
    eng::AudioSource* Music() { return Component<eng::AudioSource>("Music"); }
    std::vector<eng::AudioListenerComponent*> Listeners() {
        return engine->objects().FindAll<eng::AudioListenerComponent>();
    }
    // Not the opposite of AllListenersEnabled: with one listener on and one off, this is true and
    // the other false. With no listeners at all this is false and the other true, so a test that
    // expects both to give the same answer also proves that a listener exists.
    bool AnyListenerEnabled() {
        for (auto* l : Listeners())
            if (l->enabled()) return true;
        return false;
    }
    bool AllListenersEnabled() {
        for (auto* l : Listeners())
            if (!l->enabled()) return false;
        return true;
    }
    // Asks the audio service rather than the components: a null heard listener means that nothing
    // reaches the player, whatever is still playing.
    bool Heard() { return engine->service<eng::AudioService>()->heardListener() != nullptr; }
    // Checks both objects of each pair, so an on icon and an off icon shown together, or neither
    // shown, fails.
    void ExpectIcons(bool soundOn, bool musicOn) {
        EXPECT_EQ(Active("Canvas/SoundOn"), soundOn);
        EXPECT_EQ(Active("Canvas/SoundOff"), !soundOn);
        EXPECT_EQ(Active("Canvas/MusicOn"), musicOn);
        EXPECT_EQ(Active("Canvas/MusicOff"), !musicOn);
    }
};

TEST_F(MusicManagerTest, StartSettlesBothSwitchesToExactlyTrueOrFalse) {
    struct Case {
        const char* stored;  // JSON for `pref set`, or null for absent
        const char* settled;
    };
    // Only the exact text "False" keeps a switch off; "false" in lower case settles to "True". The
    // escaped quotes make a row a JSON string, while the bare 0 is stored as a number and must
    // come out as the string "True", which is why the kind is checked too.
    const Case cases[] = {
        {nullptr, "True"},    {"\"True\"", "True"}, {"\"False\"", "False"}, {"\"false\"", "True"},
        {"\"TRUE\"", "True"}, {"\"\"", "True"},     {"0", "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        Boot();
        // Boot keeps the preference file, so what the previous row settled has to be cleared
        // first.
        Run("pref delete SoundOn");
        Run("pref delete MusicOn");
        if (c.stored) {
            Run(std::string("pref set SoundOn ") + c.stored);
            Run(std::string("pref set MusicOn ") + c.stored);
        }
        Open();
        const bool on = std::string(c.settled) == "True";
        for (const char* key : {"SoundOn", "MusicOn"}) {
            EXPECT_EQ(Pref(key), c.settled) << key;
            EXPECT_EQ(Run(std::string("pref get ") + key)["kind"], "string") << key;
        }
        // Written to storage at start, not only held in memory.
        EXPECT_FALSE(engine->prefs().IsDirty());
        ExpectIcons(on, on);
        EXPECT_EQ(Music()->IsPlaying(), on);
        EXPECT_EQ(AllListenersEnabled(), on);
        EXPECT_EQ(AnyListenerEnabled(), on);
        EXPECT_EQ(Heard(), on);
    }
}

TEST_F(MusicManagerTest, SoundOffSilencesEveryListenerAndStaysOffWhenARestartTurnsThemOn) {
    Open();
    ASSERT_TRUE(Heard());
    const uint64_t writes = engine->prefs().WriteCount();
    Run("click Canvas/SoundButton");
    EXPECT_EQ(Pref("SoundOn"), "False");
    EXPECT_EQ(engine->prefs().WriteCount(), writes + 1);  // flushed by the switch itself
    EXPECT_FALSE(Active("Canvas/SoundOn"));
    EXPECT_TRUE(Active("Canvas/SoundOff"));
    Frames(1);
    EXPECT_FALSE(AnyListenerEnabled());
    EXPECT_FALSE(Heard());  // music included: nothing of the game is heard

    // Other code enabling a listener is undone on the next frame.
    Listeners().front()->SetEnabled(true);
    Frames(1);
    EXPECT_FALSE(AnyListenerEnabled());

    // The level's restart enables every listener and reloads the scene.
    Run("call GameManager:GameMaster.Restart");
    // Read before any frame runs: the restart has just turned the listeners on, and the stored
    // "False" has to win again on the next frame.
    EXPECT_TRUE(AllListenersEnabled());
    Frames(1);
    EXPECT_FALSE(AnyListenerEnabled());
    EXPECT_FALSE(Heard());
    EXPECT_TRUE(Active("Canvas/SoundOff"));

    Run("click Canvas/SoundButton");
    EXPECT_EQ(Pref("SoundOn"), "True");
    Frames(1);
    EXPECT_TRUE(AllListenersEnabled());
    EXPECT_TRUE(Heard());
    ExpectIcons(true, true);
}

TEST_F(MusicManagerTest, MusicPausesAndResumesOnTheFrameAfterEachPress) {
    Open();
    Frames(30);
    ASSERT_TRUE(Music()->IsPlaying());
    Run("click Canvas/MusicButton");
    EXPECT_EQ(Pref("MusicOn"), "False");
    EXPECT_TRUE(Active("Canvas/MusicOff"));
    EXPECT_FALSE(Active("Canvas/MusicOn"));
    EXPECT_TRUE(Music()->IsPlaying());  // the player follows on the next frame
    Frames(1);
    EXPECT_FALSE(Music()->IsPlaying());
    // Paused, not stopped: the position must survive, as the two time checks around the ten frames
    // show.
    EXPECT_TRUE(Music()->isPaused());
    const float pausedAt = Music()->time();
    Frames(10);
    EXPECT_FLOAT_EQ(Music()->time(), pausedAt);

    Run("click Canvas/MusicButton");
    EXPECT_EQ(Pref("MusicOn"), "True");
    EXPECT_TRUE(Active("Canvas/MusicOn"));
    Frames(1);
    EXPECT_TRUE(Music()->IsPlaying());
    EXPECT_GE(Music()->time(), pausedAt);  // resumed, not started over
    EXPECT_TRUE(Heard());                  // the sound switch is untouched
}

TEST_F(MusicManagerTest, ASwitchHoldingAnotherTextIsLeftAloneUntilTheNextStart) {
    Open();
    Run("pref set SoundOn \"maybe\"");
    Run("pref set MusicOn \"maybe\"");
    // Flushed before the count is taken, so that a later write can only come from the two clicks.
    Run("pref flush");
    const uint64_t writes = engine->prefs().WriteCount();
    Run("click Canvas/SoundButton");
    Run("click Canvas/MusicButton");
    Frames(2);
    EXPECT_EQ(Pref("SoundOn"), "maybe");
    EXPECT_EQ(Pref("MusicOn"), "maybe");
    EXPECT_EQ(engine->prefs().WriteCount(), writes);
    // "maybe" is neither "True" nor "False", so a press has nothing to flip and the icons stay as
    // start left them.
    ExpectIcons(true, true);
    EXPECT_TRUE(Music()->IsPlaying());
    EXPECT_TRUE(AllListenersEnabled());
    Boot();
    Open();
    EXPECT_EQ(Pref("SoundOn"), "True");
    EXPECT_EQ(Pref("MusicOn"), "True");
}

TEST(MusicLoops, AreAFewSecondsLongAndJoinThemselvesWithoutAClick) {
    for (const eng::AudioClip* clip : {&frontend::MenuMusicLoop(), &frontend::LevelMusicLoop()}) {
        SCOPED_TRACE(clip->name);
        EXPECT_GE(clip->LengthSeconds(), 3.0f);
        EXPECT_LE(clip->LengthSeconds(), 10.0f);
        int peak = 0;
        // The magnitude is taken as an int, where that of -32768 fits. A peak from 8001 to 31999
        // passes.
        for (int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000);   // audible
        EXPECT_LT(peak, 32000);  // not clipped
        // The step from the last sample to the first is no bigger than the
        // loop's ordinary steps: no click at the seam.
        int largestStep = 0;
        for (size_t i = 1; i < clip->samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(clip->samples[i] - clip->samples[i - 1]));
        EXPECT_LE(std::abs(clip->samples.front() - clip->samples.back()), largestStep);
    }
    // Guards against the menu and the level being given the same loop.
    EXPECT_NE(frontend::MenuMusicLoop().samples, frontend::LevelMusicLoop().samples);
}

}  // namespace
