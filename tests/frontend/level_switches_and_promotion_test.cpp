// The real scenes: the menu's own music and switches, and the shared level
// templates on "Tropical" (music, the switches on the pause panel, the
// promotion block over it).
#include "reward_fixture.h"

#include "app/game_setup.h"
#include "platform/services/audio/audio_listener_component.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/ui/platform_service.h"

using namespace rewardtest;

namespace {

class LevelSwitchesTest : public RewardTest {
protected:
    // Boots on the game's default assets root, so that the tests load the real scenes.
    void SetUp() override { Boot(app::DefaultAssetsRoot()); }
    // One enabled listener is enough for true, so a false result means that every listener is off,
    // or that there are none.
    bool AnyListenerEnabled() {
        for (auto* l : engine->objects().FindAll<eng::AudioListenerComponent>())
            if (l->enabled()) return true;
        return false;
    }
};

TEST_F(LevelSwitchesTest, PausePanelCarriesTheSwitchesAndTheNextPromotedGame) {
    Run("load Tropical");
    Frames(1);
    auto* music = Component<eng::AudioSource>("GameManager/LevelMusic");
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->clip.name, "level_music");
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(AnyListenerEnabled());

    Run("call GameManager:GameMaster.PausedHere");
    Frames(1);
    EXPECT_TRUE(Active("Canvas/CrossPromo"));
    EXPECT_TRUE(Active("Canvas/CrossPromo/RaptorRun"));
    EXPECT_FALSE(Active("Canvas/CrossPromo/JeepSafari"));
    EXPECT_FALSE(Active("Canvas/CrossPromo/FossilDig"));
    EXPECT_EQ(Value("Canvas/CrossPromo/RaptorRun/RaptorRunPicture:Image.picture"), "promo_raptor_run");

    // Nothing is stored yet, so entry 0 is showing. The click stores 1 and swaps the entries at
    // once: no frame runs before the checks.
    Run("click Canvas/CrossPromo/RaptorRun/RaptorRunDownload");
    EXPECT_EQ(Pref("CrossEnable"), 1);
    EXPECT_TRUE(Active("Canvas/CrossPromo/JeepSafari"));
    EXPECT_FALSE(Active("Canvas/CrossPromo/RaptorRun"));
    const auto& links = engine->service<eng::PlatformService>()->openedLinks();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], "https://play.google.com/store/apps/details?id=com.primevalhunt.raptorrun");

    EXPECT_TRUE(Active("Canvas/PausePanel/SoundButton/SoundOnIcon"));
    Run("click Canvas/PausePanel/SoundButton");
    Run("click Canvas/PausePanel/MusicButton");
    // The switches are stored as the texts "True" or "False" style, not as JSON booleans, so the
    // comparison is with a string.
    EXPECT_EQ(Pref("SoundOn"), "False");
    EXPECT_EQ(Pref("MusicOn"), "False");
    EXPECT_TRUE(Active("Canvas/PausePanel/SoundButton/SoundOffIcon"));
    EXPECT_TRUE(Active("Canvas/PausePanel/MusicButton/MusicOffIcon"));
    // The icons have already changed within the clicks; the listeners and the music are checked
    // after a frame has run.
    Frames(1);
    EXPECT_FALSE(AnyListenerEnabled());
    EXPECT_FALSE(Component<eng::AudioSource>("GameManager/LevelMusic")->IsPlaying());

    // The restart turns every listener on and reloads; the switches hold, and
    // the reloaded level's promotion block shows the game after the one followed.
    Run("call GameManager:GameMaster.Restart");
    Frames(2);
    EXPECT_FALSE(AnyListenerEnabled());
    // The source is looked up again because the level has been reloaded, and the pointer taken at
    // the start belongs to the level before it.
    EXPECT_FALSE(Component<eng::AudioSource>("GameManager/LevelMusic")->IsPlaying());
    Run("call GameManager:GameMaster.PausedHere");
    Frames(1);
    // The stored index is still 1, so the block opens on the second entry, not the first.
    EXPECT_TRUE(Active("Canvas/CrossPromo/JeepSafari"));
    EXPECT_FALSE(Active("Canvas/CrossPromo/RaptorRun"));
}

TEST_F(LevelSwitchesTest, TheMenuPlaysItsOwnMusicAndItsSwitchesHoldInTheLevels) {
    Run("load Inventory");
    Frames(1);
    auto* menuMusic = Component<eng::AudioSource>("MenuExtras/MenuMusic");
    ASSERT_NE(menuMusic, nullptr);
    EXPECT_EQ(menuMusic->clip.name, "menu_music");
    EXPECT_TRUE(menuMusic->IsPlaying());
    // Only the music switch is pressed in this test; the sound switch is left alone so that the
    // last check can tell the two apart.
    Run("click Canvas/Menu/MenuCorner/MusicButton");
    EXPECT_TRUE(Active("Canvas/Menu/MenuCorner/MusicButton/MusicOffIcon"));
    Frames(1);
    EXPECT_FALSE(Component<eng::AudioSource>("MenuExtras/MenuMusic")->IsPlaying());

    Run("load Tropical");
    Frames(1);
    // This is a different audio source in another scene, so its silence shows that the choice made
    // in the menu carries over to the level.
    EXPECT_FALSE(Component<eng::AudioSource>("GameManager/LevelMusic")->IsPlaying());
    EXPECT_TRUE(Active("Canvas/PausePanel/MusicButton/MusicOffIcon"));
    // Switching the music off stops the music source but leaves the listeners enabled, unlike the
    // sound switch.
    EXPECT_TRUE(AnyListenerEnabled());  // sound stays on
}

}  // namespace
